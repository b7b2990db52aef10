/*
 * Builds the seven command buttons on the command panel and places them by hand, outside the
 * panel's layout, which holds the tools at its right end. layOut puts Panel4 at the left and
 * measures the room between it and the tools. It switches the tools between text and icon style,
 * narrows the centred buttons when needed, and centres them within that room. An event filter on
 * the panel and on each centred button runs layOut again on resizes, layout requests, and a button
 * being shown or hidden.
 */
#include "CommandRow.h"

#include "ui/Hint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace {

// Each button is made at full size and disabled, with its hint and help context set through
// setHint.
QToolButton *commandButton(QWidget *panel, const char *name, const QString &text,
                           const QString &hint, int helpContext)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(CommandRow::kButtonWidth, CommandRow::kButtonHeight);
    b->setEnabled(false);
    setHint(b, hint, helpContext);
    return b;
}

} // namespace

CommandRow::CommandRow(QWidget *commandPanel) : QObject(commandPanel), m_panel(commandPanel)
{
    Panel4 =
        commandButton(m_panel, "Panel4", tr("New"), QStringLiteral("New|Create a new album"), 1100);
    EditCat = commandButton(m_panel, "EditCat", tr("Edit"),
                            QStringLiteral("Edit|Rename a category or edit a title"), 1101);
    MailTitle = commandButton(m_panel, "MailTitle", tr("Mail"),
                              QStringLiteral("Mail|Drop titles here to mail them"), 1102);
    Archive = commandButton(m_panel, "Archive", tr("Archive"),
                            QStringLiteral("Archive|Drop titles here to archive them"), 1103);
    ExportTitle = commandButton(m_panel, "ExportTitle", tr("Save"),
                                QStringLiteral("Save|Drop titles here to save them to disk"), 1104);
    PrintCat = commandButton(m_panel, "PrintCat", tr("Print"),
                             QStringLiteral("Print|Drop titles here to print a listing"), 1105);
    TrashCat = commandButton(m_panel, "TrashCat", tr("Delete"),
                             QStringLiteral("Delete|Drop titles, a category or an album here to "
                                            "delete them"),
                             1106);

    // The panel's layout keeps only the tools at the right end; the buttons above are placed by
    // layOut().
    auto *row = qobject_cast<QHBoxLayout *>(m_panel->layout());
    // When the panel has no horizontal layout, one is made for it.
    if (!row)
        row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 7, 0);
    row->setSpacing(kGap);
    // The stretch pushes the tools that subsystems add later to the right end.
    row->addStretch(1);

    m_panel->installEventFilter(this);
    // The filter on each centred button lets layOut see it shown or hidden.
    for (QToolButton *b : centredButtons())
        b->installEventFilter(this);
    layOut();
}

QList<QToolButton *> CommandRow::centredButtons() const
{
    return {EditCat, MailTitle, Archive, ExportTitle, PrintCat, TrashCat};
}

void CommandRow::layOut()
{
    Panel4->move(7, 0);
    QList<QToolButton *> shown;
    for (QToolButton *b : centredButtons())
        if (!b->isHidden())
            shown << b;
    const int count = int(shown.size());
    // Six shown buttons give 5 gaps of 5, so 25.
    const int gaps = std::max(count - 1, 0) * kGap;
    // With Panel4 at x 7 and 64 wide, geometry().right() is 70, so left is 71 + 15 = 86.
    const int left = Panel4->isHidden() ? kGap : Panel4->geometry().right() + 1 + 3 * kGap;

    // The tools show their texts while the row holds them beside the buttons at full width, and
    // only their pictures when it does not; their width with texts is known from the last time
    // they showed them.
    if (!m_toolIcons)
        m_toolsTextWidth = toolsWidth();
    // A 700-wide panel with tools 200 wide leaves 700 - 200 - 15 - 86 = 399, while six buttons
    // need 384 + 25 = 409, so the tools show icons.
    const bool icons =
        m_panel->width() - m_toolsTextWidth - 3 * kGap - left < count * kButtonWidth + gaps;
    if (icons != m_toolIcons) {
        m_toolIcons = icons;
        setToolStyle(icons ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    // Still short of room, the buttons narrow down.
    const int right = m_panel->width() - toolsWidth() - 3 * kGap;
    const int width =
        count == 0 ? kButtonWidth
                   : std::clamp((right - left - gaps) / count, kNarrowestButton, kButtonWidth);
    for (QToolButton *b : shown)
        b->setFixedWidth(width);
    const int widths = count * width;
    // Start from the buttons' total width plus 25 centred on the panel, then keep the row left of
    // right. left wins when both limits conflict; an 800-wide panel with widths 384 gives 400 -
    // 204 = 196.
    int x = m_panel->width() / 2 - (widths + 25) / 2;
    x = std::max(std::min(x, right - (widths + gaps)), left);
    for (QToolButton *b : shown) {
        b->move(x, 0);
        x += width + kGap;
    }
}

void CommandRow::setToolStyle(Qt::ToolButtonStyle style)
{
    const QLayout *row = m_panel->layout();
    // Only tool buttons that have an icon change style; those without one keep their style.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *tool = row->itemAt(i)->widget())
            for (QToolButton *b : tool->findChildren<QToolButton *>())
                if (!b->icon().isNull())
                    b->setToolButtonStyle(style);
}

int CommandRow::toolsWidth() const
{
    const QLayout *row = m_panel->layout();
    // The stretch is not a widget, so only the visible tools, each with one spacing, and the right
    // margin are summed.
    int width = row->contentsMargins().right();
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->widget() && !item->widget()->isHidden())
            width += item->sizeHint().width() + row->spacing();
    }
    return width;
}

bool CommandRow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Layout requests on the panel also trigger a new layout, so a tool shown, hidden or resized
    // lays the row out again.
    if ((watched == m_panel && (type == QEvent::Resize || type == QEvent::LayoutRequest)) ||
        (watched != m_panel && (type == QEvent::ShowToParent || type == QEvent::HideToParent)))
        layOut();
    return QObject::eventFilter(watched, event);
}
