#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QAbstractButton;
class QMimeData;

// What a drag inside the library window carries. The drag itself names only its source; the
// title keys it acts on are the library window's work list and side flags, filled when the
// drag started.
enum class LibraryDragKind {
    None,
    Titles,      // marked rows of a title grid (category side or an album)
    CategoryTab, // a tab of the category page control
    AlbumTab,    // a tab of the album page control
    AlbumList,   // selected albums of the album list
};

struct LibraryDrag
{
    LibraryDragKind kind = LibraryDragKind::None;
    // The dragged tab's category or album key; 0 for a summary tab.
    int tabKey = 0;
};

namespace librarydrag {

inline constexpr const char *kTabMime = "application/x-tunevarium-tab";

LibraryDrag of(const QMimeData *mime);
// What the drag of a tab carries; the kind is CategoryTab or AlbumTab.
QMimeData *tabMime(LibraryDragKind kind, int key);

} // namespace librarydrag

// Makes a command button a drop target for library drags: a drag of an accepted kind may be
// dropped on it and calls `onDrop` once the drag has ended; a click without a drop shows the
// button's help topic and does nothing else. Drags of other kinds go on to the button's other
// handlers; a disabled button takes no drops. Owned by the button.
class TitleDropTarget : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const LibraryDrag &drag)>;
    // Whether a click shows the help topic (Leave: the button's click does something else).
    enum class ClickHelp { Show, Leave };

    TitleDropTarget(QAbstractButton *button, QList<LibraryDragKind> accepted, Handler onDrop,
                    ClickHelp help = ClickHelp::Show);

    // The kinds a command button usually takes: titles, tabs and the album list.
    static QList<LibraryDragKind> allKinds();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHelp();

    QAbstractButton *m_button;
    QList<LibraryDragKind> m_accepted;
    Handler m_onDrop;
};
