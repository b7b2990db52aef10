#pragma once

#include <QColor>
#include <QLabel>
#include <QTimer>

// A label that blinks between two colours for a while when its text changes.
class TFlashLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TFlashLabel(QWidget *parent = nullptr);

    int Duration() const { return m_duration; }
    void setDuration(int milliseconds) { m_duration = milliseconds; }
    int Interval() const { return m_interval; }
    // 0 means the default, 350 ms.
    void setInterval(int milliseconds) { m_interval = milliseconds == 0 ? 350 : milliseconds; }
    QColor OnColor() const { return m_onColor; }
    void setOnColor(const QColor &colour);
    QColor OffColor() const { return m_offColor; }
    void setOffColor(const QColor &colour) { m_offColor = colour; }
    bool CanFlash() const { return m_canFlash; }
    void setCanFlash(bool on) { m_canFlash = on; }

    // Shows the text; a change starts the blinking when the label may flash.
    void setFlashText(const QString &text);
    bool flashing() const { return m_timer.isActive(); }
    QColor currentColor() const;

private:
    void blink();
    void paint(const QColor &colour);

    int m_duration = 3500;
    int m_interval = 350;
    QColor m_onColor{0, 255, 0};
    QColor m_offColor{Qt::black};
    bool m_canFlash = false;
    QTimer m_timer;
    int m_blinks = 0;
    int m_limit = 0;
    bool m_on = true;
};
