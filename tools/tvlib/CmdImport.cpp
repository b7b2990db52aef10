#include "ImportSession.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <cstdio>

// Imports files, archives and the MIDI files and archives under folders silently: one line per
// file, its status, a tab and its path. Exit 1 when any file was not imported whole.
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
    int code = 0;
    const auto session = ImportSession::open(args, code);
    if (!session)
        return code;
    TImportPipeline &pipeline = session->pipeline();
    files = expandFolders(files);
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
    return result;
}
