// Builds a library of generated titles in a program folder, through the same data module and
// lists the program uses, for trying the library window on a library of a useful size:
//   make_library <folder> <titles> <categories> <albums>
#include "app/LibraryTabs.h"
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryViews.h"
#include "ui/ExtPageControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QVBoxLayout>
#include <cstdio>

int main(int argc, char **argv)
{
    // The platform must be set before QApplication exists, because it is read at construction.
    // This lets the tool build its widgets with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_library <folder> <titles> <categories> <albums>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + '/';
    // std::atoi gives 0 for text that is not a number, so a bad count builds nothing of that kind.
    const int titles = std::atoi(argv[2]);
    // Categories are at least 1, so the modulo below never divides by zero. Titles and albums may
    // be 0, and then their loops do not run.
    const int categoryCount = std::max(std::atoi(argv[3]), 1);
    const int albumCount = std::atoi(argv[4]);
    QDir().mkpath(folder);

    // The frames carry the pages of LibraryTabs, which the lists get through setPages before
    // anything is loaded.
    QFrame albumPanel, categoryPanel;
    new QVBoxLayout(&albumPanel);
    new QVBoxLayout(&categoryPanel);
    TDMM2 dm;
    dm.setProgramFolder(folder);
    dm.loadPerformers(folder);
    TCatList categories(folder);
    TAlbList albums(folder);
    TLibraryViews views(categories, albums);
    LibraryTabs pages(&albumPanel, &categoryPanel, categories.summaryGrid());
    categories.setPages(&pages);
    albums.setPages(&pages);
    // The order of the steps: categories load, then the store opens and fills the views, then
    // albums load with the store set. Each failed step exits with 1; a usage error exits with 2.
    if (!categories.load())
        return 1;
    dm.setCategories(&categories);
    dm.setViews(&views);
    if (dm.store().open(folder + "Music") != TMyDB::OpenResult::Opened)
        return 1;
    dm.store().loadIntoViews();
    categories.setStore(&dm.store());
    categories.setAlbums(&albums);
    albums.setStore(&dm.store());
    if (!albums.load())
        return 1;

    const QStringList styles = {"Rock",    "Jazz", "Folk",   "Classical", "Blues",
                                "Country", "Soul", "Reggae", "Latin",     "Ambient"};
    const QStringList first = {"Ann", "Bob", "Carla", "Dan", "Eve", "Finn"};
    const QStringList last = {"Miller", "Stone", "Rivers", "Kato", "Novak"};
    // Every title is added from this one-byte file, which is removed after the loop.
    const QString packed = folder + "packed.tmp";
    QFile f(packed);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    QList<int> keys;
    for (int i = 0; i < titles; ++i) {
        // Categories cycle through at most ten styles. With 3 categories, i = 3 gives 3 % 3 = 0,
        // so title 4 is Rock again.
        const QString category = styles[i % std::min(categoryCount, int(styles.size()))];
        const int categoryKey = categories.getOrCreate(category);
        const int performerKey =
            dm.performerList()->getOrCreate(first[i % first.size()], last[i % last.size()]);
        // The number is padded to three digits: i = 0 gives "Tune 001".
        const QString title = QStringLiteral("Tune %1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const int key =
            dm.addTitle(packed, title, AppendMode::Quiet, 45000.5 + i, 60 + (i * 37) % 400,
                        performerKey, categoryKey, "/music/" + title + ".mid");
        // Only keys above zero are kept as added titles, so a failed add is left out of the albums
        // and of the printed count.
        if (key > 0)
            keys << key;
    }
    QFile::remove(packed);
    for (int a = 0; a < albumCount; ++a) {
        const int key = albums.getOrCreate(QStringLiteral("Album %1").arg(a + 1));
        // The album's page is made current before addTitles is called with AlbumGrid and -1
        // positions.
        pages.Albums->setCurrentIndex(pages.albumPageIndex(key));
        QStringList members;
        // Album a takes every (7 + a)-th title, starting at index a. Album 1 (a = 0) gets indices
        // 0, 7, 14 and so on; album 2 gets 1, 9, 17 and so on.
        for (int i = a; i < keys.size(); i += 7 + a)
            members << QString::number(keys[i]);
        albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, members);
    }
    // Albums and categories are saved before the data module closes.
    albums.save();
    categories.save();
    dm.close();
    std::printf("%d titles in %d categories and %d albums in %s\n", int(keys.size()),
                categories.count(), albums.count(), qPrintable(folder));
    return 0;
}
