/*
 * A label that blinks when its text changes. setFlashText restarts a timer, and each tick of blink
 * swaps between the on and off colours. After duration/interval ticks the label settles on the on
 * colour. Colours are set through the WindowText palette role, which currentColor reads back.
 */
#include "playwindows/FlashLabel.h"

TFlashLabel::TFlashLabel(QWidget *parent) : QLabel(parent)
{
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    paint(m_onColor);
    connect(&m_timer, &QTimer::timeout, this, &TFlashLabel::blink);
}

void TFlashLabel::setOnColor(const QColor &colour)
{
    m_onColor = colour;
    // Repaints at once, even in the middle of a blink.
    paint(colour);
}

QColor TFlashLabel::currentColor() const
{
    return palette().color(QPalette::WindowText);
}

void TFlashLabel::paint(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void TFlashLabel::setFlashText(const QString &value)
{
    // Unchanged text does nothing, so repeated updates do not restart the blink.
    if (value == text())
        return;
    setText(value);
    if (!m_canFlash)
        return;
    m_blinks = 0;
    // With 3000 ms and 300 ms the limit is 10, and the 11th tick stops the timer. A duration
    // shorter than the interval gives 0, so the first tick ends the blink.
    m_limit = m_duration / m_interval;
    m_on = true;
    paint(m_onColor);
    m_timer.start(m_interval);
}

void TFlashLabel::blink()
{
    if (++m_blinks > m_limit) {
        m_timer.stop();
        m_on = true;
        paint(m_onColor);
        return;
    }
    m_on = !m_on;
    paint(m_on ? m_onColor : m_offColor);
}
