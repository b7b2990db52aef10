/*
 * Runs the drive-scan import from a shell. The default category is "FullScan" followed by today's
 * date in ISO form, and the artist is the scan artist. Every root folder is checked before the
 * library is opened. The category and artist are then checked against the session's category and
 * performer lists. The folders are walked for MIDI files, and the job is run through TScanImport
 * with callbacks that print one line per file and send errors to stderr. The exit code is 0 once
 * the import has run, and 2 for bad options, a missing root or an invalid choice.
 */
#include "ImportSession.h"
#include "acquisition/FolderWalk.h"
#include "acquisition/ScanImport.h"
#include "acquisition/ScanRules.h"
#include "platform/NativePath.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

// The drive scan from a shell: walks the folders for MIDI files and imports what it found in
// sorted order into one category and artist; one line per file, then a summary line.
int cmdScan(const TvlibArgs &args)
{
    ImportOptions options;
    options.category = QStringLiteral("FullScan ") + QDate::currentDate().toString(Qt::ISODate);
    options.artist = ScanRules::kSystemScanArtist;
    if (!options.parse(args, "scan", "folder"))
        return 2;
    const QString &category = options.category;
    const QString &artist = options.artist;
    const DuplicateCheck duplicates = options.duplicates;
    const QStringList &roots = options.paths;
    for (const QString &root : roots) {
        if (!nativepath::isDir(root)) {
            std::fprintf(stderr, "tvlib: Could not find directory: %s\n", qPrintable(root));
            return 2;
        }
    }
    int code = 0;
    const auto session = ImportSession::open(args, code);
    if (!session)
        return code;
    QStringList categoryNames;
    QList<int> categoryKeys;
    session->categories().fillNameLists(categoryNames, categoryKeys);
    // When the session has no performer list, the artist is checked against an empty list of
    // names.
    const auto validCategory = ScanRules::validCategory(category, categoryNames);
    const auto validArtist = ScanRules::validArtist(
        artist, session->dmm2().performerList()
                    ? ScanRules::artistDisplayNames(*session->dmm2().performerList())
                    : QStringList());
    if (!validCategory || !validArtist) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(ScanRules::kInvalidChoice));
        return 2;
    }

    // The walk and the import take a cancel flag, and this one stays false.
    const bool never = false;
    TFolderWalk walk(WalkMask::Midi, never);
    ScanImportJob job;
    for (const QString &root : roots)
        walk.walk(QDir(root).absolutePath(), job.files);
    job.categoryName = *validCategory;
    job.lastName = validArtist->last;
    job.firstName = validArtist->first;
    job.duplicates = duplicates;

    TScanImport::Callbacks callbacks;
    // A file imported with an empty status is reported as "Not imported".
    callbacks.fileDone = [](int, const QString &path, const QString &status) {
        std::printf("%s\t%s\n",
                    qPrintable(status.isEmpty() ? QStringLiteral("Not imported") : status),
                    nativepath::toNative(path).constData());
    };
    callbacks.error = [](const QString &text) { TerminalImportHost::complain(text); };
    TScanImport import(session->pipeline(), session->categories(), session->dmm2());
    const int added = import.run(job, never, callbacks);
    std::printf("scanned %d directories, found %d files, imported %d\n", walk.directories(),
                walk.files(), added);
    std::fflush(stdout);
    // Folders that could not be read are only reported on stderr, and the exit code stays 0.
    if (walk.unreadable() > 0)
        std::fprintf(stderr, "tvlib: %d folders could not be read\n", walk.unreadable());
    return 0;
}
