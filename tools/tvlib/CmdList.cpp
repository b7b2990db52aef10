#include "LibraryAccess.h"
#include "lists/CatList.h"
#include "lists/PerfList.h"
#include "store/DayCount.h"

#include <QFile>

#include <cstdio>

namespace {

// One line per title: fields never carry the separators.
QString field(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace

int cmdList(const TvlibArgs &args)
{
    if (!args.words.isEmpty()) {
        std::fprintf(stderr, "tvlib: list takes no arguments\n");
        return 2;
    }
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;
    // Names come from the lists, which keep them whole; a title whose category or performer
    // is missing from them shows the copy in its own record.
    TCatList categories(args.folder);
    if (QFile::exists(categories.filePath()) && !categories.load())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(categories.errorText()));
    TPerfList performers(args.folder);
    if (!performers.load())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(performers.errorText()));
    for (int position = 1; position <= store.count(); ++position) {
        TitleRec rec;
        if (!store.getRecordAt(position, rec) || !rec.live)
            continue;
        if (const QString name = categories.nameOfKey(rec.categoryKey); !name.isEmpty())
            rec.categoryName = name;
        QString first;
        QString last;
        performers.performerNames(rec.performerKey, first, last);
        if (const QString artist = (first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed();
            !artist.isEmpty())
            rec.artist = artist;
        const QString line = QStringList{QString::number(rec.titleKey),
                                         field(rec.categoryName),
                                         field(rec.artist),
                                         field(rec.title),
                                         field(rec.durationText),
                                         field(store.fullOrigin(rec.titleKey)),
                                         daycount::text(rec.dateObtained)}
                                 .join(QLatin1Char('\t'));
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
