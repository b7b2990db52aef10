/*
 * Runs the import command: it parses the shared import options with this command's defaults, opens
 * an import session and expands folders into their sorted MIDI and ZIP files. Each file goes to
 * the pipeline in silent mode, and stdout gets its status, a tab and its path in native form. The
 * exit code is 2 for bad options, an empty category or a library that does not open, 1 when any
 * status differs from the OK status, and 0 otherwise.
 */
#include "ImportSession.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <cstdio>

// Imports files, archives and the MIDI files and archives under folders silently: one line per
// file, its status, a tab and its path. Exit 1 when any file was not imported whole.
int cmdImport(const TvlibArgs &args)
{
    ImportOptions options;
    options.category = QStringLiteral("Windows default");
    options.artist = QStringLiteral("Unknown");
    if (!options.parse(args, "import", "file"))
        return 2;
    const QString &category = options.category;
    const QString &artist = options.artist;
    const DuplicateCheck duplicates = options.duplicates;
    if (category.trimmed().isEmpty()) {
        std::fprintf(stderr, "tvlib: the category name is empty\n");
        return 2;
    }
    int code = 0;
    const auto session = ImportSession::open(args, code);
    if (!session)
        return code;
    TImportPipeline &pipeline = session->pipeline();
    const QStringList files = expandFolders(options.paths);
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
        // An empty status from the pipeline is replaced by this text, and it still counts as a
        // failure.
        if (status.isEmpty())
            status = QStringLiteral("Not a MIDI file or ZIP archive by its name");
        if (status != ImportStatus::kOk)
            result = 1;
        std::printf("%s\t%s\n", qPrintable(status), nativepath::toNative(file).constData());
    }
    std::fflush(stdout);
    return result;
}
