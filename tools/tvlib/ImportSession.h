#pragma once

#include "LibraryAccess.h"
#include "acquisition/ImportPipeline.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "zip/ZipOperations.h"

#include <memory>

// A silent import asks nothing; what it would show goes to stderr.
class TerminalImportHost : public ImportHost, public TZipProgressSink
{
public:
    bool cancelFlag() const override { return false; }
    void beep() override {}
    void showInformation(const QString &text) override { complain(text); }
    void showError(const QString &text) override { complain(text); }
    Answer askError(const QString &) override { return Answer::No; }
    Answer askConfirmation(const QString &) override { return Answer::No; }
    void repaintMain() override {}
    void setHourglass(bool) override {}
    std::optional<QString> runArchiveWindow(const ArchiveJob &) override { return std::nullopt; }
    bool archiveWindowVisible() const override { return false; }
    void setArchiveExtractCaption(const QString &) override {}
    void setArchiveMembersDone(int) override {}
    void refreshCategoryViews() override {}

    void pumpMessages() override {}
    bool isWindowVisible(Window) const override { return false; }
    bool isWindowCancelled(Window) const override { return false; }
    void startPercentBar(Window) override {}
    void setPercent(Window, int) override {}
    void showError(const QString &text, Sound) override { complain(text); }

    static void complain(const QString &text);
};

// The library of a tvlib command opened for importing: categories, performers, the title store
// and the import pipeline over them. The store is released when the session ends.
class ImportSession
{
public:
    // Answers nullptr after printing why (exitCode then holds 2).
    static std::unique_ptr<ImportSession> open(const TvlibArgs &args, int &exitCode);
    ~ImportSession();

    TImportPipeline &pipeline() { return m_pipeline; }
    TCatList &categories() { return m_categories; }
    TDMM2 &dmm2() { return m_dmm2; }

private:
    ImportSession(const QString &folder, const QString &tempZips);

    TerminalFeedback m_feedback;
    TCatList m_categories;
    TDMM2 m_dmm2;
    TerminalImportHost m_host;
    TZipOperations m_zip;
    TImportPipeline m_pipeline;
};

// Folders among `paths` walked for their MIDI files and ZIP archives, sorted, in place of the
// folder; files stay as they are.
QStringList expandFolders(const QStringList &paths);

// The options `import` and `scan` share: --category NAME, --artist "Last, First" and
// --no-duplicates, the rest being paths. The defaults are the caller's. Answers false, after
// saying why on stderr, for an unknown option or no path.
struct ImportOptions
{
    QString category;
    QString artist;
    DuplicateCheck duplicates = DuplicateCheck::Off;
    QStringList paths;

    bool parse(const TvlibArgs &args, const char *command, const char *needs);
};
