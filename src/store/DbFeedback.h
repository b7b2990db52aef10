#pragma once

#include <QString>

enum class MessageType { Warning, Error, Information, Confirmation };

// What the title store tells the user while it works: the main window's status-bar panel 0, its
// progress bar, message boxes, and the pumping of pending events during long work.
class DbFeedback
{
public:
    virtual ~DbFeedback() = default;

    virtual void showStatus(const QString &text) = 0;
    // The bar runs from 0 to `maximum`, starts at 0 and is shown.
    virtual void progressStart(int maximum) = 0;
    virtual void progressSet(int value) = 0;
    // The bar goes back to 0 and is hidden.
    virtual void progressEnd() = 0;
    virtual void pumpEvents() = 0;
    // A modal box with an OK button.
    virtual void showMessage(MessageType type, const QString &text) = 0;
};
