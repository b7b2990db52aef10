/*
 * Builds the file-picking dialog. A drive box and folder tree feed TFileListBox, which lists the
 * matching files and drags their full paths in a format of its own into the chosen list. An event
 * filter on the chosen list's viewport accepts only that format. On the two combo line edits, the
 * filter turns Enter into moving focus or resolving the choice. Each show resets the duplicate
 * box, empties the chosen list and selects the last folder again. Hiding returns to the home
 * folder when a non-fixed drive is shown. OK resolves artist and category through m_resolve, then
 * accepts.
 */
#include "GetLocalF.h"

#include "DriveBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Splits the newline-joined paths that TFileListBox::mimeData writes and drops empty lines; a null
// or foreign payload gives an empty list.
QStringList decodePaths(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(TFileListBox::kMimeType))
        return {};
    return QString::fromUtf8(mime->data(TFileListBox::kMimeType))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TFileListBox::TFileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    // The list can start drags but takes no drops, not even its own.
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TFileListBox::setDirectoryAndMask(const QString &directory, const QString &masks)
{
    m_directory = directory;
    clear();
    // "*.mid;*.rmi" becomes the patterns "*.mid" and "*.rmi".
    const QStringList patterns = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QDir dir(directory);
    // "*.*" becomes an empty filter, which lists every readable file, names without a dot
    // included; names are sorted without regard to case.
    const QStringList names =
        dir.entryList(patterns.contains(QStringLiteral("*.*")) ? QStringList() : patterns,
                      QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    addItems(names);
}

QStringList TFileListBox::selectedPaths() const
{
    QString base = m_directory;
    // A slash is added only when missing, so "/home/u" gives "/home/u/x.mid" and "/" gives
    // "/x.mid".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QStringList paths;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->isSelected())
            paths << base + item(row)->text();
    }
    return paths;
}

QStringList TFileListBox::mimeTypes() const
{
    return {kMimeType};
}

// The items argument is not used; the payload holds every selected row, in row order.
QMimeData *TFileListBox::mimeData(const QList<QListWidgetItem *> &) const
{
    auto *mime = new QMimeData;
    mime->setData(kMimeType, selectedPaths().join(QLatin1Char('\n')).toUtf8());
    return mime;
}

TGetLocalF::TGetLocalF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TGetLocalF"));
    setWindowTitle(QStringLiteral(" Select MIDI files to add"));
    auto *grid = new QGridLayout(this);

    auto *group1 =
        named(new QGroupBox(tr(" 1.  Select drive, directory and file type  "), this), "GroupBox1");
    auto *g1 = new QVBoxLayout(group1);
    DriveComboBox1 = named(new TDriveBox(group1), "DriveComboBox1");
    DirectoryListBox1 = named(new QTreeView(group1), "DirectoryListBox1");
    m_directories = new TDirectoryList(DirectoryListBox1, this);
    FilterComboBox1 = named(new QComboBox(group1), "FilterComboBox1");
    // kFilter alternates label and mask, so the first entry shows "MIDI files (*.mid; *.rmi)" with
    // the data "*.mid;*.rmi"; a lone trailing part would be skipped.
    const QStringList parts = kFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        FilterComboBox1->addItem(parts[i], parts[i + 1]);
    g1->addWidget(DriveComboBox1);
    g1->addWidget(DirectoryListBox1, 1);
    g1->addWidget(FilterComboBox1);

    auto *group2 = named(new QGroupBox(tr(" 2.  Drag files from here...  "), this), "GroupBox2");
    auto *g2 = new QVBoxLayout(group2);
    FileListBox1 = named(new TFileListBox(group2), "FileListBox1");
    g2->addWidget(FileListBox1);

    auto *group3 = named(new QGroupBox(tr(" 3.  ... to here  "), this), "GroupBox3");
    auto *g3 = new QVBoxLayout(group3);
    ListBox1 = named(new QListWidget(group3), "ListBox1");
    ListBox1->setSortingEnabled(true);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setAcceptDrops(true);
    // Drops land on the viewport, so it must accept them, and the event filter watches it.
    ListBox1->viewport()->setAcceptDrops(true);
    ListBox1->viewport()->installEventFilter(this);
    g3->addWidget(ListBox1);

    auto *group4 =
        named(new QGroupBox(tr(" 4.  Enter information for added file(s)  "), this), "GroupBox4");
    auto *g4 = new QGridLayout(group4);
    Artists = named(new QComboBox(group4), "Artists");
    Artists->setEditable(true);
    Artists->setEditText(QStringLiteral("Various"));
    Artists->setToolTip(QStringLiteral("e.g. Bach, Johann S.  OR  Beatles, The  OR  Mozart"));
    Categories = named(new QComboBox(group4), "Categories");
    Categories->setEditable(true);
    Categories->setEditText(QStringLiteral("Unknown"));
    // Filtered so that Enter in either box is handled in eventFilter.
    Artists->lineEdit()->installEventFilter(this);
    Categories->lineEdit()->installEventFilter(this);
    DupCheck =
        named(new QCheckBox(tr("Do not allow duplicates (recommended)"), group4), "DupCheck");
    DupCheck->setChecked(true);
    g4->addWidget(new QLabel(tr("Artist:"), group4), 0, 0);
    g4->addWidget(Artists, 0, 1);
    g4->addWidget(new QLabel(tr("Category:"), group4), 1, 0);
    g4->addWidget(Categories, 1, 1);
    g4->addWidget(DupCheck, 2, 0, 1, 2);

    BitBtn1 = named(new QPushButton(tr("OK"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(tr("Cancel"), this), "BitBtn2");
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    // Disabled until the chosen list has a file, and kept so by updateOk.
    BitBtn1->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    grid->addWidget(group1, 0, 0);
    grid->addWidget(group2, 0, 1);
    grid->addWidget(group3, 1, 0);
    grid->addWidget(group4, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(DriveComboBox1, &TDriveBox::driveChanged, m_directories, &TDirectoryList::setDrive);
    // A new folder lists its files again with the current mask.
    connect(m_directories, &TDirectoryList::directoryChanged, this, &TGetLocalF::applyFilter);
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, &TGetLocalF::applyFilter);
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, &TGetLocalF::addSelectedFiles);
    connect(BitBtn1, &QPushButton::clicked, this, &TGetLocalF::OKBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TGetLocalF::reject);
    resize(600, 480);
}

