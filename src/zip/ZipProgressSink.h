#pragma once

#include <QString>

// What the ZIP operations need from the windows around them: the main window implements it
// with its event pump, the application's cancel flag, the two archive windows' percentage bars
// and its message dialog. Everything runs on the user-interface thread.
class TZipProgressSink
{
public:
    // The window that follows a writer (create-archive window) or a reader (archive window).
    enum class Window { CreateArchive, Archive };
    enum class Sound { None, Beep };

    virtual ~TZipProgressSink() = default;

    virtual void pumpMessages() = 0;
    // The application-wide cancel flag.
    virtual bool cancelFlag() const = 0;
    virtual bool isWindowVisible(Window window) const = 0;
    // The window's own cancelled flag, set by its Cancel button.
    virtual bool isWindowCancelled(Window window) const = 0;
    // Makes the window's percentage bar a 0..100 bar at 0.
    virtual void startPercentBar(Window window) = 0;
    virtual void setPercent(Window window, int percent) = 0;
    virtual void showError(const QString &text, Sound sound) = 0;
};
