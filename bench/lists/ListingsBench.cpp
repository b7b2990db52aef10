// The library listings with 100,000 titles in 40 categories, 5,000 performers and 20 albums of
// 200 members: resident memory once everything is loaded as at start-up, and the time of the
// start-up load and of the list operations that touch every grid. Prints figures.
#include "GeneratedLibrary.h"
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryViews.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

// Reads the VmRSS line of /proc/self/status in kB: the rest of the line, "  51200 kB", trims to
// "51200 kB", and its first word gives 51200. Gives −1 when the file or the line is missing.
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
        // The folder gets its trailing slash here, as write expects.
        benchlibrary::write(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'));
        return 0;
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    benchlibrary::write(folder);
    // The three readings separate the process before loading, with the store open, and with grids
    // and albums loaded.
    const long before = residentKb();

    QElapsedTimer timer;
    // The start-up time covers everything up to albums.load, opening the store included.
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

    // The first pair is spelled std::pair so the braced list deduces one element type; the later
    // entries convert to it.
    for (const auto &[command, name] :
         {std::pair{SortCommand::Duration, "sort summary by duration"},
          {SortCommand::Origin, "sort summary by origin"},
          {SortCommand::DateObtained, "sort summary by date obtained"}}) {
        timer.restart();
        categories.sortActive(command);
        line(name, timer.elapsed());
    }

    timer.restart();
    // Category 2 holds 100,000 / 40 = 2,500 titles.
    categories.rename(2, QStringLiteral("Renamed category"));
    line("rename a category of 2,500 titles", timer.elapsed());
    timer.restart();
    // Category 3 takes the name category 4 already has.
    categories.rename(3, QStringLiteral("Category 4"));
    line("merge a category of 2,500 titles into another", timer.elapsed());
    timer.restart();
    categories.deleteCategory(5);
    line("delete a category of 2,500 titles", timer.elapsed());
    // Imports: one title as a single file comes in (both grids re-sort and scroll to it), then
    // a bulk import of 10,000 quiet appends finished once.
    const QString packed = folder + QStringLiteral("packed.zip");
    // A three-byte file is the packed source of every import below.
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
    // The quiet imports leave the grids to one finishAllGrids call, which is timed with them.
    for (int i = 0; i < 10000; ++i)
        addOne(AppendMode::Quiet);
    categories.finishAllGrids();
    line("10,000 quiet imports, then finish all grids", timer.elapsed());

    timer.restart();
    albums.save();
    line("save 20 albums of 200 members", timer.elapsed());
    std::printf("%-58s %7.1f MB\n", "resident memory at the end", residentKb() / 1024.0);
    // views is destroyed before dm at the end of main, so dm's pointer to it is cleared first.
    dm.setViews(nullptr);
    return 0;
}
