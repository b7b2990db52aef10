#pragma once

#include <QString>
#include <optional>

// What an archive import run in the archive window is given.
struct ArchiveJob
{
    QString path;
    int memberCount = 0;
    bool silent = true;
    bool checkDuplicates = false;
};

// What the import pipeline needs from the windows around it: the application's cancel flag, the
// interactive messages, the hourglass, the archive window and the category views. A host
// without windows (a command-line tool) answers the questions as a silent import would never ask
// them. Everything runs on the user-interface thread.
class ImportHost
{
public:
    enum class Answer { Yes, No };

    virtual ~ImportHost() = default;

    virtual bool cancelFlag() const = 0;
    virtual void beep() = 0;
    virtual void showInformation(const QString &text) = 0;
    virtual void showError(const QString &text) = 0;
    // An error box with Yes and No.
    virtual Answer askError(const QString &text) = 0;
    // A confirmation box with Yes and No.
    virtual Answer askConfirmation(const QString &text) = 0;
    virtual void repaintMain() = 0;
    virtual void setHourglass(bool on) = 0;

    // Shows the archive window modally and answers its result text once it has closed; nullopt
    // when there is no archive window, and the archive is then imported directly.
    virtual std::optional<QString> runArchiveWindow(const ArchiveJob &job) = 0;
    virtual bool archiveWindowVisible() const = 0;
    virtual void setArchiveExtractCaption(const QString &caption) = 0;
    virtual void setArchiveMembersDone(int done) = 0;

    // Sorts and sizes every category grid and refreshes the totals.
    virtual void refreshCategoryViews() = 0;
};
