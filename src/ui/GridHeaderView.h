#pragma once

#include <QHeaderView>

// The caption row of a title grid: silver cells with a raised bevel. A click on a caption asks
// for a sort only when the mouse did not move between press and release, so that resizing or
// dragging across the header never sorts.
class TGridHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TGridHeaderView(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void sortRequested(int column);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_moved = false;
    QPoint m_pressPos;
};
