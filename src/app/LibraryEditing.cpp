/*
 * Carries out the library window's editing commands: menu items, command-row buttons, and drags
 * between tabs, grids, the album list and buttons. Starting a drag fills the library window's work
 * list and its fromCategories/fromAlbums flags. Drops and commands read those, confirm with the
 * user, and call the library editor inside a BusyFrame. Afterwards they refresh the side that
 * changed with AlbumsChange, CategoriesChange or runLastSideChange. Work that asks questions or
 * imports files is posted with queued invocations, so it runs after the drag has ended. Subsystems
 * reached through the main window's seams (import, mail, print, program) are called only when
 * their seam is set.
 */
#include "LibraryEditing.h"

#include "CommandRow.h"
#include "LibraryWindow.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "Renamer.h"
#include "TuneAdder.h"
#include "gridmodel/TitleSearch.h"
#include "ui/DragCursors.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>

namespace {

const QString kQuote = QStringLiteral("\"");

QString quoted(const QString &text)
{
    return kQuote + text + kQuote;
}

// Rows of the album grid; a searched album shows its matches, which name their album rows.
QList<int> markedRows(const TMyStringGrid &grid)
{
    // A non-null search means the grid shows matches; sourceRow maps each marked match row back to
    // its album row, so search row 2 may yield album row 7.
    const TTitleSearch *search = TTitleSearch::ofResults(&grid);
    QList<int> rows;
    // Rows start at 1, so row 0 is never collected.
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.IsSelected(row))
            rows << (search ? search->sourceRow(row) : row);
    return rows;
}

QList<int> titledRows(const TMyStringGrid &grid)
{
    QList<int> rows;
    // Only rows that hold a title record are taken, so rows without a record are never removed.
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.rowRec(row))
            rows << row;
    return rows;
}

} // namespace

// Hourglass and the main window's commands disabled while the library changes; everything is
// restored when the frame ends, also after an error.
class LibraryEditing::BusyFrame
{
public:
    // The enabled state of each widget is saved in the order widgets() returns them; the
    // destructor restores it by the same index.
    explicit BusyFrame(TMasterFrm &master) : m_master(master)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget *w : widgets()) {
            m_wasEnabled << w->isEnabled();
            w->setEnabled(false);
        }
    }
    // Each widget gets back the state it had, so a widget that was disabled before the frame stays
    // disabled afterwards.
    ~BusyFrame()
    {
        const QList<QWidget *> all = widgets();
        for (int i = 0; i < all.size(); ++i)
            all[i]->setEnabled(m_wasEnabled[i]);
        // Pops the cursor pushed by the constructor, keeping the override stack balanced even when
        // the frame ends early.
        QApplication::restoreOverrideCursor();
    }
    BusyFrame(const BusyFrame &) = delete;
    BusyFrame &operator=(const BusyFrame &) = delete;

private:
    QList<QWidget *> widgets() const
    {
        return {m_master.menuBar(), m_master.TransportPanel, m_master.CommandPanel};
    }
    TMasterFrm &m_master;
    QList<bool> m_wasEnabled;
};

