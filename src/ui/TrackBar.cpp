/*
 * Paints a slider whose groove the widget draws itself, as a thin band with the selection range
 * filled in the highlight colour. setSelection stores the range and asks for a repaint. paintEvent
 * lets the style draw the tick marks, then draws the band, then has the style draw the handle on
 * top so it covers the band.
 */
#include "ui/TrackBar.h"

#include <QStyleOptionSlider>
#include <QStylePainter>

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
}

void TTrackBar::setSelection(int start, int end)
{
    // An unchanged range skips the repaint.
    if (start == m_selStart && end == m_selEnd)
        return;
    m_selStart = start;
    m_selEnd = end;
    update();
}

void TTrackBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderTickmarks;
    // Only the tick marks here; the groove and handle are left out so the band can be painted
    // between them.
    painter.drawComplexControl(QStyle::CC_Slider, option);

    // The groove is drawn here: styles that fill it up to the handle would hide the selection.
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    // Positions run over the groove less one handle length, offset by half a handle so a value
    // maps to the handle's centre. Example: groove 200 wide, handle 20, range 0..100: span 180,
    // and value 50 lands at 90 + 10 = 100 from the groove's left.
    const int span = (horizontal ? groove.width() : groove.height()) - length;
    const auto band = [&](int from, int to) {
        const auto at = [&](int value) {
            return QStyle::sliderPositionFromValue(minimum(), maximum(), value, span,
                                                   option.upsideDown) +
                   length / 2;
        };
        const int a = std::min(at(from), at(to));
        const int b = std::max(at(from), at(to));
        return horizontal ? QRect(groove.left() + a, groove.center().y() - 2, b - a + 1, 5)
                          : QRect(groove.center().x() - 2, groove.top() + a, 5, b - a + 1);
    };
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRect whole = band(minimum(), maximum());
    painter.fillRect(whole, palette().color(group, QPalette::Mid));
    // An empty or reversed selection draws no highlight.
    if (m_selEnd > m_selStart)
        painter.fillRect(band(m_selStart, m_selEnd), palette().color(group, QPalette::Highlight));
    painter.setPen(palette().color(group, QPalette::Dark));
    painter.drawRect(whole.adjusted(0, 0, -1, -1));

    option.subControls = QStyle::SC_SliderHandle;
    if (isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    painter.drawComplexControl(QStyle::CC_Slider, option);
}
