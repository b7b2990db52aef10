/*
 * Draws the tabs of TExtPageControl itself through a private tab bar that reads the control's
 * colours, fonts, tab style, hints and OnDrawTab at paint time. The control's setters store a
 * value and repaint the bar; the font setters also call restyle so that tab sizes are recomputed.
 * TabHints is kept at the same index as its tab by insertPage and removePage. The bar looks hints
 * up by mouse position through tabHintAt: the short part becomes the tool tip, and the long part
 * is sent as a status tip when the hovered hint changes.
 */
#include "ExtPageControl.h"

#include "Hint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolTip>
#include <qdrawutil.h>

namespace {

class ExtTabBar : public QTabBar
{
public:
    explicit ExtTabBar(TExtPageControl &control) : QTabBar(&control), m_control(control)
    {
        setMouseTracking(true);
        setDrawBase(false);
        setExpanding(false);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        // The width is the wider of the caption in either font, so a tab keeps its size when it
        // becomes active; e.g. 40 px bold and 36 px plain give 40 + 2 * 6 = 52 px.
        const QFontMetrics bold(m_control.TabActiveFont());
        const QFontMetrics plain(m_control.TabInactiveFont());
        const QString text = tabText(index);
        const int width = std::max(bold.horizontalAdvance(text), plain.horizontalAdvance(text));
        const int height = std::max(bold.height(), plain.height());
        return {width + 2 * TExtPageControl::kTabPadding, height + 8};
    }
    // A tab is never squeezed below its caption; with eliding off, tabs that do not fit scroll
    // instead.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // No base is drawn and QTabBar's painting is not called, so the whole bar is filled first
        // to clear what lies between and around the tabs.
        p.fillRect(rect(), palette().window());
        const int current = currentIndex();
        for (int i = 0; i < count(); ++i) {
            // Hidden tabs and tabs scrolled out of the bar are skipped.
            if (!isTabVisible(i))
                continue;
            const QRect r = tabRect(i);
            if (!r.isValid() || !r.intersects(rect()))
                continue;
            const bool active = i == current;
            // Inactive tabs start 2 pixels lower, so the active tab stands taller.
            paintTab(p, i, active, active ? r : r.adjusted(0, 2, 0, 0));
        }
    }

    bool event(QEvent *event) override
    {
        // The tool tip is handled here and the event is consumed, so QTabBar's own tab tool tips
        // never show; an empty hint hides any tip still on screen.
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString hint = m_control.tabHintAt(help->pos());
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), shortHint(hint), this);
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const QString hint =
                m_control.tabHintAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // A status tip is sent only when the hovered hint changes, not on every mouse move.
            if (hint != m_shownHint) {
                m_shownHint = hint;
                QStatusTipEvent tip(longHint(hint));
                QApplication::sendEvent(this, &tip);
            }
        } else if (event->type() == QEvent::Leave && !m_shownHint.isEmpty()) {
            m_shownHint.clear();
            QStatusTipEvent tip{QString()};
            QApplication::sendEvent(this, &tip);
        }
        // Mouse moves and leaves still reach QTabBar for its own hover and scroll handling.
        return QTabBar::event(event);
    }

private:
    void paintTab(QPainter &p, int index, bool active, const QRect &r)
    {
        // Save and restore keep one tab's font, pen and OnDrawTab changes from reaching the next
        // tab.
        p.save();
        p.fillRect(r, active ? m_control.TabActiveColor() : m_control.TabInactiveColor());
        const QPalette &pal = palette();
        if (m_control.tabStyle() == TExtPageControl::TabStyle::Button) {
            // The active tab is drawn sunken and the others raised.
            qDrawShadePanel(&p, r, pal, active, 1);
        } else {
            // Raised edges on the top, left and right; the active tab stays open below.
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topLeft(), r.topRight());
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(r.topRight(), r.bottomRight());
            // Only inactive tabs get a bottom edge; the active tab stays open below.
            if (!active) {
                p.setPen(pal.color(QPalette::Light));
                p.drawLine(r.bottomLeft(), r.bottomRight());
            }
        }
        p.setFont(active ? m_control.TabActiveFont() : m_control.TabInactiveFont());
        p.setPen(active ? m_control.TabActiveFontColor() : m_control.TabInactiveFontColor());
        // The font and pen are already set for the tab's state when OnDrawTab runs.
        if (m_control.OnDrawTab)
            m_control.OnDrawTab(m_control, p, index, active, r);
        else
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, tabText(index));
        p.restore();
    }

    // The bar is created as a child of the control, so the control outlives this reference.
    TExtPageControl &m_control;
    // The hint whose long part is currently on the status line; empty when none is shown.
    QString m_shownHint;
};

} // namespace