LibraryEditing::LibraryEditing(TMasterFrm &master, MasterLibrary &library, LibraryWindow &window)
    : m_master(master), m_library(library), m_window(window),
      m_editor(library.DMM2(), library.categories(), library.albums(), &library),
      m_adder(std::make_unique<TTuneAdder>(library.DMM2(), library.categories(), &master)),
      m_renamer(std::make_unique<TRenamer>(&master))
{
    // The seam is looked up on each deletion, so a seam set after construction is still reached.
    m_editor.setOnTitleDeleted([this](int key) {
        if (m_master.seams().titleDeleted)
            m_master.seams().titleDeleted(key);
    });

    m_row = &window.commandRow();
    for (QToolButton *b : {m_row->Panel4, m_row->EditCat, m_row->TrashCat})
        b->setEnabled(true);
    connect(m_row->Panel4, &QToolButton::clicked, this, &LibraryEditing::NewAlb2Click);
    // The drop targets are parented to their buttons, which delete them.
    new TitleDropTarget(m_row->EditCat, TitleDropTarget::allKinds(),
                        [this](const LibraryDrag &drag) { EditCatDragDrop(drag); });
    new TitleDropTarget(m_row->TrashCat, TitleDropTarget::allKinds(),
                        [this](const LibraryDrag &drag) { TrashCatDragDrop(drag); });

    LibraryTabs &t = window.tabs();
    for (TMyStringGridView *view : t.categoryViews())
        connectCategoryView(view);
    for (TMyStringGridView *view : t.albumViews())
        connectAlbumView(view);
    // Views made later, when tabs are added, get the same drag wiring as those that exist now.
    connect(&t, &LibraryTabs::categoryViewMade, this, &LibraryEditing::connectCategoryView);
    connect(&t, &LibraryTabs::albumViewMade, this, &LibraryEditing::connectAlbumView);
    connect(t.AllAlbLV, &TExtListView::dragStarted, this, &LibraryEditing::AllAlbLVStartDrag);
    connect(t.AllAlbLV, &TExtListView::dragOver, this, &LibraryEditing::AllAlbLVDragOver);
    connect(t.AllAlbLV, &TExtListView::dragDrop, this, &LibraryEditing::AllAlbLVDragDrop);
    // The tab bars are filtered so that pressing and dragging a tab can start a tab drag; see
    // eventFilter.
    t.Categories->tabBar()->installEventFilter(this);
    t.Albums->tabBar()->installEventFilter(this);
    connectMenus();

    // Add and Add + Play take rows of a grid themselves; tabs and the album list bring the
    // work list.
    const QList<LibraryDragKind> listed = {LibraryDragKind::CategoryTab, LibraryDragKind::AlbumTab,
                                           LibraryDragKind::AlbumList};
    // Play appends the dropped titles at the end of the program, while PlayReplace passes
    // ProgramEnd::First. Their clicks keep their own command, hence Leave.
    for (auto [button, end] : {std::pair{master.Play, ProgramEnd::Last},
                               std::pair{master.PlayReplace, ProgramEnd::First}}) {
        new TitleDropTarget(
            button, listed,
            [this, end](const LibraryDrag &) {
                // Nothing is added when the seam is unset or the work list filled at the drag's
                // start is empty.
                if (m_master.seams().addDroppedTitles && !m_window.workList().isEmpty())
                    m_master.seams().addDroppedTitles(m_window.workList(), end);
            },
            TitleDropTarget::ClickHelp::Leave);
    }
}

LibraryEditing::~LibraryEditing() = default;

