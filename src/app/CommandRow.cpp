#include "CommandRow.h"

#include "ui/Hint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace {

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
    if (!row)
        row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 7, 0);
    row->addStretch(1);
    m_right = new QHBoxLayout;
    m_right->setSpacing(kGap);
    row->addLayout(m_right);

    m_panel->installEventFilter(this);
    for (QToolButton *b : centredButtons())
        b->installEventFilter(this);
    layOut();
}

QList<QToolButton *> CommandRow::centredButtons() const
{
    return {EditCat, MailTitle, Archive, ExportTitle, PrintCat, TrashCat};
}

QList<QToolButton *> CommandRow::toolButtons() const
{
    QList<QToolButton *> tools;
    const QList<QToolButton *> ours = centredButtons() << Panel4;
    for (QToolButton *b : m_panel->findChildren<QToolButton *>())
        if (!ours.contains(b) && !b->icon().isNull())
            tools << b;
    return tools;
}

std::pair<int, int> CommandRow::freeSpan() const
{
    const int left = Panel4->isHidden() ? 0 : Panel4->x() + Panel4->width() + kGap;
    const int tools = m_panel->layout() ? m_panel->layout()->sizeHint().width() : 0;
    return {left, m_panel->width() - tools - kGap};
}

void CommandRow::layOut()
{
    Panel4->move(7, 0);
    QList<QToolButton *> shown;
    for (QToolButton *b : centredButtons()) {
        b->setFixedWidth(kButtonWidth);
        if (!b->isHidden())
            shown << b;
    }
    for (QToolButton *b : toolButtons())
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int gaps = kGap * std::max(int(shown.size()) - 1, 0);
    int widths = kButtonWidth * int(shown.size());
    int x = m_panel->width() / 2 - (widths + 25) / 2;

    auto [left, right] = freeSpan();
    if (x < left || x + widths + gaps > right) {
        // Too narrow for the row as it stands: the tools show only their icons, and the row is
        // centred in the room left, its buttons narrowed down to their captions if need be.
        for (QToolButton *b : toolButtons())
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        std::tie(left, right) = freeSpan();
        const int each = shown.isEmpty() ? kButtonWidth : (right - left - gaps) / int(shown.size());
        widths = 0;
        for (QToolButton *b : shown) {
            b->setFixedWidth(std::max(std::min(each, kButtonWidth), b->sizeHint().width()));
            widths += b->width();
        }
        x = left + std::max((right - left - widths - gaps) / 2, 0);
    }
    for (QToolButton *b : shown) {
        b->move(x, 0);
        x += b->width() + kGap;
    }
}

bool CommandRow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_panel && type == QEvent::Resize) ||
        (watched != m_panel && (type == QEvent::ShowToParent || type == QEvent::HideToParent)))
        layOut();
    return QObject::eventFilter(watched, event);
}
