#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace screenfit {

namespace {

// A title bar and thin borders, somewhat larger than most window managers draw them: a guess
// that is too large only costs a few pixels of a window that would not have fitted anyway.
const QMargins kEstimatedFrame(6, 36, 6, 6);
// How long after a window shows its frame is looked at again: the window manager frames it
// after the map, which follows the show event.
constexpr int kFramedAfterMs = 250;

QMargins measured(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return {};
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

QSize frameExtra(const QMargins &m)
{
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// Looks at a window once more after it has shown and been framed, and moves it back onto the
// screen when the real frame turned out larger than the estimate.
class FramedCheck : public QObject
{
public:
    FramedCheck(QWidget *window, const QWidget *anchor)
        : QObject(window), m_window(window), m_anchor(anchor)
    {
        setObjectName(QStringLiteral("screenfit::FramedCheck"));
        window->installEventFilter(this);
    }
    void setAnchor(const QWidget *anchor) { m_anchor = anchor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            QTimer::singleShot(kFramedAfterMs, this, [this] { check(); });
        return false;
    }

private:
    void check()
    {
        QWidget *w = m_window;
        if (!w || !w->isVisible() || w->isMaximized() || w->isFullScreen() || w->isMinimized())
            return;
        const QRect frame = w->frameGeometry();
        if (availableArea(m_anchor ? m_anchor.data() : w).contains(frame))
            return;
        place(w, w->pos(), w->size(), m_anchor ? m_anchor.data() : w);
    }

    QPointer<QWidget> m_window;
    QPointer<const QWidget> m_anchor;
};

QRect areaAt(QPoint point)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void checkWhenFramed(QWidget *window, const QWidget *anchor)
{
    if (auto *check = window->findChild<FramedCheck *>(QStringLiteral("screenfit::FramedCheck"),
                                                       Qt::FindDirectChildrenOnly))
        check->setAnchor(anchor);
    else
        new FramedCheck(window, anchor);
}

} // namespace

QScreen *screenOf(const QWidget *anchor)
{
    if (!anchor)
        return QGuiApplication::primaryScreen();
    if (QScreen *screen = QGuiApplication::screenAt(anchor->frameGeometry().center()))
        return screen;
    return anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
}

QRect availableArea(const QWidget *anchor)
{
    const QScreen *screen = screenOf(anchor);
    return screen ? screen->availableGeometry() : QRect();
}

QRect fitInto(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

QMargins frameMargins(const QWidget *window, const QWidget *anchor)
{
    if (window && (window->windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (const QMargins m = measured(window); !m.isNull())
        return m;
    if (const QMargins m = measured(anchor); !m.isNull())
        return m;
    return kEstimatedFrame;
}

void place(QWidget *window, QPoint framePos, QSize clientSize, const QWidget *anchor)
{
    const QMargins margins = frameMargins(window, anchor);
    const QSize client = clientSize.expandedTo(window->minimumSize());
    const QRect wanted(framePos, client + frameExtra(margins));
    const QRect frame = fitInto(wanted, anchor ? availableArea(anchor) : areaAt(wanted.center()));
    window->resize((frame.size() - frameExtra(margins)).expandedTo(window->minimumSize()));
    window->move(frame.topLeft());
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        checkWhenFramed(window, anchor);
}

void centreOver(QWidget *window, const QWidget *anchor)
{
    const QMargins margins = frameMargins(window, anchor);
    QRect frame(QPoint(), window->size() + frameExtra(margins));
    frame.moveCenter(anchor ? anchor->frameGeometry().center() : availableArea(window).center());
    place(window, frame.topLeft(), window->size(), anchor);
}

} // namespace screenfit