void TGetLocalF::setAskNotReady(std::function<bool(const QString &)> ask)
{
    DriveComboBox1->setAskNotReady(std::move(ask));
}

void TGetLocalF::setChoices(const QStringList &artists, const QStringList &categories)
{
    // The boxes keep their last text between uses.
    const QString artist = Artists->currentText();
    const QString category = Categories->currentText();
    Artists->clear();
    Artists->addItems(artists);
    // A typed text that is not in the list gives -1 and selects no entry; setEditText then puts
    // the previous text back either way.
    Artists->setCurrentIndex(artists.indexOf(artist));
    Artists->setEditText(artist);
    Categories->clear();
    Categories->addItems(categories);
    Categories->setCurrentIndex(categories.indexOf(category));
    Categories->setEditText(category);
}

void TGetLocalF::setDirectory(const QString &path)
{
    DriveComboBox1->selectDriveOf(path);
    m_directories->setDrive(DriveComboBox1->drive());
    m_directories->setDirectory(path);
    applyFilter();
}

void TGetLocalF::applyFilter()
{
    FileListBox1->setDirectoryAndMask(m_directories->directory(),
                                      FilterComboBox1->currentData().toString());
}

void TGetLocalF::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TGetLocalF::FormShow()
{
    // Reset on every show, as is the chosen list.
    DupCheck->setChecked(true);
    clearChosen();
    // Read before refill; it is empty on the first show, which then starts in the home folder.
    const QString directory = m_directories->directory();
    DriveComboBox1->refill();
    setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
}

void TGetLocalF::hideEvent(QHideEvent *event)
{
    // The next opening must not touch a removable drive.
    if (!DriveComboBox1->showsFixedDrive() && !m_homeFolder.isEmpty())
        setDirectory(m_homeFolder);
    QDialog::hideEvent(event);
}

QStringList TGetLocalF::chosenFiles() const
{
    QStringList files;
    // The list sorts itself, so the result is in alphabetical order.
    for (int row = 0; row < ListBox1->count(); ++row)
        files << ListBox1->item(row)->text();
    return files;
}

void TGetLocalF::clearChosen()
{
    ListBox1->clear();
    updateOk();
}

void TGetLocalF::addSelectedFiles()
{
    const QStringList chosen = chosenFiles();
    for (const QString &path : FileListBox1->selectedPaths()) {
        // `chosen` is a snapshot taken before the loop, so findItems also catches paths added
        // earlier in this loop.
        if (!chosen.contains(path) && ListBox1->findItems(path, Qt::MatchExactly).isEmpty())
            ListBox1->addItem(path);
    }
    updateOk();
}

void TGetLocalF::updateOk()
{
    // OK is enabled exactly while at least one file is chosen.
    BitBtn1->setEnabled(ListBox1->count() > 0);
}

bool TGetLocalF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasFormat(TFileListBox::kMimeType))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Returning true keeps the list's own drag handling from running.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = decodePaths(drop->mimeData());
            // A foreign or empty payload is refused.
            if (paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            const QStringList chosen = chosenFiles();
            for (const QString &path : paths) {
                // Same rule as addSelectedFiles: each path is added at most once.
                if (!chosen.contains(path) && ListBox1->findItems(path, Qt::MatchExactly).isEmpty())
                    ListBox1->addItem(path);
            }
            updateOk();
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the artist box moves on to the category box, and the key is consumed.
            if (watched == Artists->lineEdit()) {
                Categories->setFocus();
                return true;
            }
            if (watched == Categories->lineEdit()) {
                // Resolves without accepting, so the dialog stays open; with no chosen files,
                // Enter is only consumed.
                if (ListBox1->count() > 0)
                    resolveChoice();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGetLocalF::resolveChoice()
{
    // The wait cursor is restored after the callback, or at once when there is none.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Choice choice;
    choice.categoryText = Categories->currentText();
    // An exact match or -1, so "Various" typed into a box that does not list it gives -1.
    choice.categoryIndex = Categories->findText(choice.categoryText, Qt::MatchExactly);
    choice.artistText = Artists->currentText();
    choice.artistIndex = Artists->findText(choice.artistText, Qt::MatchExactly);
    if (m_resolve)
        m_resolve(choice);
    QApplication::restoreOverrideCursor();
}

void TGetLocalF::OKBtnClick()
{
    // Resolved before accept, so the identifiers are in place when the caller sees the dialog
    // close with OK.
    resolveChoice();
    accept();
}
