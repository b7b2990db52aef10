#pragma once

#include "zip/ZipProgressSink.h"

#include <QStringList>

// Whether a quiet sink also prints each error (benches, whose figures mean nothing after one).
enum class ErrorEcho { Keep, Print };

// The window side of the ZIP operations for runs without windows: no window is visible, nothing
// is cancelled, and the errors are kept for the run to check.
class QuietZipSink : public TZipProgressSink
{
public:
    explicit QuietZipSink(ErrorEcho echo = ErrorEcho::Keep) : m_echo(echo) {}

    void pumpMessages() override {}
    bool cancelFlag() const override { return false; }
    bool isWindowVisible(Window) const override { return false; }
    bool isWindowCancelled(Window) const override { return false; }
    void startPercentBar(Window) override {}
    void setPercent(Window, int) override {}
    void showError(const QString &text, Sound) override;

    QStringList errors;

private:
    ErrorEcho m_echo;
};
