#pragma once

#include "TvlibCommand.h"
#include "store/DbFeedback.h"
#include "store/MyDB.h"

// Feedback for a terminal: messages and notes go to stderr, progress is not shown.
class TerminalFeedback : public DbFeedback
{
public:
    void showStatus(const QString &text) override;
    void progressStart(int) override {}
    void progressSet(int) override {}
    void progressEnd() override {}
    void pumpEvents() override {}
    void showMessage(MessageType type, const QString &text) override;
};

// Opens the library of `args` in `store`, which then reports to the terminal. On failure prints
// why and answers the exit code (2: locked by another program or not openable); on success 0.
int openLibrary(const TvlibArgs &args, TMyDB &store);

// The program's library lives in the folder under this base name.
inline const char *kLibraryBase = "Music";
