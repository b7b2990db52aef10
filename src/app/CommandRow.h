#pragma once

#include <QList>
#include <QObject>

class QHBoxLayout;
class QToolButton;
class QWidget;

// The command row above the library tabs: `Panel4` (New album) at the left, the centred row of
// drop-target buttons (`EditCat`, `MailTitle`, `Archive`, `ExportTitle`, `PrintCat`, `TrashCat`)
// and, at the right, the panels of the tools (added by their subsystems to rightGroup()).
// Every button starts disabled; the subsystem that carries out its command enables it and makes
// it a drop target (TitleDropTarget). The row is laid out again whenever the panel changes size
// or a centred button is shown or hidden.
class CommandRow : public QObject
{
    Q_OBJECT

public:
    // Between the centred buttons.
    static constexpr int kGap = 5;
    static constexpr int kButtonHeight = 24;

    explicit CommandRow(QWidget *commandPanel);

    QToolButton *Panel4 = nullptr;
    QToolButton *EditCat = nullptr;
    QToolButton *MailTitle = nullptr;
    QToolButton *Archive = nullptr;
    QToolButton *ExportTitle = nullptr;
    QToolButton *PrintCat = nullptr;
    QToolButton *TrashCat = nullptr;

    // Tool panels added here stand at the right end of the row, in the order added.
    QHBoxLayout *rightGroup() const { return m_right; }
    QList<QToolButton *> centredButtons() const;
    void layOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panel;
    QHBoxLayout *m_right = nullptr;
};
