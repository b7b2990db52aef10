/*
 * Reads and writes the MIME data of drags inside the library window, and turns command buttons
 * into drop targets for them. librarydrag::of classifies a drag by the formats it carries: a tab
 * drag holds its side and key as text, a title drag needs both grid formats, and an album-list
 * drag needs its item tags; anything else is None. TitleDropTarget filters its button's drag
 * events, accepts only the configured kinds, and posts the handler call to the event loop so that
 * it runs after the drop has returned.
 */
#include "LibraryDrag.h"

#include "ui/ExtListView.h"
#include "ui/MyStringGridView.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QMimeData>
#include <QWhatsThis>

namespace librarydrag {

LibraryDrag of(const QMimeData *mime)
{
    LibraryDrag drag;
    // A null MIME object gives kind None.
    if (!mime)
        return drag;
    // The formats are tested in this order, so a drag that carries the tab format is read as a tab
    // whatever else it holds.
    if (mime->hasFormat(QString::fromLatin1(kTabMime))) {
        // The payload is "<side> <key>", as tabMime writes it; "albums 12" gives AlbumTab with key
        // 12. A payload without exactly two parts or with an unknown side leaves kind None, and a
        // key that does not parse becomes 0.
        const QList<QByteArray> parts = mime->data(QString::fromLatin1(kTabMime)).split(' ');
        if (parts.size() == 2 && (parts[0] == "categories" || parts[0] == "albums")) {
            drag.kind =
                parts[0] == "categories" ? LibraryDragKind::CategoryTab : LibraryDragKind::AlbumTab;
            drag.tabKey = parts[1].toInt();
        }
    } else if (mime->hasFormat(QString::fromLatin1(TMyStringGridView::kTitleKeysMime)) &&
               mime->hasFormat(QString::fromLatin1(TMyStringGridView::kSourceGridMime))) {
        drag.kind = LibraryDragKind::Titles;
    } else if (mime->hasFormat(QString::fromLatin1(TExtListView::kItemTagsMime))) {
        drag.kind = LibraryDragKind::AlbumList;
    }
    return drag;
}

QMimeData *tabMime(LibraryDragKind kind, int key)
{
    // The caller owns the returned object until it hands it on, for example to QDrag::setMimeData.
    auto *mime = new QMimeData;
    // Any kind other than CategoryTab is written as the albums side.
    const QByteArray side = kind == LibraryDragKind::CategoryTab ? "categories" : "albums";
    mime->setData(QString::fromLatin1(kTabMime), side + ' ' + QByteArray::number(key));
    return mime;
}

} // namespace librarydrag

// The button is the QObject parent, so the filter is deleted along with its button.
TitleDropTarget::TitleDropTarget(QAbstractButton *button, QList<LibraryDragKind> accepted,
                                 Handler onDrop, ClickHelp help)
    : QObject(button), m_button(button), m_accepted(std::move(accepted)),
      m_onDrop(std::move(onDrop))
{
    button->setAcceptDrops(true);
    button->installEventFilter(this);
    // With Leave, clicks are not connected, so the button's own click command runs alone.
    if (help == ClickHelp::Show)
        connect(button, &QAbstractButton::clicked, this, &TitleDropTarget::showHelp);
}

QList<LibraryDragKind> TitleDropTarget::allKinds()
{
    // Every kind except None.
    return {LibraryDragKind::Titles, LibraryDragKind::CategoryTab, LibraryDragKind::AlbumTab,
            LibraryDragKind::AlbumList};
}

void TitleDropTarget::showHelp()
{
    QWhatsThis::showText(m_button->mapToGlobal(m_button->rect().center()), m_button->whatsThis(),
                         m_button);
}

bool TitleDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drags of other kinds are left to the button's other handlers.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // QDragEnterEvent derives from QDragMoveEvent, so both event types share this cast. A
        // refused kind returns false, so the event goes on to the button.
        if (!m_accepted.contains(librarydrag::of(drag->mimeData()).kind))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const LibraryDrag drag = librarydrag::of(drop->mimeData());
        if (!m_accepted.contains(drag.kind))
            return false;
        drop->acceptProposedAction();
        // The command asks questions in dialogs of its own: it runs once the drag has ended.
        if (m_onDrop)
            QMetaObject::invokeMethod(
                this, [this, drag] { m_onDrop(drag); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