TExtPageControl::TExtPageControl(QWidget *parent)
    : QTabWidget(parent), m_activeColor(palette().color(QPalette::Button)),
      m_inactiveColor(QColor(0xA0, 0xA0, 0xA4)), m_activeFont(font()), m_inactiveFont(font()),
      m_activeFontColor(palette().color(QPalette::WindowText)),
      m_inactiveFontColor(palette().color(QPalette::WindowText))
{
    // The replacement bar must be installed before the scroll and elide settings, which apply to
    // whichever bar is current.
    setTabBar(new ExtTabBar(*this));
    tabBar()->setUsesScrollButtons(true);
    tabBar()->setElideMode(Qt::ElideNone);
}

void TExtPageControl::restyle()
{
    // Tab sizes follow the fonts.
    tabBar()->setFont(m_activeFont);
    // updateGeometry makes the layout ask tabSizeHint again, which measures captions in both
    // fonts.
    tabBar()->updateGeometry();
    tabBar()->update();
}

void TExtPageControl::setTabActiveColor(const QColor &colour)
{
    m_activeColor = colour;
    // A colour change needs only a repaint, not new tab sizes.
    tabBar()->update();
}

void TExtPageControl::setTabInactiveColor(const QColor &colour)
{
    m_inactiveColor = colour;
    tabBar()->update();
}

void TExtPageControl::setTabActiveFont(const QFont &font)
{
    m_activeFont = font;
    restyle();
}

void TExtPageControl::setTabInactiveFont(const QFont &font)
{
    m_inactiveFont = font;
    restyle();
}

void TExtPageControl::setTabActiveFontColor(const QColor &colour)
{
    m_activeFontColor = colour;
    tabBar()->update();
}

void TExtPageControl::setTabInactiveFontColor(const QColor &colour)
{
    m_inactiveFontColor = colour;
    tabBar()->update();
}

void TExtPageControl::setTabStyle(TabStyle style)
{
    m_style = style;
    tabBar()->update();
}

int TExtPageControl::insertPage(int index, QWidget *page, const QString &caption,
                                const QString &hint)
{
    // insertTab appends when the index is out of range and returns the real position; the hint
    // goes to that same position. The clamp keeps the insert valid when TabHints is shorter than
    // the tab list.
    const int at = insertTab(index, page, caption);
    TabHints.insert(std::clamp(at, 0, int(TabHints.size())), hint);
    return at;
}

int TExtPageControl::addPage(QWidget *page, const QString &caption, const QString &hint)
{
    return insertPage(count(), page, caption, hint);
}

void TExtPageControl::removePage(int index)
{
    // Indexes outside the tabs are ignored.
    if (index < 0 || index >= count())
        return;
    removeTab(index);
    // A tab may have no hint entry, so a hint is removed only if one exists.
    if (index < TabHints.size())
        TabHints.removeAt(index);
}

void TExtPageControl::setTabHint(int index, const QString &hint)
{
    // Only an existing hint is replaced; the list never grows here.
    if (index >= 0 && index < TabHints.size())
        TabHints[index] = hint;
}

QString TExtPageControl::tabHintAt(const QPoint &tabBarPos) const
{
    // tabAt answers -1 away from any tab. That case, a hidden tab and a tab with no hint all
    // answer an empty hint.
    const int index = tabBar()->tabAt(tabBarPos);
    if (index < 0 || index >= TabHints.size() || !tabBar()->isTabVisible(index))
        return QString();
    return TabHints[index];
}
