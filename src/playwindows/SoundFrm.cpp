/*
 * Builds the sound settings dialog from a TSequencerSettings value, lets the user change the
 * SoundFont, output driver, effects and gain, and hands the result back through settings(). Each
 * combo box item carries the value to be stored as its data, while the caption is only for
 * display, so settings() reads currentData() and never parses captions. OK runs through the
 * overridden accept(), which test-loads a changed SoundFont and leaves the dialog open when that
 * fails; Cancel closes it with no check.
 */
#include "playwindows/SoundFrm.h"

#include "ui/MessageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The entry for the system's default SoundFont keeps the setting empty, so that it follows
// the system's choice.
QString caption(const QString &path, bool systemDefault)
{
    // The caption shows the file name first; a chosen file adds its full path with native
    // separators after a dash, while the system's font is marked "(system default)" instead.
    const QString name = QFileInfo(path).fileName();
    return systemDefault ? QObject::tr("%1 (system default)").arg(name)
                         : name + QStringLiteral("  \u2014  ") + QDir::toNativeSeparators(path);
}

} // namespace

const QList<std::pair<QString, QString>> &TSoundFrm::outputs()
{
    // Built once, on the first call, as a function-local static, so the captions passed through
    // tr() take the language active at that moment. Each pair is the driver name stored in the
    // settings and the caption shown in the Output list.
    static const QList<std::pair<QString, QString>> list = {
        {QString::fromLatin1(TSequencerSettings::kAutomaticDriver), tr("Automatic")},
        {QStringLiteral("pulseaudio"), QStringLiteral("PulseAudio")},
        {QStringLiteral("alsa"), QStringLiteral("ALSA")},
        {QStringLiteral("jack"), QStringLiteral("JACK")},
        {QString::fromLatin1(TSequencerSettings::kNullDriver), tr("Silent")},
    };
    return list;
}

TSoundFrm::TSoundFrm(const TSequencerSettings &current, QWidget *parent)
    : QDialog(parent), m_current(current)
{
    setObjectName(QStringLiteral("SoundFrm"));
    setWindowTitle(tr("Sound"));

    SoundFont = new QComboBox(this);
    SoundFont->setObjectName(QStringLiteral("SoundFont"));
    SoundFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SoundFont->setMinimumContentsLength(36);
    const QString system = QString::fromStdString(TSequencerSettings::systemSoundFont());
    // The system default entry comes first, with empty data, so it is the one left selected when
    // the settings name no SoundFont.
    SoundFont->addItem(caption(system, true), QString());
    for (const std::string &font : TSequencerSettings::installedSoundFonts()) {
        const QString path = QString::fromStdString(font);
        // Skipping the system's own file keeps it from appearing twice, once as the default entry
        // and once by path.
        if (path != system)
            SoundFont->addItem(caption(path, false), path);
    }
    Browse = new QPushButton(tr("&Browse..."), this);
    Browse->setObjectName(QStringLiteral("Browse"));
    connect(Browse, &QPushButton::clicked, this, &TSoundFrm::BrowseClick);
    // Runs after the list is filled, so a SoundFont that is already installed is simply selected,
    // and any other file gets an entry of its own.
    if (!current.soundFont.empty())
        chooseSoundFont(QString::fromStdString(current.soundFont));

    Output = new QComboBox(this);
    Output->setObjectName(QStringLiteral("Output"));
    for (const auto &[name, text] : outputs())
        Output->addItem(text, name);
    // findData matches the stored driver name exactly against the first element of each outputs()
    // pair.
    const int output = Output->findData(QString::fromStdString(current.audioDriver));
    if (output >= 0) {
        Output->setCurrentIndex(output);
    } else {
        // A driver named by hand in the settings file stays selectable.
        Output->addItem(QString::fromStdString(current.audioDriver),
                        QString::fromStdString(current.audioDriver));
        // The added entry uses the raw driver name as its caption too.
        Output->setCurrentIndex(Output->count() - 1);
    }

    Reverb = new QCheckBox(tr("&Reverb"), this);
    Reverb->setChecked(current.reverb);
    Chorus = new QCheckBox(tr("&Chorus"), this);
    Chorus->setChecked(current.chorus);
    Gain = new QDoubleSpinBox(this);
    Gain->setObjectName(QStringLiteral("Gain"));
    // QDoubleSpinBox clamps a value outside zero to kMaximumGain into that range, so an untouched
    // dialog can still hand back a different gain than it was given.
    Gain->setRange(0.0, TSequencerSettings::kMaximumGain);
    Gain->setSingleStep(0.05);
    Gain->setDecimals(2);
    Gain->setValue(current.gain);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Connecting to the virtual accept() sends OK through the SoundFont check below rather than
    // straight to QDialog::accept.
    connect(Buttons, &QDialogButtonBox::accepted, this, &TSoundFrm::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TSoundFrm::reject);

    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(SoundFont, 1);
    fontRow->addWidget(Browse);
    auto *effects = new QHBoxLayout;
    effects->addWidget(Reverb);
    effects->addWidget(Chorus);
    effects->addStretch(1);
    auto *form = new QFormLayout;
    // A row of two widgets takes no buddy by itself: the label gets the list's.
    auto *fontLabel = new QLabel(tr("&SoundFont:"), this);
    // With the buddy set, the label's mnemonic moves the focus to the SoundFont list; the rows
    // added with a string below get their buddies from QFormLayout.
    fontLabel->setBuddy(SoundFont);
    form->addRow(fontLabel, fontRow);
    form->addRow(tr("&Output:"), Output);
    form->addRow(tr("Effects:"), effects);
    form->addRow(tr("&Gain:"), Gain);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Changes apply from the next title."), this));
    layout->addWidget(Buttons);
}

