/*
 * Connects archive creation and saving titles to disk to the main window. It is host to
 * TArchiveCreator and TTitleSaver and answers their calls with the main window's dialogs. Menu
 * commands and drops on the Archive and ExportTitle buttons become key lists for ArchiveTitles or
 * SaveTitlesToDisk. ArchiveTitles asks for a name in a reused save dialog, then runs the
 * create-archive form modally, and the form's work calls CreateArchive. Saving goes straight to
 * the saver, which calls back askSavePath and the other host methods. busy() joins this object's
 * own flag with both workers' running state, and the entry points refuse work while it holds.
 */
#include "MasterArchives.h"

#include "CommandRow.h"
#include "LibraryDrag.h"
#include "LibraryWindow.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {

// Hint texts given to setHint for the two command-row buttons.
const QString kArchiveHint = QStringLiteral("Archive|Archive music in a single compressed file");
const QString kExportHint =
    QStringLiteral("Save|Drop titles here to save them to disk as MIDI files");

// Maps the workers' message types to the dialog's types.
TMessageDialog::Type dialogType(MessageType type)
{
    switch (type) {
    case MessageType::Warning:
        return TMessageDialog::Type::Warning;
    case MessageType::Error:
        return TMessageDialog::Type::Error;
    case MessageType::Information:
        return TMessageDialog::Type::Information;
    case MessageType::Confirmation:
        return TMessageDialog::Type::Confirmation;
    }
    // Reached only for a value outside the enum, which shows as Information.
    return TMessageDialog::Type::Information;
}

// A null grid gives an empty list, so an album or category key with no grid yields no titles.
QStringList keysOf(TMyStringGrid *grid)
{
    QStringList keys;
    if (grid)
        grid->ShownKeys(keys);
    return keys;
}

// Builds a Qt-drawn save dialog that starts in the home folder. The window passed as parent owns
// it as a QObject child, so it is deleted with that window.
QFileDialog *saveDialog(QWidget *parent, const char *name, const QStringList &filters)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    dialog->setDirectory(QDir::homePath());
    return dialog;
}

} // namespace

const QString MasterArchives::kArchiveFilter = QStringLiteral("Archive files (*.zip)");
const QString MasterArchives::kMidiFilter = QStringLiteral("MIDI file (*.mid)");
const QString MasterArchives::kCompressedFilter = QStringLiteral("Compressed file (*.zip)");

MasterArchives::MasterArchives(TMasterFrm &master, MasterLibrary &library,
                               LibraryWindow &libraryWindow)
    : m_master(master), m_library(library), m_libraryWindow(libraryWindow), m_form(&master),
      m_creator(library.DMM2().store(), library.zip(), *this, master.workFolders().tempTrash),
      m_saver(library.DMM2().store(), library.zip(), *this, master.workFolders().tempTrash)
{
    // exec() is the default runner; setDialogRunner can replace it.
    m_runDialog = [](QFileDialog &dialog) { return dialog.exec(); };
    // The create-archive form's work writes the archive and keeps its outcome for lastArchive.
    m_form.setWork(
        [this](const QString &name, const QStringList &keys) { CreateArchive(name, keys); });
    library.setCreateArchiveForm(&m_form);
    // An archive that exists is added to, not replaced: the dialog does not ask about it.
    m_archiveDialog = saveDialog(&master, "ArchiveDialog", {kArchiveFilter});
    m_archiveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The single save dialog reused for every Save to disk command; askSavePath reads which of its
    // two filters was chosen.
    m_saveDialog = saveDialog(&master, "SaveDialog1", {kMidiFilter, kCompressedFilter});
    createButtons();
    connectMenus();
}

MasterArchives::~MasterArchives()
{
    m_library.setCreateArchiveForm(nullptr);
}

void MasterArchives::createButtons()
{
    // Both buttons belong to the library window's command row; this object only sets them up and
    // filters their events.
    Archive = m_libraryWindow.commandRow().Archive;
    ExportTitle = m_libraryWindow.commandRow().ExportTitle;
    for (auto [button, hint] : {std::pair{Archive, kArchiveHint}, {ExportTitle, kExportHint}}) {
        button->setAcceptDrops(true);
        button->setEnabled(true);
        setHint(button, hint);
    }
    // The filter is what turns drops on these buttons into commands; see eventFilter.
    Archive->installEventFilter(this);
    ExportTitle->installEventFilter(this);
    // A click on the Archive button only serves the help cursor; one on ExportTitle shows its
    // help topic, since the button is meant to be dropped on.
    connect(ExportTitle, &QToolButton::clicked, this, [this] {
        QWhatsThis::showText(ExportTitle->mapToGlobal(ExportTitle->rect().center()),
                             ExportTitle->whatsThis(), ExportTitle);
    });
}

