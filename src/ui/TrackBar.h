#pragma once

#include <QSlider>

// A slider that also shows a selection, a stretch of its range drawn in the highlight colour
// along the groove (as a level meter shows how much is let through).
class TTrackBar : public QSlider
{
    Q_OBJECT

public:
    explicit TTrackBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }
    void setSelection(int start, int end);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_selStart = 0;
    int m_selEnd = 0;
};
