/*
 * Builds one modal dialog with every possible button created once. Each execute shows only the
 * requested buttons, sets the caption and icon for the type, and runs the dialog until a button
 * stores its answer. The Help button instead pops up the help topic for the current context number
 * without closing.
 */
#include "MessageDialog.h"

#include "ui/Hint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

struct ButtonSpec
{
    TMessageDialog::Button button;
    const char *caption;
};

// The order in which buttons stand in the row.
const ButtonSpec kButtonOrder[] = {
    {TMessageDialog::Yes, "&Yes"},     {TMessageDialog::No, "&No"},
    {TMessageDialog::Ok, "OK"},        {TMessageDialog::Cancel, "Cancel"},
    {TMessageDialog::Abort, "&Abort"}, {TMessageDialog::Retry, "&Retry"},
    {TMessageDialog::Quit, "&Quit"},   {TMessageDialog::Ignore, "&Ignore"},
    {TMessageDialog::All, "&All"},     {TMessageDialog::Help, "&Help"},
};

// Types with no case here fall back to the information icon.
QStyle::StandardPixmap iconFor(TMessageDialog::Type type)
{
    switch (type) {
    case TMessageDialog::Type::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMessageDialog::Type::Error:
        return QStyle::SP_MessageBoxCritical;
    case TMessageDialog::Type::Information:
        return QStyle::SP_MessageBoxInformation;
    case TMessageDialog::Type::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

TMessageDialog::TMessageDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    // Plain text, so markup in a message shows literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_buttonRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    for (const ButtonSpec &entry : kButtonOrder) {
        auto *b = new QPushButton(tr(entry.caption), m_buttonRow);
        const Button which = entry.button;
        // Help does not close the dialog or set an answer.
        if (which == Help) {
            connect(b, &QPushButton::clicked, this, &TMessageDialog::showHelp);
        } else {
            // The answer is stored before accept(), so exec() returns with it set.
            connect(b, &QPushButton::clicked, this, [this, which] {
                m_answer = which;
                accept();
            });
        }
        buttons->addWidget(b);
        m_pushButtons.insert(which, b);
    }
    buttons->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(m_text, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addSpacing(8);
    outer->addWidget(m_buttonRow);
    // A fixed-size constraint resizes the dialog to each new text and set of buttons.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

TMessageDialog::Button TMessageDialog::execute(const QString &text, Type type, Buttons buttons,
                                               int helpContext, Sound sound)
{
    m_type = type;
    m_buttons = buttons;
    m_helpContext = helpContext;
    // Cancel is preset, so closing by Esc or the title bar answers Cancel.
    m_answer = Cancel;
    setWindowTitle(caption(type));
    m_text->setText(text);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()->standardIcon(iconFor(type), nullptr, this).pixmap(side, side));
    QPushButton *first = nullptr;
    // QMap iterates in flag-value order, not row order, so the default button is chosen in a
    // separate pass below.
    for (auto it = m_pushButtons.cbegin(); it != m_pushButtons.cend(); ++it) {
        it.value()->setVisible(buttons.testFlag(it.key()));
        it.value()->setDefault(false);
    }
    // The default is the first shown button in row order, ignoring Help; e.g. No|Cancel|Help makes
    // No the default.
    for (const ButtonSpec &entry : kButtonOrder) {
        if (buttons.testFlag(entry.button) && entry.button != Help) {
            first = m_pushButtons.value(entry.button);
            break;
        }
    }
    if (first) {
        first->setDefault(true);
        first->setFocus();
    }
    if (sound == Sound::Beep)
        QApplication::beep();
    // exec() blocks until a button or a close ends the dialog.
    exec();
    return m_answer;
}

TMessageDialog::Button TMessageDialog::show(QWidget *parent, const QString &text, Type type,
                                            Buttons buttons, int helpContext)
{
    TMessageDialog dialog(parent);
    return dialog.execute(text, type, buttons, helpContext);
}

QString TMessageDialog::text() const
{
    return m_text->text();
}

QPushButton *TMessageDialog::button(Button button) const
{
    QPushButton *b = m_pushButtons.value(button);
    // Buttons hidden by the last execute answer nullptr.
    return b && m_buttons.testFlag(button) ? b : nullptr;
}

QString TMessageDialog::caption(Type type)
{
    switch (type) {
    case Type::Warning:
        return tr("Warning");
    case Type::Error:
        return tr("Error");
    case Type::Information:
        return tr("Information");
    case Type::Confirmation:
        return tr("Confirm");
    }
    return {};
}

void TMessageDialog::showHelp()
{
    QPushButton *help = m_pushButtons.value(Help);
    // With no long text, only the topic line appears, or the "no help topic" text when the context
    // is 0.
    QWhatsThis::showText(help->mapToGlobal(help->rect().center()),
                         helpTopicText(QString(), m_helpContext), help);
}
