#pragma once

#include "ui/MessageDialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <memory>

// Answers every message dialog that appears while it lives, in order: the n-th dialog gets
// the n-th button of the list (Ok once the list is used up), and its text is kept.
class DialogAnswers
{
public:
    explicit DialogAnswers(QList<TMessageDialog::Button> buttons = {})
        : m_state(std::make_shared<State>())
    {
        m_state->buttons = std::move(buttons);
        auto state = m_state;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [state] {
            auto *dialog = qobject_cast<TMessageDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == state->last)
                return;
            state->last = dialog;
            state->texts << dialog->text();
            const auto button =
                state->buttons.isEmpty() ? TMessageDialog::Ok : state->buttons.takeFirst();
            if (QPushButton *b = dialog->button(button))
                b->click();
            else
                dialog->reject();
        });
        m_timer.start();
    }

    QStringList texts() const { return m_state->texts; }

private:
    struct State
    {
        QList<TMessageDialog::Button> buttons;
        QStringList texts;
        QPointer<TMessageDialog> last;
    };
    std::shared_ptr<State> m_state;
    QTimer m_timer;
};
