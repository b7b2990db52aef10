#pragma once

#include "store/MyDB.h"
#include "store/TitleUnpacker.h"
#include "zip/ZipOperations.h"

#include <QTemporaryDir>

// The ZIP operations for a terminal: no windows, no cancel, errors to stderr. Attached to a
// store, it lets the store export titles through a scratch folder of its own, removed again
// when it goes.
class TerminalZip : public TZipProgressSink, public TitleUnpacker
{
public:
    TerminalZip();
    ~TerminalZip() override;
    TerminalZip(const TerminalZip &) = delete;
    TerminalZip &operator=(const TerminalZip &) = delete;

    // False (after a complaint) when the scratch folder cannot be made.
    bool attach(TMyDB &store);
    TZipOperations &operations() { return m_zip; }
    // Ends with '/'.
    QString scratchFolder() const { return m_scratch.path() + QLatin1Char('/'); }

    void pumpMessages() override {}
    bool cancelFlag() const override { return false; }
    bool isWindowVisible(Window) const override { return false; }
    bool isWindowCancelled(Window) const override { return false; }
    void startPercentBar(Window) override {}
    void setPercent(Window, int) override {}
    void showError(const QString &text, Sound) override;

    bool unzipTitleFile(const QString &packedPath, const QString &folder,
                        QString &extractedPath) override;
    bool zipTitleFile(const QString &sourcePath, const QString &packedPath) override;

private:
    QTemporaryDir m_scratch;
    TZipOperations m_zip;
    TMyDB *m_store = nullptr;
};
