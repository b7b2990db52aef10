#include "LibraryAccess.h"
#include "TerminalZip.h"
#include "acquisition/ArchiveCreator.h"
#include "acquisition/TitleSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstdio>

// Writes titles into a folder as MIDI files named after them (with a ZIP file beside each when
// asked): one line per key, its status, a tab and the MIDI file written. Two titles of one name
// get distinct files, as in an archive; a file already there is replaced. Exit 1 when any title
// was not written.
int cmdExport(const TvlibArgs &args)
{
    QStringList words = args.words;
    SaveFilter filter = SaveFilter::Midi;
    if (!words.isEmpty() && words.first() == QLatin1String("--zip")) {
        filter = SaveFilter::Compressed;
        words.removeFirst();
    }
    if (words.size() < 2) {
        std::fprintf(stderr, "tvlib: export needs a folder and at least one title key\n");
        return 2;
    }
    const QString folder = words.takeFirst();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "tvlib: there is no folder %s\n", qPrintable(folder));
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    TerminalZip zip;
    if (!zip.attach(store))
        return 2;

    const QDir target(folder);
    QSet<QString> used;
    int result = 0;
    for (const QString &word : words) {
        bool number = false;
        const qint32 key = word.trimmed().toInt(&number);
        TitleRec rec;
        QString status;
        QString path;
        if (!number || !store.getRecord(key, rec) || !rec.live) {
            status = QStringLiteral("No such title");
        } else {
            path = target.filePath(archiveMemberName(rec.title, key, used));
            status = writeTitleFiles(store, zip.operations(), zip.scratchFolder(), key,
                                     saveTargets(path, filter));
            if (status.isEmpty())
                status = QStringLiteral("OK");
            else
                path.clear();
        }
        if (status != QLatin1String("OK"))
            result = 1;
        std::printf("%s\t%s\n", qPrintable(status), qPrintable(path));
    }
    std::fflush(stdout);
    return result;
}
