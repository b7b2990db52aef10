// The library listings with 100,000 titles in 40 categories, 5,000 performers and 20 albums of
// 200 members: resident memory once everything is loaded as at start-up, and the time of the
// start-up load and of the list operations that touch every grid. Prints figures.
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryViews.h"
#include "store/Records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTitles = 100000;
constexpr int kCategories = 40;
constexpr int kPerformers = 5000;
constexpr int kAlbums = 20;
constexpr int kMembers = 200;

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

template <typename Encode, typename Rec>
void appendRecord(QByteArray &out, int size, Encode encode, const Rec &rec)
{
    const qsizetype at = out.size();
    out.resize(at + size);
    encode(rec, reinterpret_cast<std::uint8_t *>(out.data()) + at);
}

TitleRec title(int key)
{
    TitleRec rec;
    rec.live = true;
    rec.slot = key;
    rec.dataOffset = std::uint32_t(key - 1);
    rec.dataLength = 1;
    rec.titleKey = key;
    rec.categoryKey = key % kCategories + 1;
    rec.performerKey = key % kPerformers + 1;
    rec.duration = 30 + key % 400;
    rec.durationText = QStringLiteral("%1:%2")
                           .arg(rec.duration / 60)
                           .arg(rec.duration % 60, 2, 10, QLatin1Char('0'));
    rec.categoryName = QStringLiteral("Category %1").arg(rec.categoryKey);
    rec.firstName = QStringLiteral("First%1").arg(rec.performerKey);
    rec.lastName = QStringLiteral("Performer%1").arg(rec.performerKey);
    rec.artist = rec.firstName + QLatin1Char(' ') + rec.lastName;
    rec.title = QStringLiteral("A title of some length number %1").arg(key);
    rec.origin = QStringLiteral("/home/someone/Music/midi collection/folder %1/tune_%2.mid")
                     .arg(key % 300)
                     .arg(key);
    rec.dateObtained = 40000 + key / 7.0;
    return rec;
}

void makeLibrary(const QString &folder)
{
    QByteArray des;
    des.reserve(qsizetype(kTitles) * titlelayout::kSize);
    for (int key = 1; key <= kTitles; ++key)
        appendRecord(
            des, titlelayout::kSize, [](const TitleRec &r, std::uint8_t *o) { encodeTitle(r, o); },
            title(key));
    QByteArray categories;
    for (int key = 1; key <= kCategories; ++key)
        appendRecord(categories, categorylayout::kSize, encodeCategory,
                     CategoryRec{key, 0, 0, QStringLiteral("Category %1").arg(key)});
    QByteArray performers;
    for (int key = 1; key <= kPerformers; ++key)
        appendRecord(performers, performerlayout::kSize, encodePerformer,
                     PerformerRec{key, QStringLiteral("First%1").arg(key),
                                  QStringLiteral("Performer%1").arg(key), QString()});
    QByteArray albums;
    QByteArray members;
    for (int key = 1; key <= kAlbums; ++key) {
        appendRecord(albums, albumlayout::kSize, encodeAlbum,
                     AlbumRec{key, 0, 0, QStringLiteral("Album %1").arg(key)});
        for (int m = 0; m < kMembers; ++m) {
            TitleRec rec = title(1 + (key * 7919 + m * 104729) % kTitles);
            rec.albumKey = key;
            appendRecord(
                members, titlelayout::kSize,
                [](const TitleRec &r, std::uint8_t *o) { encodeTitle(r, o); }, rec);
        }
    }
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(folder + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", name);
    };
    write("Music.des", des);
    write("Music.dat", QByteArray(kTitles, 'z'));
    write("Categories.des", categories);
    write("Artists.des", performers);
    write("Albums_A.des", albums);
    write("Albums_AT.des", members);
}

void line(const char *what, qint64 ms)
{
    std::printf("%-58s %7lld ms\n", what, static_cast<long long>(ms));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With --write-library DIR it only writes the library files, for measuring the program.
    if (argc == 3 && std::strcmp(argv[1], "--write-library") == 0) {
        makeLibrary(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'));
        return 0;
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    makeLibrary(folder);
    const long before = residentKb();

    QElapsedTimer timer;
    timer.start();
    TDMM2 dm;
    dm.loadPerformers(folder);
    TCatList categories(folder);
    TAlbList albums(folder);
    TLibraryViews views(categories, albums);
    categories.load();
    dm.setCategories(&categories);
    dm.setViews(&views);
    if (dm.store().open(folder + QStringLiteral("Music")) != TMyDB::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(dm.store().errorText()));
        return 1;
    }
    const long storeOnly = residentKb();
    dm.store().loadIntoViews();
    categories.setStore(&dm.store());
    categories.setAlbums(&albums);
    albums.setStore(&dm.store());
    albums.load();
    line("start-up load (lists, store, every grid, albums)", timer.elapsed());
    const long loaded = residentKb();

    std::printf("%-58s %7.1f MB\n", "resident memory before loading (library files written)",
                before / 1024.0);
    std::printf("%-58s %7.1f MB\n", "resident memory with the store open (records in memory)",
                storeOnly / 1024.0);
    std::printf("%-58s %7.1f MB\n", "resident memory with everything loaded", loaded / 1024.0);
    std::printf("%-58s %7d\n", "titles in the summary grid", categories.summaryGrid().TitleCount());

    timer.restart();
    categories.refreshAllTotals();
    line("refresh all totals", timer.elapsed());

    for (const auto &[command, name] :
         {std::pair{SortCommand::Duration, "sort summary by duration"},
          {SortCommand::Origin, "sort summary by origin"},
          {SortCommand::DateObtained, "sort summary by date obtained"}}) {
        timer.restart();
        categories.sortActive(command);
        line(name, timer.elapsed());
    }

    timer.restart();
    categories.rename(2, QStringLiteral("Renamed category"));
    line("rename a category of 2,500 titles", timer.elapsed());
    timer.restart();
    categories.rename(3, QStringLiteral("Category 4"));
    line("merge a category of 2,500 titles into another", timer.elapsed());
    timer.restart();
    categories.deleteCategory(5);
    line("delete a category of 2,500 titles", timer.elapsed());
    // Imports: one title as a single file comes in (both grids re-sort and scroll to it), then
    // a bulk import of 10,000 quiet appends finished once.
    const QString packed = folder + QStringLiteral("packed.zip");
    QFile file(packed);
    file.open(QIODevice::WriteOnly);
    file.write("zip");
    file.close();
    const auto addOne = [&](AppendMode mode) {
        return dm.addTitle(packed, QStringLiteral("Imported"), mode, 45000, 100, 1, 1,
                           QStringLiteral("/tmp/imported.mid"));
    };
    timer.restart();
    addOne(AppendMode::Interactive);
    line("one interactive import (two grids re-sorted, totals)", timer.elapsed());
    timer.restart();
    for (int i = 0; i < 10000; ++i)
        addOne(AppendMode::Quiet);
    categories.finishAllGrids();
    line("10,000 quiet imports, then finish all grids", timer.elapsed());

    timer.restart();
    albums.save();
    line("save 20 albums of 200 members", timer.elapsed());
    std::printf("%-58s %7.1f MB\n", "resident memory at the end", residentKb() / 1024.0);
    dm.setViews(nullptr);
    return 0;
}
