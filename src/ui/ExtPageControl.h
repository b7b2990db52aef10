#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTabWidget>
#include <functional>

class QPainter;

// A page control whose tabs are drawn by the control itself: the active tab in TabActiveColor
// with TabActiveFont, every other tab in TabInactiveColor with TabInactiveFont. The caption is
// drawn by OnDrawTab when set, else centred. The hint of a tab is the TabHints line of the
// same index ("short|long": the short part is the tool tip, the long part the status text).
class TExtPageControl : public QTabWidget
{
    Q_OBJECT

public:
    enum class TabStyle { Default, Button };

    // Arguments: the control, the painter (font and pen already set for the tab's state), the
    // tab index, whether it is the active tab, and the tab's rectangle.
    using DrawTab = std::function<void(TExtPageControl &, QPainter &, int, bool, const QRect &)>;

    explicit TExtPageControl(QWidget *parent = nullptr);

    QColor TabActiveColor() const { return m_activeColor; }
    void setTabActiveColor(const QColor &colour);
    QColor TabInactiveColor() const { return m_inactiveColor; }
    void setTabInactiveColor(const QColor &colour);
    QFont TabActiveFont() const { return m_activeFont; }
    void setTabActiveFont(const QFont &font);
    QFont TabInactiveFont() const { return m_inactiveFont; }
    void setTabInactiveFont(const QFont &font);
    QColor TabActiveFontColor() const { return m_activeFontColor; }
    void setTabActiveFontColor(const QColor &colour);
    QColor TabInactiveFontColor() const { return m_inactiveFontColor; }
    void setTabInactiveFontColor(const QColor &colour);
    TabStyle tabStyle() const { return m_style; }
    void setTabStyle(TabStyle style);

    // One hint per tab, kept in tab order by insertPage and removePage.
    QStringList TabHints;
    DrawTab OnDrawTab;

    int insertPage(int index, QWidget *page, const QString &caption, const QString &hint);
    int addPage(QWidget *page, const QString &caption, const QString &hint);
    void removePage(int index);
    void setTabHint(int index, const QString &hint);
    QString tabHintAt(const QPoint &tabBarPos) const;

    // Space on each side of a caption inside its tab.
    static constexpr int kTabPadding = 6;

private:
    void restyle();

    QColor m_activeColor;
    QColor m_inactiveColor;
    QFont m_activeFont;
    QFont m_inactiveFont;
    QColor m_activeFontColor;
    QColor m_inactiveFontColor;
    TabStyle m_style = TabStyle::Default;
};