void TSoundFrm::chooseSoundFont(const QString &path)
{
    // Paths compare as exact strings, so the same file written another way becomes a second entry.
    int index = SoundFont->findData(path);
    if (index < 0) {
        SoundFont->addItem(caption(path, false), path);
        index = SoundFont->count() - 1;
    }
    SoundFont->setCurrentIndex(index);
}

void TSoundFrm::BrowseClick()
{
    const QString current = SoundFont->currentData().toString();
    // The file dialog opens in the folder of the selected SoundFont, or of the system's when the
    // default entry, with its empty data, is selected; a cancelled dialog returns an empty path
    // and changes nothing.
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Choose a SoundFont"),
        current.isEmpty() ? QFileInfo(QString::fromStdString(TSequencerSettings::systemSoundFont()))
                                .absolutePath()
                          : QFileInfo(current).absolutePath(),
        tr("SoundFonts (*.sf2 *.sf3);;All files (*)"));
    if (!path.isEmpty())
        chooseSoundFont(path);
}

TSequencerSettings TSoundFrm::settings() const
{
    // Starting from a copy of the settings the dialog was given keeps every field it does not show
    // as it was.
    TSequencerSettings s = m_current;
    // The default entry yields an empty string here, which keeps the setting following the system.
    s.soundFont = SoundFont->currentData().toString().toStdString();
    s.audioDriver = Output->currentData().toString().toStdString();
    s.reverb = Reverb->isChecked();
    s.chorus = Chorus->isChecked();
    s.gain = Gain->value();
    return s;
}

void TSoundFrm::accept()
{
    const TSequencerSettings chosen = settings();
    // The load test runs only when effectiveSoundFont() differs between the chosen and the current
    // settings; a change of driver, effects or gain alone accepts at once.
    if (chosen.effectiveSoundFont() != m_current.effectiveSoundFont()) {
        std::string reason;
        // The wait cursor covers only the test load and is restored before any message, so the
        // message box shows the normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loads = TSequencerSettings::canLoad(chosen.effectiveSoundFont(), reason);
        QApplication::restoreOverrideCursor();
        if (!loads) {
            TMessageDialog::show(
                this,
                tr("The SoundFont \"%1\" cannot be used: %2. The SoundFont in use is kept.")
                    .arg(QDir::toNativeSeparators(
                             QString::fromStdString(chosen.effectiveSoundFont())),
                         QString::fromStdString(reason)),
                TMessageDialog::Type::Error, TMessageDialog::Ok);
            // Returning without QDialog::accept leaves the dialog open with the failing choice
            // still selected, for the user to pick another or cancel.
            return;
        }
    }
    QDialog::accept();
}
