#pragma once

#include "LibraryDrag.h"
#include "lists/LibraryEditor.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CommandRow;
class LibraryWindow;
class MasterLibrary;
class QAction;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QTabBar;
class TMasterFrm;
class TMyStringGridView;
class TRenamer;
class TTuneAdder;

// The editing commands of the library window: the command row's New, Edit and Delete buttons
// with the drags that reach them, the album list as a drop target, the menu and pop-up items
// that create, rename and delete categories, albums and titles, and editing title information.
// Each command asks its questions, then changes the library through TLibraryEditor inside a
// busy frame (hourglass, commands disabled), then runs the tab change of its side. The main
// window, the library and the library window must outlive it.
class LibraryEditing : public QObject
{
    Q_OBJECT

public:
    LibraryEditing(TMasterFrm &master, MasterLibrary &library, LibraryWindow &window);
    ~LibraryEditing() override;

    CommandRow &commandRow() { return *m_row; }
    TTuneAdder &adder() { return *m_adder; }
    TRenamer &renamer() { return *m_renamer; }
    TLibraryEditor &editor() { return m_editor; }

    // Menu and pop-up commands.
    void Delete1Click();
    void Delete4Click();
    void Titlesselected6Click();
    void Activecategory1Click();
    void Createnew2Click();
    void Renameexisting1Click();
    void NewAlb2Click();
    void Rename1Click();
    void Titlesselected3Click();
    void Albumselected3Click();
    void Allalbums4Click();
    void Edit1Click();

    // Drops.
    void EditCatDragDrop(const LibraryDrag &drag);
    void TrashCatDragDrop(const LibraryDrag &drag);
    void AllAlbLVDragOver(QDragMoveEvent *event, QPoint listPos);
    void AllAlbLVDragDrop(QDropEvent *event, QPoint listPos);
    // Drags from elsewhere over a title grid: files on any grid, titles from another grid on
    // an album's grid. `row` is the data row under the cursor, -1 when none.
    void categoryGridDragOver(QDragMoveEvent *event);
    void categoryGridDragDrop(QDropEvent *event);
    void albumGridDragOver(QDragMoveEvent *event);
    void albumGridDragDrop(TMyStringGridView *view, QDropEvent *event, int row);

    // Drag starts: each fills the work list and sets the side flags.
    void AllCatTVStartDrag(TMyStringGridView *view);
    void albumGridStartDrag(TMyStringGridView *view);
    void CategoriesStartDrag();
    void AlbumsStartDrag();
    void AllAlbLVStartDrag();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Confirm { Confirmation, Warning };
    class BusyFrame;

    void deleteTitles(const QStringList &keys, Confirm confirm);
    void deleteCategory(int key);
    void renameCategory(int key);
    void deleteAlbum(int key);
    void renameAlbum(int key);
    void removeFromAlbum(const QList<int> &rows);
    void editTitles(const QStringList &keys);
    QString askName(const QString &caption, const QString &text, const QString &prompt);
    QList<int> rowsToRemove() const;
    void reportFailure(const QString &what, const EditOutcome &outcome);
    // Adds the titles to the album at the point (list or grid coordinates), once the drag has
    // ended.
    void addToAlbum(AlbumDropTarget target, QPoint at, const QStringList &keys);
    // Files a drag carries that the window can import now.
    QStringList droppedFiles(const QMimeData *mime) const;
    // Once the drag has ended, imports the files into the active category; with an album
    // target the new titles then join the album at the point.
    void importDroppedFiles(const QStringList &paths,
                            std::optional<std::pair<AlbumDropTarget, QPoint>> album);
    // A drop on an album: files are imported (and join the album when there is one), titles
    // join it.
    void dropOnAlbum(QDropEvent *event, std::optional<std::pair<AlbumDropTarget, QPoint>> album);
    void startTabDrag(QTabBar *bar, LibraryDragKind kind, int key, int keyCount);
    void connectCategoryView(TMyStringGridView *view);
    void connectAlbumView(TMyStringGridView *view);
    void connectMenus();
    void keepDisabledWhileMissing(const QList<QAction *> &items, std::function<bool()> built);

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    LibraryWindow &m_window;
    TLibraryEditor m_editor;
    std::unique_ptr<TTuneAdder> m_adder;
    std::unique_ptr<TRenamer> m_renamer;
    CommandRow *m_row = nullptr;
    // A press on a tab bar that may become the drag of its tab.
    QTabBar *m_pressBar = nullptr;
    QPoint m_pressPos;
};