void LibraryEditing::connectMenus()
{
    LibraryMenus &m = m_window.menus();
    // The pop-up's "Delete title from database" asks its own question, unlike the menu item
    // whose enabled state it shows.
    disconnect(m.Delete1, &QAction::triggered, m.Titlesselected6, &QAction::trigger);
    const std::pair<QAction *, void (LibraryEditing::*)()> commands[] = {
        {m.Delete1, &LibraryEditing::Delete1Click},
        {m.Delete4, &LibraryEditing::Delete4Click},
        {m.Titlesselected6, &LibraryEditing::Titlesselected6Click},
        {m.Activecategory1, &LibraryEditing::Activecategory1Click},
        {m.Createnew2, &LibraryEditing::Createnew2Click},
        {m.Renameexisting1, &LibraryEditing::Renameexisting1Click},
        {m.NewAlb2, &LibraryEditing::NewAlb2Click},
        {m.Rename1, &LibraryEditing::Rename1Click},
        {m.Titlesselected3, &LibraryEditing::Titlesselected3Click},
        {m.Albumselected3, &LibraryEditing::Albumselected3Click},
        {m.Allalbums4, &LibraryEditing::Allalbums4Click},
        {m.Edit1, &LibraryEditing::Edit1Click}};
    // Each item's triggered signal is bound to its member handler from the table.
    for (const auto &[item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);

    // Mail and printing are subsystems of their own: their items stay disabled until the
    // subsystem has set its seam.
    MasterSeams &seams = m_master.seams();
    // The seams are checked on each change, so these items may become enabled once the subsystem
    // has set its seam.
    keepDisabledWhileMissing({m.Titlesselected1, m.Albumselected1, m.Allalbums2, m.Titlesselected4,
                              m.Category2, m.Allcategories1, m.Mail3},
                             [&seams] { return bool(seams.mailTitle); });
    keepDisabledWhileMissing({m.Albumselected5, m.Titlesselected11, m.Allcategories5,
                              m.Categoryselected1, m.Titlesselected12, m.Print3},
                             [&seams] { return bool(seams.printTitles); });
}

void LibraryEditing::keepDisabledWhileMissing(const QList<QAction *> &items,
                                              std::function<bool()> built)
{
    for (QAction *item : items) {
        // The guard undoes any enabling while the seam is unset. Its own setEnabled emits changed
        // again, but the item is then disabled, so the guard stops there.
        const auto guard = [item, built] {
            if (item->isEnabled() && !built())
                item->setEnabled(false);
        };
        connect(item, &QAction::changed, this, guard);
        // The guard runs once now, so items that start out enabled are corrected without waiting
        // for a change.
        guard();
    }
}

void LibraryEditing::connectCategoryView(TMyStringGridView *view)
{
    connect(view, &TMyStringGridView::gridStartDrag, this,
            [this, view] { AllCatTVStartDrag(view); });
    connect(view, &TMyStringGridView::gridDragOver, this,
            [this](QDragMoveEvent *event, int) { categoryGridDragOver(event); });
    // The row under the drop is ignored on the category side, since only file imports are taken
    // there.
    connect(view, &TMyStringGridView::gridDragDrop, this,
            [this](QDropEvent *event, int) { categoryGridDragDrop(event); });
}

void LibraryEditing::connectAlbumView(TMyStringGridView *view)
{
    connect(view, &TMyStringGridView::gridStartDrag, this,
            [this, view] { albumGridStartDrag(view); });
    connect(view, &TMyStringGridView::gridDragOver, this,
            [this](QDragMoveEvent *event, int) { albumGridDragOver(event); });
    // Album grids pass the view and row on, because the drop position decides where the titles go.
    connect(view, &TMyStringGridView::gridDragDrop, this,
            [this, view](QDropEvent *event, int row) { albumGridDragDrop(view, event, row); });
}

// --- drag starts ---

void LibraryEditing::AllCatTVStartDrag(TMyStringGridView *view)
{
    // The two side flags are always set as a pair, one true and one false, so the drop handlers
    // see exactly one source side.
    m_window.fromCategories = true;
    m_window.fromAlbums = false;
    QStringList keys;
    // A view without a grid yields an empty work list, which makes every later drop a no-op.
    if (view->grid())
        view->grid()->SelectedKeys(keys);
    m_window.setWorkList(keys);
}

void LibraryEditing::albumGridStartDrag(TMyStringGridView *view)
{
    m_window.fromAlbums = true;
    m_window.fromCategories = false;
    QStringList keys;
    if (view->grid())
        view->grid()->SelectedKeys(keys);
    m_window.setWorkList(keys);
}

void LibraryEditing::CategoriesStartDrag()
{
    m_window.fromCategories = true;
    m_window.fromAlbums = false;
    QStringList keys;
    // A tab drag carries all titles of the active category view, not only the marked ones.
    if (TMyStringGridView *view = m_window.tabs().activeCategoryView(); view && view->grid())
        view->grid()->AllKeys(keys);
    m_window.setWorkList(keys);
}

void LibraryEditing::AlbumsStartDrag()
{
    m_window.fromAlbums = true;
    m_window.fromCategories = false;
    QStringList keys;
    const int index = m_library.albums().activeAlbum();
    // With no active album (index below 0), the work list is left empty.
    if (index >= 0)
        m_library.albums().at(index).grid->AllKeys(keys);
    m_window.setWorkList(keys);
}

void LibraryEditing::AllAlbLVStartDrag()
{
    m_window.fromAlbums = true;
    m_window.fromCategories = false;
    const TExtListView &list = *m_window.tabs().AllAlbLV;
    QStringList keys;
    // The lists of all selected albums are concatenated without removing duplicates, so a title in
    // two selected albums appears twice; a tag with no matching grid is skipped.
    for (int row : list.selectedRows()) {
        if (TMyStringGrid *grid = m_library.albums().gridOfKey(list.tagAt(row))) {
            QStringList members;
            grid->AllKeys(members);
            keys += members;
        }
    }
    m_window.setWorkList(keys);
}

void LibraryEditing::startTabDrag(QTabBar *bar, LibraryDragKind kind, int key, int keyCount)
{
    auto *drag = new QDrag(bar);
    drag->setMimeData(librarydrag::tabMime(kind, key));
    // A count of 0 or 1 gets the one-title cursor, and 2 or more the many-titles cursor.
    const QPixmap cursor =
        dragcursors::pixmap(keyCount < 2 ? DragCursor::OneTitle : DragCursor::ManyTitles);
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        drag->setDragCursor(cursor, action);
    // exec blocks until the drag ends; Move is the default when the target does not choose
    // otherwise.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool LibraryEditing::eventFilter(QObject *watched, QEvent *event)
{
    auto *bar = qobject_cast<QTabBar *>(watched);
    // The filter is installed only on the two page controls' tab bars; anything else passes
    // untouched.
    if (!bar)
        return false;
    const bool albums = bar == m_window.tabs().Albums->tabBar();
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a press on a tab may become a drag.
        m_pressBar =
            mouse->button() == Qt::LeftButton && bar->tabAt(mouse->position().toPoint()) >= 0
                ? bar
                : nullptr;
        m_pressPos = mouse->position().toPoint();
        if (albums && m_pressBar) {
            // The tab under the mouse becomes current first; its change runs before the drag.
            bar->removeEventFilter(this);
            QApplication::sendEvent(bar, event);
            bar->installEventFilter(this);
            // AlbumsChange runs on the newly current tab before any drag can start, so
            // AlbumsStartDrag reads the album the user pressed.
            m_window.AlbumsChange();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove && m_pressBar == bar) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The drag starts only while the left button is still held and the mouse has moved at
        // least the platform's drag distance in Manhattan length.
        if (!(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressPos).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        // The pending press is cleared so that one press starts at most one drag.
        m_pressBar = nullptr;
        if (albums) {
            const int key = m_window.tabs().shownAlbumKey();
            // A key of 0, the summary tab, starts no album drag; category drags do start with key
            // 0, and the drop handlers refuse that key.
            if (key == 0)
                return false;
            AlbumsStartDrag();
            startTabDrag(bar, LibraryDragKind::AlbumTab, key, int(m_window.workList().size()));
        } else {
            CategoriesStartDrag();
            startTabDrag(bar, LibraryDragKind::CategoryTab, m_window.tabs().activeCategoryKey(),
                         int(m_window.workList().size()));
        }
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressBar = nullptr;
    }
    return false;
}

// --- drops ---

void LibraryEditing::EditCatDragDrop(const LibraryDrag &drag)
{
    if (m_window.fromCategories) {
        // On the category side, a title drag edits the work list and a category tab drag renames
        // the category, unless it is the summary key 0. Album tabs and the album list do nothing
        // here.
        if (drag.kind == LibraryDragKind::Titles)
            editTitles(m_window.workList());
        else if (drag.kind == LibraryDragKind::CategoryTab && drag.tabKey != 0)
            renameCategory(drag.tabKey);
    } else if (m_window.fromAlbums) {
        // On the album side, an album tab drag renames that album; title and album-list drags edit
        // the work list. With neither flag set, nothing happens.
        if (drag.kind == LibraryDragKind::AlbumTab)
            renameAlbum(drag.tabKey);
        else
            editTitles(m_window.workList());
    }
}

void LibraryEditing::TrashCatDragDrop(const LibraryDrag &drag)
{
    if (m_window.fromCategories) {
        // On the category side, titles are deleted from the database with a named confirmation,
        // and a non-summary category tab deletes its category.
        if (drag.kind == LibraryDragKind::Titles)
            deleteTitles(m_window.workList(), Confirm::Confirmation);
        else if (drag.kind == LibraryDragKind::CategoryTab && drag.tabKey != 0)
            deleteCategory(drag.tabKey);
    } else if (m_window.fromAlbums) {
        // On the album side, any drag other than an album tab removes rows from the shown album,
        // taken from its marks rather than from the work list.
        if (drag.kind == LibraryDragKind::AlbumTab)
            deleteAlbum(drag.tabKey);
        else
            removeFromAlbum(rowsToRemove());
    }
}

namespace {

void acceptFiles(QDropEvent *event)
{
    // A file drop is offered as a copy, whatever action the source proposed.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

QStringList LibraryEditing::droppedFiles(const QMimeData *mime) const
{
    const MasterSeams &seams = m_master.seams();
    // Both seams must be set. Without either one, no drop is read as files, so file drags are
    // refused everywhere.
    return seams.droppedFiles && seams.importDroppedFiles ? seams.droppedFiles(mime)
                                                          : QStringList();
}

void LibraryEditing::importDroppedFiles(const QStringList &paths,
                                        std::optional<std::pair<AlbumDropTarget, QPoint>> album)
{
    // The file manager waits for the drop to finish; the import runs once it has.
    QMetaObject::invokeMethod(
        this,
        [this, paths, album] {
            // The seam is checked again when the call runs, since it is read only then.
            if (!m_master.seams().importDroppedFiles)
                return;
            const QStringList keys = m_master.seams().importDroppedFiles(paths);
            // The imported titles go to the album only when a target was given and the import
            // returned keys. Otherwise the last side is refreshed to show what was imported.
            if (album && !keys.isEmpty())
                addToAlbum(album->first, album->second, keys);
            else
                m_window.runLastSideChange();
        },
        Qt::QueuedConnection);
}

void LibraryEditing::addToAlbum(AlbumDropTarget target, QPoint at, const QStringList &keys)
{
    {
        BusyFrame busy(m_master);
        // Any error is shown only when the editor supplies error text, so a failure with empty
        // text passes quietly.
        if (!m_editor.addTitlesToAlbum(target, at.x(), at.y(), keys) &&
            !m_editor.errorText().isEmpty())
            m_master.showMessage(m_editor.errorText(), TMessageDialog::Type::Error,
                                 TMessageDialog::Ok);
    }
    // The refresh runs after the frame has ended, with the main window's controls enabled again.
    m_window.AlbumsChange();
}

void LibraryEditing::AllAlbLVDragOver(QDragMoveEvent *event, QPoint listPos)
{
    // Files are accepted anywhere on the list, but a title drag only over an album row; tab and
    // album-list drags are never accepted.
    if (!droppedFiles(event->mimeData()).isEmpty())
        acceptFiles(event);
    else if (librarydrag::of(event->mimeData()).kind == LibraryDragKind::Titles &&
             m_window.tabs().AllAlbLV->rowAt(listPos) >= 0)
        event->acceptProposedAction();
}

void LibraryEditing::AllAlbLVDragDrop(QDropEvent *event, QPoint listPos)
{
    // A drop beside the rows passes no album: files are then imported without an album, and titles
    // are ignored.
    const bool onAlbum = m_window.tabs().AllAlbLV->rowAt(listPos) >= 0;
    dropOnAlbum(event, onAlbum ? std::optional(std::pair(AlbumDropTarget::AlbumList, listPos))
                               : std::nullopt);
}

void LibraryEditing::dropOnAlbum(QDropEvent *event,
                                 std::optional<std::pair<AlbumDropTarget, QPoint>> album)
{
    // Files take priority over a title drag carried in the same MIME data.
    if (const QStringList paths = droppedFiles(event->mimeData()); !paths.isEmpty()) {
        acceptFiles(event);
        importDroppedFiles(paths, album);
        return;
    }
    if (!album || librarydrag::of(event->mimeData()).kind != LibraryDragKind::Titles)
        return;
    event->acceptProposedAction();
    // The keys are copied now, so the queued add uses the work list as it was at the drop even if
    // a later drag changes it.
    const QStringList keys = m_window.workList();
    QMetaObject::invokeMethod(
        this, [this, keys, album] { addToAlbum(album->first, album->second, keys); },
        Qt::QueuedConnection);
}

void LibraryEditing::categoryGridDragOver(QDragMoveEvent *event)
{
    // Category grids accept only files; title drags are left unaccepted.
    if (!droppedFiles(event->mimeData()).isEmpty())
        acceptFiles(event);
}

void LibraryEditing::categoryGridDragDrop(QDropEvent *event)
{
    if (const QStringList paths = droppedFiles(event->mimeData()); !paths.isEmpty()) {
        acceptFiles(event);
        importDroppedFiles(paths, std::nullopt);
    }
}

void LibraryEditing::albumGridDragOver(QDragMoveEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        acceptFiles(event);
    else if (librarydrag::of(event->mimeData()).kind == LibraryDragKind::Titles)
        event->acceptProposedAction();
}

void LibraryEditing::albumGridDragDrop(TMyStringGridView *view, QDropEvent *event, int row)
{
    // The album takes the titles before the row under the cursor (the first without one).
    const QPoint at =
        row > 0 ? view->visualRect(view->model()->index(row - 1, 0)).center() : QPoint(-1, -1);
    dropOnAlbum(event, std::pair(AlbumDropTarget::AlbumGrid, at));
}

// --- menu commands ---

void LibraryEditing::Delete1Click()
{
    // The work list is collected before either branch, so the selection is current when the
    // command reads it.
    m_window.collectWorkList();
    // With an album page active, the marked rows leave that album only; otherwise the category
    // selection is deleted from the database with a confirmation.
    if (m_window.albumsActive())
        removeFromAlbum(rowsToRemove());
    else
        deleteTitles(m_window.categorySelection(), Confirm::Confirmation);
}

void LibraryEditing::Delete4Click()
{
    // The Delete key's item shares the pop-up command, including its confirmations.
    Delete1Click();
}

void LibraryEditing::Titlesselected6Click()
{
    m_window.collectWorkList();
    // The Warning style asks with Ok and Abort and reports nothing afterwards; see deleteTitles.
    deleteTitles(m_window.categorySelection(), Confirm::Warning);
}

void LibraryEditing::Activecategory1Click()
{
    // Key 0, the summary page, is refused inside deleteCategory with a message.
    deleteCategory(m_window.tabs().activeCategoryKey());
}

void LibraryEditing::Createnew2Click()
{
    const QString name = askName(QStringLiteral("Enter new category name"), QString(),
                                 QStringLiteral("Type in new category name"));
    // An empty name is taken as a cancelled dialog.
    if (name.isEmpty())
        return;
    {
        BusyFrame busy(m_master);
        m_editor.createCategory(name);
    }
    m_window.CategoriesChange();
    m_master.showMessage(QStringLiteral("Please note this category will be purged after this "
                                        "session\r\n") +
                             QStringLiteral("            unless you add titles to it!"),
                         TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void LibraryEditing::Renameexisting1Click()
{
    renameCategory(m_window.tabs().activeCategoryKey());
}

void LibraryEditing::NewAlb2Click()
{
    const QString name = askName(QStringLiteral("Enter new album name"), QString(),
                                 QStringLiteral("Type in new album name"));
    if (name.isEmpty())
        return;
    {
        BusyFrame busy(m_master);
        m_editor.createAlbum(name);
    }
    m_window.AlbumsChange();
}

void LibraryEditing::Rename1Click()
{
    const int index = m_library.albums().activeAlbum();
    if (index >= 0)
        renameAlbum(m_library.albums().at(index).rec.key);
}

void LibraryEditing::Titlesselected3Click()
{
    removeFromAlbum(rowsToRemove());
}

void LibraryEditing::Albumselected3Click()
{
    const int index = m_library.albums().activeAlbum();
    if (index >= 0)
        deleteAlbum(m_library.albums().at(index).rec.key);
}

void LibraryEditing::Allalbums4Click()
{
    const int count = m_library.albums().count();
    if (count == 0)
        return;
    const QString n = QString::number(count);
    // Two confirmations are needed: Yes first, then Ok. Any other answer to either one stops the
    // command.
    if (m_master.showMessage(QStringLiteral("Are you sure you want to delete all ") + n +
                                 QStringLiteral(" albums?"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Yes | TMessageDialog::Cancel) != TMessageDialog::Yes)
        return;
    if (m_master.showMessage(QStringLiteral("Deletion of all ") + n +
                                 QStringLiteral(" albums will proceed!"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Ok | TMessageDialog::Abort) != TMessageDialog::Ok)
        return;
    bool saved = false;
    {
        BusyFrame busy(m_master);
        // The editor's result decides the error message, which appears after the album side is
        // refreshed.
        saved = m_editor.deleteAllAlbums();
    }
    m_window.AlbumsChange();
    if (!saved)
        m_master.showMessage(m_editor.errorText(), TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::Edit1Click()
{
    // collectWorkList returns the keys it collects, so editing always uses a fresh selection.
    editTitles(m_window.collectWorkList());
}

// --- the commands ---

QString LibraryEditing::askName(const QString &caption, const QString &text, const QString &prompt)
{
    // The name is cleared first, so unless the renamer sets it again the result is empty, which
    // every caller treats as a cancel.
    m_renamer->EnteredName.clear();
    const QPoint centre = m_master.frameGeometry().center();
    // The dialog is placed at the centre of the main window's frame.
    m_renamer->place(centre.x(), centre.y());
    m_renamer->setUpAndShow(caption, text, prompt);
    return m_renamer->EnteredName;
}

QList<int> LibraryEditing::rowsToRemove() const
{
    // A shown album view gives its marked rows. Without one, the whole active album is taken,
    // which happens when the drag came from the album list.
    if (TMyStringGridView *view = m_window.tabs().shownAlbumView(); view && view->grid())
        return markedRows(*view->grid());
    // Dragged from the album list: the whole active album.
    TAlbList &albums = m_library.albums();
    const int index = albums.activeAlbum();
    return index < 0 ? QList<int>() : titledRows(*albums.at(index).grid);
}

void LibraryEditing::reportFailure(const QString &what, const EditOutcome &outcome)
{
    // A complete outcome shows nothing; otherwise %1 becomes the count done and %2 the count
    // wanted, e.g. "Only 3 of 5 …" followed by the editor's error.
    if (outcome.complete())
        return;
    m_master.showMessage(what.arg(outcome.done).arg(outcome.wanted) + QStringLiteral("\r\n") +
                             outcome.error,
                         TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::deleteTitles(const QStringList &keys, Confirm confirm)
{
    if (keys.isEmpty())
        return;
    const QString count = QString::number(keys.size());
    const QString several = QStringLiteral("Permanently delete these ") + count +
                            QStringLiteral(" titles fom the database and all albums?");
    if (confirm == Confirm::Warning) {
        if (m_master.showMessage(several, TMessageDialog::Type::Warning,
                                 TMessageDialog::Ok | TMessageDialog::Abort) != TMessageDialog::Ok)
            return;
    } else {
        QString text = several;
        TitleRec rec;
        // A named question is used only for a single key whose record loads; a key that fails to
        // load falls back to the counted text.
        if (keys.size() == 1 &&
            m_library.DMM2().store().getRecord(keys.first().trimmed().toInt(), rec))
            text = QStringLiteral("Permanently delete ") + quoted(rec.title.trimmed()) +
                   QStringLiteral(" from the database and all albums?");
        if (m_master.showMessage(text, TMessageDialog::Type::Confirmation,
                                 TMessageDialog::Ok | TMessageDialog::Cancel) != TMessageDialog::Ok)
            return;
    }
    EditOutcome outcome;
    {
        BusyFrame busy(m_master);
        outcome = m_editor.deleteTitles(keys);
        // The program seam runs inside the frame, so the program is updated before the controls
        // are enabled again.
        if (m_master.seams().programChanged)
            m_master.seams().programChanged();
    }
    // runLastSideChange refreshes whichever side was changed last, since the deleted titles may
    // show on either side.
    m_window.runLastSideChange();
    // The menu's "Titles selected" ends quietly; the other ways tell what was done.
    if (confirm == Confirm::Confirmation)
        reportFailure(QStringLiteral("Only %1 of %2 titles were deleted; the others are still "
                                     "in the library and their albums."),
                      outcome);
}

void LibraryEditing::deleteCategory(int key)
{
    // Key 0 is the ALL CATEGORIES page, which cannot be deleted.
    if (key == 0) {
        m_master.showMessage(QStringLiteral("\"ALL CATEGORIES\" is not a delete-able single "
                                            "category!"),
                             TMessageDialog::Type::Information, TMessageDialog::Ok);
        return;
    }
    const QString name = m_library.categories().nameOfKey(key);
    if (m_master.showMessage(QStringLiteral("Permanently delete all ") + quoted(name) +
                                 QStringLiteral(" titles from the database?"),
                             TMessageDialog::Type::Confirmation,
                             TMessageDialog::Ok | TMessageDialog::Cancel) != TMessageDialog::Ok)
        return;
    // The beep marks the second, final warning; both dialogs must be answered Ok before anything
    // is deleted.
    QApplication::beep();
    if (m_master.showMessage(QStringLiteral("All ") + quoted(name.toUpper()) +
                                 QStringLiteral(" titles will be deleted!"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Ok | TMessageDialog::Cancel) != TMessageDialog::Ok)
        return;
    bool deleted = false;
    {
        BusyFrame busy(m_master);
        // The editor's result is kept until after the refresh, so the error is shown over the
        // updated tabs.
        deleted = m_editor.deleteCategory(key);
        if (m_master.seams().programChanged)
            m_master.seams().programChanged();
    }
    m_window.CategoriesChange();
    if (!deleted)
        m_master.showMessage(m_editor.errorText(), TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::renameCategory(int key)
{
    // Key 0 is the ALL CATEGORIES page, which cannot be renamed.
    if (key == 0) {
        m_master.showMessage(QStringLiteral("\"ALL CATEGORIES\" is not a renameable single "
                                            "category"),
                             TMessageDialog::Type::Information, TMessageDialog::Ok);
        return;
    }
    LibraryTabs &t = m_window.tabs();
    // The dialog is filled in with the category's current tab text, trimmed.
    const QString current = t.Categories->tabText(t.categoryPageIndex(key)).trimmed();
    const QString name = askName(QStringLiteral("Enter new category name"), current,
                                 QStringLiteral("Type in new category name"));
    if (name.isEmpty())
        return;
    {
        BusyFrame busy(m_master);
        m_editor.renameCategory(key, name);
    }
    m_window.CategoriesChange();
}

void LibraryEditing::deleteAlbum(int key)
{
    TAlbList &albums = m_library.albums();
    const int index = albums.indexOfKey(key);
    // A key not in the album list is ignored without a message.
    if (index < 0)
        return;
    if (m_master.showMessage(QStringLiteral("Permanently delete album ") +
                                 quoted(albums.at(index).rec.name.trimmed()) + QStringLiteral(" ?"),
                             TMessageDialog::Type::Confirmation,
                             TMessageDialog::Ok | TMessageDialog::Cancel) != TMessageDialog::Ok)
        return;
    bool saved = false;
    {
        BusyFrame busy(m_master);
        saved = m_editor.deleteAlbum(key);
    }
    m_window.AlbumsChange();
    if (!saved)
        m_master.showMessage(QStringLiteral("DeleteCurrentAlbum calling AlbumsChange: ") +
                                 m_editor.errorText(),
                             TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::renameAlbum(int key)
{
    LibraryTabs &t = m_window.tabs();
    const int page = t.albumPageIndex(key);
    // Page indexes below 1 are refused, so nothing is renamed without a real album page.
    if (page < 1)
        return;
    const QString name =
        askName(QStringLiteral("Enter new album name"), t.Albums->tabText(page).trimmed(),
                QStringLiteral("Type in new album name"));
    if (name.isEmpty())
        return;
    bool saved = false;
    {
        BusyFrame busy(m_master);
        saved = m_editor.renameAlbum(key, name);
    }
    m_window.AlbumsChange();
    if (!saved)
        m_master.showMessage(m_editor.errorText(), TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::removeFromAlbum(const QList<int> &rows)
{
    // No rows means no question and no change.
    if (rows.isEmpty())
        return;
    const QString album = quoted(m_library.albums().activeAlbumName());
    // One row names "this title"; more give the count, e.g. "Delete these 4 titles from album …".
    const QString text =
        rows.size() == 1
            ? QStringLiteral("Delete this title from album ") + album + QStringLiteral(" ?")
            : QStringLiteral("Delete these ") + QString::number(rows.size()) +
                  QStringLiteral(" titles from album ") + album + QStringLiteral(" ?");
    // Only a Cancel answer stops the removal.
    if (m_master.showMessage(text, TMessageDialog::Type::Information,
                             TMessageDialog::Ok | TMessageDialog::Cancel) == TMessageDialog::Cancel)
        return;
    bool saved = false;
    {
        BusyFrame busy(m_master);
        saved = m_editor.removeRowsFromActiveAlbum(rows);
    }
    m_window.AlbumsChange();
    if (!saved)
        m_master.showMessage(m_editor.errorText(), TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void LibraryEditing::editTitles(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    const CommonFields common = m_editor.commonFields(keys);
    // A count of 0 from the editor means none of the keys could be read, and the dialog is not
    // shown.
    if (common.count == 0)
        return;
    // One key opens the adder with the title's own fields; several open it with their count and
    // the fields they share.
    const int result = keys.size() == 1
                           ? m_adder->setUpOne(common.title, common.firstName, common.categoryName,
                                               common.lastName)
                           : m_adder->setUpSeveral(int(keys.size()), common.firstName,
                                                   common.categoryName, common.lastName);
    if (result != QDialog::Accepted)
        return;
    const AdderChoice &choice = m_adder->choice();
    // Only the title, category and performer chosen in the dialog are passed to the editor.
    TitleChange change;
    change.title = choice.title;
    change.categoryKey = choice.categoryId;
    change.performerKey = choice.artistId;
    EditOutcome outcome;
    {
        BusyFrame busy(m_master);
        outcome = m_editor.changeTitles(keys, change);
        MasterSeams &seams = m_master.seams();
        // The title seam is told about each key, parsed as an integer after trimming, even if the
        // outcome reports that not all changed.
        if (seams.titleChanged)
            for (const QString &key : keys)
                seams.titleChanged(key.trimmed().toInt());
        if (seams.programChanged)
            seams.programChanged();
    }
    m_window.runLastSideChange();
    // Partial success is reported with the counts from the outcome, after the refresh.
    reportFailure(QStringLiteral("Only %1 of %2 titles were changed; the others are as they "
                                 "were."),
                  outcome);
}
