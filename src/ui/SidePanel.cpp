#include "SidePanel.h"

#include <algorithm>

SidePanel::SidePanel(QWidget *parent) : QFrame(parent)
{
    // Fixed: the layout gives no more than the hint; the minimum width, set explicitly, is what
    // it may shrink to.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void SidePanel::setPreferredWidth(int width)
{
    m_preferredWidth = std::max(width, minimumWidth());
    updateGeometry();
}

QSize SidePanel::sizeHint() const
{
    return {m_preferredWidth, QFrame::sizeHint().height()};
}