void MasterArchives::connectMenus()
{
    LibraryMenus &m = m_libraryWindow.menus();
    // Pairs each menu action with its handler: six Archive commands, then six Save to disk
    // commands.
    const std::pair<QAction *, void (MasterArchives::*)()> commands[] = {
        {m.Titlesselected9, &MasterArchives::Titlesselected9Click},
        {m.Titlesselected10, &MasterArchives::Titlesselected10Click},
        {m.Albumsselected1, &MasterArchives::Albumsselected1Click},
        {m.Allalbums6, &MasterArchives::Allalbums6Click},
        {m.Activecategory3, &MasterArchives::Activecategory3Click},
        {m.Allcategories4, &MasterArchives::Allcategories4Click},
        {m.Titlesselected2, &MasterArchives::Titlesselected2Click},
        {m.Titlesselected5, &MasterArchives::Titlesselected5Click},
        {m.Albumselected2, &MasterArchives::Albumselected2Click},
        {m.Categoryselected2, &MasterArchives::Categoryselected2Click},
        {m.Allalbums3, &MasterArchives::Allalbums3Click},
        {m.Allcategories2, &MasterArchives::Allcategories2Click}};
    for (const auto &[item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);
}

bool MasterArchives::busy() const
{
    return m_busy || m_creator.isRunning() || m_saver.isRunning();
}

// --- archives ---

void MasterArchives::ArchiveTitles(const QStringList &keys)
{
    // A command started while work runs is dropped without a message.
    if (busy())
        return;
    // An empty selection beeps and reports an error instead of opening the dialog.
    if (keys.isEmpty()) {
        QApplication::beep();
        m_master.showMessage(ArchiveText::kNoTitles, TMessageDialog::Type::Error,
                             TMessageDialog::Ok);
        return;
    }
    // With 3 keys the caption reads "Enter the name for this 3-title archive...".
    m_archiveDialog->setWindowTitle(QStringLiteral("Enter the name for this ") +
                                    QString::number(keys.size()) +
                                    QStringLiteral("-title archive..."));
    m_archiveDialog->selectNameFilter(kArchiveFilter);
    // A cancelled dialog, or one with no file chosen, ends the command quietly.
    if (m_runDialog(*m_archiveDialog) != QDialog::Accepted ||
        m_archiveDialog->selectedFiles().isEmpty())
        return;
    const QString name = m_archiveDialog->selectedFiles().constFirst();
    // The form receives the name and keys; its exec runs the work set in the constructor, which
    // calls CreateArchive.
    m_form.setUp(name, keys);
    screenfit::centreOver(&m_form, &m_master);
    m_form.exec();
}

void MasterArchives::CreateArchive(const QString &name, const QStringList &keys)
{
    // Keeps the outcome of the last archive written, read through lastArchive.
    m_lastArchive = m_creator.CreateArchive(name, keys);
}

void MasterArchives::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    LibraryTabs &tabs = m_libraryWindow.tabs();
    if (busy) {
        // Same save-and-restore as the menus elsewhere, so a menu bar already disabled stays so.
        m_menusWereEnabled = m_master.menuBar()->isEnabled();
        m_commandsWereEnabled = m_master.CommandPanel->isEnabled();
        m_master.menuBar()->setEnabled(false);
        m_master.CommandPanel->setEnabled(false);
    } else {
        m_master.menuBar()->setEnabled(m_menusWereEnabled);
        m_master.CommandPanel->setEnabled(m_commandsWereEnabled);
    }
    // The Albums and Categories tabs are also hidden while work runs, and shown again afterwards.
    tabs.Albums->setVisible(!busy);
    tabs.Categories->setVisible(!busy);
}

void MasterArchives::setPrepared(int done)
{
    // The progress value only reaches the form while it is visible.
    if (m_form.isVisible())
        m_form.EPB1->setValue(done);
}

void MasterArchives::pumpMessages()
{
    // Processes pending events during the work, so clicks such as the form's cancel are delivered.
    QApplication::processEvents();
}

bool MasterArchives::stopRequested() const
{
    // The form's cancel counts only while the form is visible; the main window's cancel flag
    // counts always.
    return m_master.cancelFlag() || (m_form.isVisible() && m_form.cancelled());
}

void MasterArchives::showResult(MessageType type, const QString &text)
{
    // The window stays on top: the message would open behind it.
    m_form.hide();
    m_master.showMessage(text, dialogType(type), TMessageDialog::Ok);
}

// --- save to disk ---

