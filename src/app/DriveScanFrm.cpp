/*
 * Builds the drive-scan dialog and runs the scan callback inside its Scan button's handler. A
 * drive change re-roots the directory tree, and the tree's current folder is copied into Edit3.
 * Each show refills the drives, selects the last folder again (or the home folder) and zeroes both
 * counters, unless a scan is running. The Scan button checks artist and category through
 * ScanRules, builds a DriveScanRequest and hands it to m_scan. The dialog accepts once m_scan
 * returns. The counters are set through showDirectories and showFiles.
 */
#include "DriveScanFrm.h"

#include "DriveBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Names the widget and hands it back, so creating and naming fit in one expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A read-only counter that starts at "0".
QLineEdit *counter(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(QStringLiteral("0"), parent), name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TDriveScanFrm::TDriveScanFrm(QWidget *parent) : TScanWindow(parent)
{
    setObjectName(QStringLiteral("TDriveScanFrm"));
    setWindowTitle(tr("Scan a drive for MIDI files"));
    auto *column = new QVBoxLayout(this);

    auto *selection = named(
        new QGroupBox(tr(" Select drive, directory, artist and category "), this), "GroupBox1");
    auto *form = new QFormLayout(selection);
    DriveComboBox1 = named(new TDriveBox(selection), "DriveComboBox1");
    DirectoryListBox1 = named(new QTreeView(selection), "DirectoryListBox1");
    // TDirectoryList takes the tree view over: it sets its model and hides the header and every
    // column but the name.
    m_directories = new TDirectoryList(DirectoryListBox1, this);
    Edit3 = named(new QLineEdit(selection), "Edit3");
    // Read-only: the directory changes only through the tree or setDirectory.
    Edit3->setReadOnly(true);
    Artists = named(new QComboBox(selection), "Artists");
    Artists->setEditable(true);
    Categories = named(new QComboBox(selection), "Categories");
    Categories->setEditable(true);
    form->addRow(tr("Drive:"), DriveComboBox1);
    form->addRow(tr("Directory:"), DirectoryListBox1);
    form->addRow(QString(), Edit3);
    form->addRow(tr("Artist:"), Artists);
    form->addRow(tr("Category:"), Categories);
    column->addWidget(selection);

    RadioGroup1 =
        named(new QGroupBox(tr(" If a MIDI already exists in database... "), this), "RadioGroup1");
    auto *radios = new QVBoxLayout(RadioGroup1);
    RadioButton1 =
        named(new QRadioButton(tr("Ignore it (recommended)"), RadioGroup1), "RadioButton1");
    RadioButton2 =
        named(new QRadioButton(tr("Add it to the database anyway"), RadioGroup1), "RadioButton2");
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    column->addWidget(RadioGroup1);

    auto *scanning = named(new QGroupBox(tr(" Scanning "), this), "GroupBox2");
    auto *scanRow = new QHBoxLayout(scanning);
    Edit1 = counter(scanning, "Edit1");
    Edit2 = counter(scanning, "Edit2");
    BitBtn1 = named(new QPushButton(tr("Stop"), scanning), "BitBtn1");
    scanRow->addWidget(new QLabel(tr("Directories scanned:"), scanning));
    scanRow->addWidget(Edit1);
    scanRow->addWidget(new QLabel(tr("MIDI files found:"), scanning));
    scanRow->addWidget(Edit2);
    scanRow->addWidget(BitBtn1);
    column->addWidget(scanning);

    auto *importing = named(new QGroupBox(tr(" Importing "), this), "GroupBox3");
    auto *importRow = new QHBoxLayout(importing);
    ExtProgressBar1 = named(new QProgressBar(importing), "ExtProgressBar1");
    BitBtn2 = named(new QPushButton(tr("Stop"), importing), "BitBtn2");
    importRow->addWidget(ExtProgressBar1, 1);
    importRow->addWidget(BitBtn2);
    column->addWidget(importing);

    auto *buttons = new QHBoxLayout;
    OKBtn = named(new QPushButton(tr("&Scan !"), this), "OKBtn");
    CancelBtn = named(new QPushButton(tr("&Exit"), this), "CancelBtn");
    // Neither button is auto-default, so Enter in the editable boxes presses no button.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    connect(DriveComboBox1, &TDriveBox::driveChanged, m_directories, &TDirectoryList::setDrive);
    connect(m_directories, &TDirectoryList::directoryChanged, Edit3, &QLineEdit::setText);
    connect(OKBtn, &QPushButton::clicked, this, &TDriveScanFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TDriveScanFrm::reject);
    connectStopButtons();
    resize(480, 560);
}

void TDriveScanFrm::setMessages(std::function<void(const QString &)> inform,
                                std::function<bool(const QString &)> askNotReady)
{
    m_inform = std::move(inform);
    DriveComboBox1->setAskNotReady(std::move(askNotReady));
}

void TDriveScanFrm::setChoices(const QStringList &artists, const QStringList &categories)
{
    m_artists = artists;
    m_categories = categories;
    Artists->clear();
    Artists->addItems(artists);
    // Index -1 selects no list entry, and the placeholder text stays in the box until the user
    // picks or types a name.
    Artists->setCurrentIndex(-1);
    Artists->setEditText(ScanRules::kArtistPlaceholder);
    Categories->clear();
    Categories->addItems(categories);
    Categories->setCurrentIndex(-1);
    Categories->setEditText(ScanRules::kCategoryPlaceholder);
}

void TDriveScanFrm::setDirectory(const QString &path)
{
    // The order matters: the drive is selected first, then the tree is rooted there, and only then
    // can the path be found under that root.
    DriveComboBox1->selectDriveOf(path);
    m_directories->setDrive(DriveComboBox1->drive());
    m_directories->setDirectory(path);
    // Set here as well, because directoryChanged is not emitted when the folder was already
    // current.
    Edit3->setText(m_directories->directory());
}

QString TDriveScanFrm::directory() const
{
    return m_directories->directory();
}

void TDriveScanFrm::showEvent(QShowEvent *event)
{
    // The widgets are filled before the base handler runs.
    FormShow();
    QDialog::showEvent(event);
}

void TDriveScanFrm::FormShow()
{
    // A show that arrives while the scan runs leaves the selection and counters as they are.
    if (m_running)
        return;
    // Empty on the first show, which then starts in the home folder.
    const QString directory = m_directories->directory();
    DriveComboBox1->refill();
    setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
    showDirectories(0);
    showFiles(0);
    startChoosing();
}

void TDriveScanFrm::showDirectories(int count)
{
    Edit1->setText(QString::number(count));
}

void TDriveScanFrm::showFiles(int count)
{
    Edit2->setText(QString::number(count));
}

void TDriveScanFrm::OKBtnClick()
{
    const auto artist = ScanRules::validArtist(Artists->currentText(), m_artists);
    const auto category = ScanRules::validCategory(Categories->currentText(), m_categories);
    // If either choice is invalid, the user is told and the dialog stays open for a correction.
    if (!artist || !category) {
        if (m_inform)
            m_inform(ScanRules::kInvalidChoice);
        return;
    }
    // checkDuplicates is true only while "Ignore it" is checked.
    DriveScanRequest request{directory(), RadioButton1->isChecked(), *artist, *category};
    // Set across the scan, which runs inside this call, so FormShow does nothing during it.
    m_running = true;
    if (m_scan)
        m_scan(request);
    m_running = false;
    accept();
}
