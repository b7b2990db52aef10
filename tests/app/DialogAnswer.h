#pragma once

#include "ui/MessageDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Waits on the event loop for the next message dialog, remembers its text and presses
// `button` (Escape when the button is NoButton). Only while the answer object lives.
class DialogAnswer
{
public:
    explicit DialogAnswer(TMessageDialog::Button button) : m_state(std::make_shared<State>())
    {
        auto state = m_state;
        QTimer *timer = &m_timer;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [state, timer, button] {
            auto *dialog = qobject_cast<TMessageDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            state->text = dialog->text();
            state->type = dialog->type();
            state->buttons = dialog->buttons();
            state->seen = true;
            if (button == TMessageDialog::NoButton)
                dialog->reject();
            else if (QPushButton *b = dialog->button(button))
                b->click();
            else
                dialog->reject();
        });
        m_timer.start();
    }

    bool seen() const { return m_state->seen; }
    QString text() const { return m_state->text; }
    TMessageDialog::Type type() const { return m_state->type; }
    TMessageDialog::Buttons buttons() const { return m_state->buttons; }

private:
    struct State
    {
        bool seen = false;
        QString text;
        TMessageDialog::Type type = TMessageDialog::Type::Information;
        TMessageDialog::Buttons buttons;
    };
    std::shared_ptr<State> m_state;
    QTimer m_timer; // stops with the answer: a later test's dialogs are not answered
};
