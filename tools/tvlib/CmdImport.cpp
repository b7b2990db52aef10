#include "LibraryAccess.h"
#include "acquisition/ImportPipeline.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "platform/NativePath.h"
#include "zip/ZipOperations.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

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

private:
    static void complain(const QString &text)
    {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(text));
    }
};

} // namespace

// Imports files and archives silently: one line per file, its status, a tab and its path.
// Exit 1 when any file was not imported whole.
int cmdImport(const TvlibArgs &args)
{
    QString category = QStringLiteral("Windows default");
    QString artist = QStringLiteral("Unknown");
    DuplicateCheck duplicates = DuplicateCheck::Off;
    QStringList files;
    for (int i = 0; i < args.words.size(); ++i) {
        const QString &w = args.words[i];
        if ((w == QLatin1String("--category") || w == QLatin1String("--artist")) &&
            i + 1 < args.words.size()) {
            (w == QLatin1String("--category") ? category : artist) = args.words[++i];
        } else if (w == QLatin1String("--no-duplicates")) {
            duplicates = DuplicateCheck::On;
        } else if (w.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "tvlib: import does not know %s\n", qPrintable(w));
            return 2;
        } else {
            files << w;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "tvlib: import needs at least one file\n");
        return 2;
    }
    if (category.trimmed().isEmpty()) {
        std::fprintf(stderr, "tvlib: the category name is empty\n");
        return 2;
    }
    if (!QFileInfo(args.folder).isDir()) {
        std::fprintf(stderr, "tvlib: there is no folder %s\n", qPrintable(args.folder));
        return 2;
    }
    // Statuses name scratch paths: they read best absolute.
    const QString folder = QDir(args.folder).absolutePath() + QLatin1Char('/');
    const QString tempZips = folder + QStringLiteral("TempZips/");
    if (!QDir().mkpath(tempZips)) {
        std::fprintf(stderr, "tvlib: cannot make the folder %s\n", qPrintable(tempZips));
        return 2;
    }

    TerminalFeedback feedback;
    TCatList categories(args.folder);
    if (!categories.load()) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(categories.errorText()));
        return 2;
    }
    TDMM2 dmm2;
    dmm2.setFeedback(&feedback);
    dmm2.setCategories(&categories);
    const TPerfList &performers = dmm2.loadPerformers(args.folder);
    for (const QString &note : categories.loadNotes() + performers.loadNotes())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(note));
    categories.setStore(&dmm2.store());
    switch (dmm2.store().open(args.folder + QLatin1String(kLibraryBase))) {
    case TMyDB::OpenResult::Opened:
        break;
    case TMyDB::OpenResult::Locked:
        std::fprintf(stderr,
                     "tvlib: the library in %s is in use by another program (is Tunevarium "
                     "running?); close it and try again\n",
                     qPrintable(args.folder));
        return 2;
    case TMyDB::OpenResult::Failed:
        std::fprintf(stderr, "tvlib: cannot open the library in %s: %s\n", qPrintable(args.folder),
                     qPrintable(dmm2.store().errorText()));
        return 2;
    }

    TerminalImportHost host;
    TZipOperations zip(host);
    TImportPipeline pipeline(dmm2, categories, zip, host, folder, tempZips);
    int result = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        const QString path = info.absoluteFilePath();
        QString status;
        if (!nativepath::isFile(path))
            status = QStringLiteral("No such file");
        else
            status = pipeline.ImportFile(path, storedText(info.fileName()), category, artist,
                                         storedText(path), ImportMode::Silent, duplicates);
        if (status.isEmpty())
            status = QStringLiteral("Not a MIDI file or ZIP archive by its name");
        if (status != ImportStatus::kOk)
            result = 1;
        std::printf("%s\t%s\n", qPrintable(status), nativepath::toNative(file).constData());
    }
    std::fflush(stdout);
    dmm2.store().release();
    return result;
}
