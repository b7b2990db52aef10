#pragma once

#include <QString>
#include <optional>

// The two filters of the save dialog.
enum class SaveFilter { Midi, Compressed };

struct SaveChoice
{
    QString path; // the name confirmed in the dialog
    SaveFilter filter = SaveFilter::Midi;
};

// What saving titles to disk needs from the windows around it: the one save dialog (which keeps
// its folder and filter from one title to the next), the questions, the hourglass and the final
// report. Everything runs on the user-interface thread.
class TitleSaveHost
{
public:
    virtual ~TitleSaveHost() = default;

    // Shows the save dialog with the suggested file name and caption; nullopt on Cancel. The
    // dialog itself asks before the confirmed name replaces an existing file.
    virtual std::optional<SaveChoice> askSavePath(const QString &fileName,
                                                  const QString &caption) = 0;
    // A file the dialog did not ask about would be replaced (the ".mid" or ".zip" beside the
    // confirmed name): true to replace it.
    virtual bool askReplace(const QString &path) = 0;
    // The warning with Yes and No after titles were skipped: true to go on.
    virtual bool askContinue(const QString &question) = 0;
    virtual void setHourglass(bool on) = 0;
    virtual void repaintMain() = 0;
    virtual void showError(const QString &text) = 0;
};
