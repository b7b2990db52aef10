#pragma once

#include <QFrame>

// A panel beside another in a row, as wide as the user made it: it asks the row's layout for
// its preferred width and never more, and yields down to its minimum width when the row is too
// narrow for it. The panel beside it takes what is left.
class SidePanel : public QFrame
{
    Q_OBJECT

public:
    explicit SidePanel(QWidget *parent = nullptr);

    int preferredWidth() const { return m_preferredWidth; }
    void setPreferredWidth(int width);
    QSize sizeHint() const override;

private:
    int m_preferredWidth = 200;
};
