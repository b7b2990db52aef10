#pragma once

#include <QList>
#include <QObject>
#include <Qt>

class QToolButton;
class QWidget;

// The command row above the library tabs: `Panel4` (New album) at the left, the centred row of
// drop-target buttons (`EditCat`, `MailTitle`, `Archive`, `ExportTitle`, `PrintCat`, `TrashCat`)
// and, at the right, the panels of the tools (added by their subsystems to the panel's layout,
// which holds only a stretch before them). Every button starts disabled; the subsystem that
// carries out its command enables it and makes it a drop target (TitleDropTarget). The centred
// buttons keep clear of Panel4 and the tools: on a row too narrow to centre them they move left,
// the tools show only their pictures, and at last the buttons narrow down. The row is laid out
// again whenever the panel changes size or a button or tool is shown or hidden.
class CommandRow : public QObject
{
    Q_OBJECT

public:
    // Between the centred buttons.
    static constexpr int kGap = 5;
    static constexpr int kButtonHeight = 24;
    static constexpr int kButtonWidth = 64;
    static constexpr int kNarrowestButton = 48;

    explicit CommandRow(QWidget *commandPanel);

    QToolButton *Panel4 = nullptr;
    QToolButton *EditCat = nullptr;
    QToolButton *MailTitle = nullptr;
    QToolButton *Archive = nullptr;
    QToolButton *ExportTitle = nullptr;
    QToolButton *PrintCat = nullptr;
    QToolButton *TrashCat = nullptr;

    QList<QToolButton *> centredButtons() const;
    void layOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The width the tools take at the right end, their margin included.
    int toolsWidth() const;
    void setToolStyle(Qt::ToolButtonStyle style);

    QWidget *m_panel;
    bool m_toolIcons = false;
    int m_toolsTextWidth = 0;
};
