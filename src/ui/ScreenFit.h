#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Keeps top-level windows wholly on one screen: the screen that holds the main window, in its
// available geometry (without panels and docks). A window is placed by its frame's top-left
// corner and its client size, as QWidget::pos() and size() have them; the window manager's
// frame (title bar and borders) comes around the client and must fit too. Logical pixels
// throughout, so the fit holds at any scale factor.
namespace screenfit {

// The screen that holds the centre of `anchor`'s frame; the anchor's own screen when the centre
// is on none, the primary screen without an anchor.
QScreen *screenOf(const QWidget *anchor);
QRect availableArea(const QWidget *anchor);

// `frame` shrunk to the size of `area` where it is larger, then moved inside it.
QRect fitInto(const QRect &frame, const QRect &area);

// The frame the window manager puts around `window`: measured once the window has been framed,
// else the anchor's (one window manager frames both alike), else an estimate on the large side.
QMargins frameMargins(const QWidget *window, const QWidget *anchor);

// Moves `window`'s frame to `framePos` and gives it the client size `clientSize`, both fitted so
// that the frame lies on the anchor's screen, or without an anchor on the screen that holds the
// wanted frame's centre (a window never gets smaller than its minimum size, though). As the frame
// is only known once the window manager has framed the window, a window that shows is checked again
// then.
void place(QWidget *window, QPoint framePos, QSize clientSize, const QWidget *anchor);
// Centres `window`, at its present size, over `anchor`'s frame, on the anchor's screen.
void centreOver(QWidget *window, const QWidget *anchor);

} // namespace screenfit
