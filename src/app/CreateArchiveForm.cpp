/*
 * Shows an archiving progress dialog that runs a work function once it appears, then closes with
 * Accepted when the work returns, or with Rejected when cancelled before the work starts. setUp
 * must come before each showing: it clears the cancel flag, stores the name and keys, and sizes
 * both bars to the key count. showEvent starts Timer1, and its first tick runs the work inside the
 * slot. m_working tells every cancel path whether to close at once or only raise the flag.
 */
#include "CreateArchiveForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Installs a vertical layout on `box` that holds only a text-less bar, so call it once per box.
QProgressBar *bar(QGroupBox *box, const char *name)
{
    auto *b = new QProgressBar(box);
    b->setObjectName(QString::fromLatin1(name));
    b->setTextVisible(false);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(b);
    return b;
}

} // namespace

TCreateArchiveForm::TCreateArchiveForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TCreateArchiveForm"));
    setWindowTitle(QStringLiteral("Archiving..."));
    auto *column = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    EPB1 = bar(GroupBox1, "EPB1");
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    EPB2 = bar(GroupBox2, "EPB2");
    BitBtn1 = new QPushButton(tr("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    column->addLayout(buttons);
    resize(501, 190);

    // The 50 ms wait lets the event loop handle the show before the blocking work starts at the
    // first tick.
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TCreateArchiveForm::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &TCreateArchiveForm::BitBtn1Click);
}

void TCreateArchiveForm::setUp(const QString &archiveName, const QStringList &keys)
{
    m_cancelled = false;
    m_archiveName = archiveName;
    m_keys = keys;
    const QString count = QString::number(keys.size());
    GroupBox1->setTitle(QStringLiteral(" Preparing ") + count +
                        QStringLiteral(" files for archiving "));
    GroupBox2->setTitle(QStringLiteral(" Archiving ") + count + QStringLiteral(" files "));
    // Both bars count keys, so 12 keys gives each a range of 0..12 starting at 0.
    for (QProgressBar *b : {EPB1, EPB2}) {
        b->setRange(0, int(keys.size()));
        b->setValue(0);
    }
    BitBtn1->setEnabled(true);
}

void TCreateArchiveForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1.start();
}

void TCreateArchiveForm::Timer1Timer()
{
    // Stopped first so that each showing runs the work at most once.
    Timer1.stop();
    // A cancel between the show and the first tick closes the dialog without running the work.
    if (m_cancelled) {
        done(Rejected);
        return;
    }
    m_working = true;
    if (m_work)
        m_work(m_archiveName, m_keys);
    m_working = false;
    m_keys.clear();
    // Hidden and the owner repainted before done(), so the area under the dialog is redrawn at
    // once.
    hide();
    repaintOwner();
    done(Accepted);
}

void TCreateArchiveForm::BitBtn1Click()
{
    m_cancelled = true;
    // While the work runs it sees the flag at its next step and returns; the window stays until
    // then, so that the writer's progress handler still finds it visible and cancelled.
    if (m_working) {
        // Disabled so that more clicks do nothing while the dialog waits for the work to return.
        BitBtn1->setEnabled(false);
        return;
    }
    // When idle, stopping the timer keeps the work from ever starting.
    Timer1.stop();
    done(Rejected);
    repaintOwner();
}

void TCreateArchiveForm::reject()
{
    // Escape and every other reject() go through the cancel logic, so while working they only
    // raise the flag.
    BitBtn1Click();
}

void TCreateArchiveForm::closeEvent(QCloseEvent *event)
{
    // A close request during the work is refused and turned into a cancel, so the window stays
    // until the work returns.
    if (m_working) {
        BitBtn1Click();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCreateArchiveForm::repaintOwner()
{
    // repaint() paints at once, not on a later pass of the event loop.
    if (QWidget *owner = parentWidget())
        owner->repaint();
}