void MasterArchives::SaveTitlesToDisk(const QStringList &keys)
{
    if (busy())
        return;
    // Keeps the saver's report for lastSave. The saver itself calls back askSavePath, askReplace
    // and askContinue.
    m_lastSave = m_saver.SaveTitlesToDisk(keys);
}

std::optional<SaveChoice> MasterArchives::askSavePath(const QString &fileName,
                                                      const QString &caption)
{
    // The caption and suggested file name come from the saver for each title.
    m_saveDialog->setWindowTitle(caption);
    m_saveDialog->selectFile(fileName);
    if (m_runDialog(*m_saveDialog) != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.path = m_saveDialog->selectedFiles().constFirst();
    // Only the compressed filter gives Compressed; any other selected filter gives Midi.
    choice.filter = m_saveDialog->selectedNameFilter() == kCompressedFilter ? SaveFilter::Compressed
                                                                            : SaveFilter::Midi;
    // The next dialog opens in the folder just used: a choice of "/home/u/music/a.mid" makes the
    // next start in "/home/u/music".
    m_saveDialog->setDirectory(QFileInfo(choice.path).absolutePath());
    return choice;
}

bool MasterArchives::askReplace(const QString &path)
{
    // The path is quoted and the question starts on a new line after a CR LF; only Yes allows the
    // replace.
    return m_master.showMessage(QLatin1Char('"') + path + QStringLiteral("\" already exists.") +
                                    QStringLiteral("\r\nDo you want to replace it?"),
                                TMessageDialog::Type::Confirmation,
                                TMessageDialog::Yes | TMessageDialog::No) == TMessageDialog::Yes;
}

bool MasterArchives::askContinue(const QString &question)
{
    // A warning with Yes and No; only Yes continues.
    return m_master.showMessage(question, TMessageDialog::Type::Warning,
                                TMessageDialog::Yes | TMessageDialog::No) == TMessageDialog::Yes;
}

void MasterArchives::setHourglass(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MasterArchives::repaintMain()
{
    m_master.repaint();
}

void MasterArchives::showError(const QString &text)
{
    m_master.showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

// --- the titles commands take ---

QStringList MasterArchives::albumSelectionKeys()
{
    // The library window's selections are read only after collectWorkList has run.
    m_libraryWindow.collectWorkList();
    return m_libraryWindow.albumSelection();
}

QStringList MasterArchives::categorySelectionKeys()
{
    m_libraryWindow.collectWorkList();
    return m_libraryWindow.categorySelection();
}

QStringList MasterArchives::selectedAlbumKeys() const
{
    LibraryTabs &tabs = m_libraryWindow.tabs();
    TAlbList &albums = m_library.albums();
    // When an album's page is shown (key not 0), its titles are taken. Otherwise the titles of
    // each selected row of the album list are taken, album by album in row order.
    if (const int shown = tabs.shownAlbumKey(); shown != 0)
        return keysOf(albums.gridOfKey(shown));
    QStringList keys;
    for (int row : tabs.AllAlbLV->selectedRows())
        keys += keysOf(albums.gridOfKey(tabs.AllAlbLV->tagAt(row)));
    return keys;
}

QStringList MasterArchives::allAlbumKeys() const
{
    // The albums in the order the album list shows them.
    const TExtListView &list = *m_libraryWindow.tabs().AllAlbLV;
    QStringList keys;
    // Each row's tag is an album key; an album without a grid adds nothing.
    for (int row = 0; row < list.count(); ++row)
        keys += keysOf(m_library.albums().gridOfKey(list.tagAt(row)));
    return keys;
}

QStringList MasterArchives::activeCategoryKeys() const
{
    // The summary page is no category of its own.
    return keysOf(m_library.categories().gridOfKey(m_libraryWindow.tabs().activeCategoryKey()));
}

QStringList MasterArchives::allCategoryKeys() const
{
    // The summary grid lists the whole library.
    return keysOf(&m_library.categories().summaryGrid());
}

void MasterArchives::Titlesselected9Click()
{
    ArchiveTitles(albumSelectionKeys());
}

void MasterArchives::Titlesselected10Click()
{
    ArchiveTitles(categorySelectionKeys());
}

void MasterArchives::Albumsselected1Click()
{
    ArchiveTitles(selectedAlbumKeys());
}

void MasterArchives::Allalbums6Click()
{
    ArchiveTitles(allAlbumKeys());
}

void MasterArchives::Activecategory3Click()
{
    ArchiveTitles(activeCategoryKeys());
}

void MasterArchives::Allcategories4Click()
{
    ArchiveTitles(allCategoryKeys());
}

void MasterArchives::Titlesselected2Click()
{
    SaveTitlesToDisk(albumSelectionKeys());
}

void MasterArchives::Titlesselected5Click()
{
    SaveTitlesToDisk(categorySelectionKeys());
}

void MasterArchives::Albumselected2Click()
{
    TAlbList &albums = m_library.albums();
    const int index = albums.activeAlbum();
    // A negative index means no album is active, and nothing is saved.
    if (index >= 0)
        SaveTitlesToDisk(keysOf(albums.at(index).grid.get()));
}

void MasterArchives::Categoryselected2Click()
{
    SaveTitlesToDisk(activeCategoryKeys());
}

void MasterArchives::Allalbums3Click()
{
    const QStringList keys = allAlbumKeys();
    // Asks with the count first: 250 keys read "save 250 titles to disk?", and only Ok saves.
    if (m_master.showMessage(QStringLiteral("Are you sure you want to save ") +
                                 QString::number(keys.size()) + QStringLiteral(" titles to disk?"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Ok | TMessageDialog::Cancel) == TMessageDialog::Ok)
        SaveTitlesToDisk(keys);
}

void MasterArchives::Allcategories2Click()
{
    const QStringList keys = allCategoryKeys();
    // Beeps, then asks with Yes and Cancel; only Yes saves.
    QApplication::beep();
    if (m_master.showMessage(QStringLiteral("Are you sure you want to save ") +
                                 QString::number(keys.size()) +
                                 QStringLiteral(" title(s) to disk?"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Yes | TMessageDialog::Cancel) == TMessageDialog::Yes)
        SaveTitlesToDisk(keys);
}

void MasterArchives::Save1Click()
{
    m_libraryWindow.collectWorkList();
    // The side is albums or categories, whichever the library window reports as active.
    const QStringList &side = m_libraryWindow.albumsActive() ? m_libraryWindow.albumSelection()
                                                             : m_libraryWindow.categorySelection();
    // mid(0, 1) keeps at most the first key, and none when nothing is marked.
    SaveTitlesToDisk(side.mid(0, 1));
}

// --- drops on the buttons ---

QStringList MasterArchives::droppedKeys(const QDropEvent *event) const
{
    // No mime data means no keys.
    const QMimeData *mime = event->mimeData();
    if (!mime)
        return {};
    // Splits a mime payload into lines, dropping empty ones.
    const auto lines = [&](const char *type) {
        return QString::fromUtf8(mime->data(QString::fromLatin1(type)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // Title grids say which grid their rows come from.
    if (mime->hasFormat(QString::fromLatin1(TMyStringGridView::kTitleKeysMime)) &&
        mime->hasFormat(QString::fromLatin1(TMyStringGridView::kSourceGridMime)))
        return lines(TMyStringGridView::kTitleKeysMime);
    // A tab brings every title of its page: "ALL CATEGORIES" the whole library.
    const LibraryDrag tab = librarydrag::of(mime);
    // Tab key 0 stands for the summary tab, whose grid holds every title; any other key names one
    // category's grid.
    if (tab.kind == LibraryDragKind::CategoryTab)
        return keysOf(tab.tabKey == 0 ? &m_library.categories().summaryGrid()
                                      : m_library.categories().gridOfKey(tab.tabKey));
    if (tab.kind == LibraryDragKind::AlbumTab)
        return keysOf(m_library.albums().gridOfKey(tab.tabKey));
    // The album list drags its selected albums: their titles, album by album.
    TExtListView *list = m_libraryWindow.tabs().AllAlbLV;
    // The drag must come from the album list or a widget inside it. Item tags from any other
    // source give no keys.
    auto *source = qobject_cast<QWidget *>(event->source());
    if (source && (source == list || list->isAncestorOf(source)) &&
        mime->hasFormat(QString::fromLatin1(TExtListView::kItemTagsMime))) {
        QStringList keys;
        for (const QString &tag : lines(TExtListView::kItemTagsMime))
            keys += keysOf(m_library.albums().gridOfKey(tag.toInt()));
        return keys;
    }
    return {};
}

bool MasterArchives::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two command-row buttons are handled here; other watched objects go to the default
    // filter.
    if (watched != Archive && watched != ExportTitle)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Drags are also refused while work runs. Accepted or not, the event is consumed, so the
        // buttons' own handlers never see it.
        if (!busy() && !droppedKeys(drag).isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList keys = droppedKeys(drop);
        // Keys are collected before the busy check, and an empty or busy drop is refused and
        // consumed.
        if (busy() || keys.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drag finishes first; the command's dialogs open once it has.
        const bool archive = watched == Archive;
        QMetaObject::invokeMethod(
            this,
            [this, keys, archive] {
                if (archive)
                    ArchiveTitles(keys);
                else
                    SaveTitlesToDisk(keys);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
