#pragma once

#include "store/DbFeedback.h"

#include <QString>

// What archive creation needs from the windows around it: the main window's busy state, the
// create-archive window's bar of prepared titles and its Cancel, the event pump and the result
// message. A host without windows (a command-line tool) never stops and prints the message.
// Everything runs on the user-interface thread.
class ArchiveHost
{
public:
    virtual ~ArchiveHost() = default;

    // Busy: the main window's controls disabled and its category and album tabs hidden.
    virtual void setBusy(bool busy) = 0;
    // The number of titles prepared so far.
    virtual void setPrepared(int done) = 0;
    virtual void pumpMessages() = 0;
    // The create-archive window's Cancel or the application's cancel flag.
    virtual bool stopRequested() const = 0;
    virtual void showResult(MessageType type, const QString &text) = 0;
};
