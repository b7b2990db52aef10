/*
 * Implements the RecordingPages double and the Library fixture. RecordingPages stores each page
 * the lists create or update in maps keyed by category or album, and it fails the test on a
 * duplicate add or an unknown key instead of quietly creating entries. Library wires a data
 * module, category and album lists, and TLibraryViews inside a temporary folder. start must run
 * before anything uses dm, categories, albums or views, and restart takes them all down and runs
 * start again.
 */
#include "ListsTestSupport.h"

#include <gtest/gtest.h>

void RecordingPages::addCategoryPage(int key, const QString &tabCaption, const QString &viewAllText,
                                     const QString &caption, TMyStringGrid *grid)
{
    // QMap::insert replaces an existing entry, so the test goes on after this failure with the
    // newer page.
    EXPECT_FALSE(categories.contains(key)) << "a second page for category " << key;
    // Category pages have no count or time text, so those two fields stay empty.
    categories.insert(key, {tabCaption, viewAllText, caption, {}, {}, grid});
    categoryOrder << key;
}

void RecordingPages::renameCategoryPage(int key, const QString &tabCaption,
                                        const QString &viewAllText)
{
    // ASSERT_* returns from this void function, so an unknown key leaves both maps unchanged.
    ASSERT_TRUE(categories.contains(key));
    categories[key].tabCaption = tabCaption;
    categories[key].viewAll = viewAllText;
}

void RecordingPages::removeCategoryPage(int key)
{
    // When the active page is removed, the active key falls back to 0, the summary page.
    EXPECT_TRUE(categories.remove(key)) << "no page for category " << key;
    categoryOrder.removeAll(key);
    if (activeCategory == key)
        activeCategory = 0;
}

void RecordingPages::setCategoryCaption(int key, const QString &text)
{
    ASSERT_TRUE(categories.contains(key)) << key;
    categories[key].caption = text;
}

void RecordingPages::addAlbumPage(int key, const QString &tabCaption, const QString &name,
                                  const QString &caption, TMyStringGrid *grid)
{
    EXPECT_FALSE(albums.contains(key)) << "a second page for album " << key;
    // A new album page starts with the count "0" and the time "0:00".
    albums.insert(key,
                  {tabCaption, name, caption, QStringLiteral("0"), QStringLiteral("0:00"), grid});
}

void RecordingPages::renameAlbumPage(int key, const QString &tabCaption, const QString &name)
{
    ASSERT_TRUE(albums.contains(key));
    albums[key].tabCaption = tabCaption;
    // For album pages, viewAll holds the album's name.
    albums[key].viewAll = name;
}

void RecordingPages::removeAlbumPage(int key)
{
    EXPECT_TRUE(albums.remove(key)) << "no page for album " << key;
    if (shownAlbum == key)
        shownAlbum = 0;
    if (selectedAlbum == key)
        selectedAlbum = 0;
}

void RecordingPages::setAlbumTotals(int key, const QString &caption, const QString &countText,
                                    const QString &timeText)
{
    ASSERT_TRUE(albums.contains(key)) << key;
    albums[key].caption = caption;
    albums[key].countText = countText;
    albums[key].timeText = timeText;
}

// The folder path ends in '/', because names such as "Music" are appended to it directly.
Library::Library() : folder(dir.path() + QLatin1Char('/'))
{
}

Library::~Library()
{
    // The store's views and the lists refer to each other: unlink before they go.
    if (dm)
        dm->setViews(nullptr);
}

void Library::start()
{
    dm = std::make_unique<TDMM2>();
    dm->setFeedback(&feedback);
    dm->setProgramFolder(folder);
    dm->loadPerformers(folder);
    categories = std::make_unique<TCatList>(folder);
    albums = std::make_unique<TAlbList>(folder);
    views = std::make_unique<TLibraryViews>(*categories, *albums);
    categories->setPages(&pages);
    albums->setPages(&pages);
    albums->setFeedback(&feedback);
    ASSERT_TRUE(categories->load()) << qPrintable(categories->errorText());
    // The data module gets the categories and views before the store opens, and loadIntoViews runs
    // only after setViews.
    dm->setCategories(categories.get());
    dm->setViews(views.get());
    ASSERT_EQ(store().open(folder + QStringLiteral("Music")), TMyDB::OpenResult::Opened);
    store().loadIntoViews();
    categories->setStore(&store());
    categories->setAlbums(albums.get());
    albums->setStore(&store());
    // Albums load last, after they have been given the store.
    ASSERT_TRUE(albums->load()) << qPrintable(albums->errorText());
}

void Library::shutDown()
{
    EXPECT_TRUE(albums->save()) << qPrintable(albums->errorText());
    EXPECT_TRUE(categories->save()) << qPrintable(categories->errorText());
    dm->close();
}

void Library::restart()
{
    // The views are unlinked first and destroyed before the lists, because TLibraryViews was built
    // with references to *categories and *albums.
    dm->setViews(nullptr);
    views.reset();
    albums.reset();
    categories.reset();
    dm.reset();
    // A fresh RecordingPages means the reload must create every page again; the add methods fail
    // the test on any duplicate.
    pages = RecordingPages();
    start();
}

int Library::add(const QString &title, const QString &category, const QString &first,
                 const QString &last, int seconds, AppendMode mode)
{
    const int categoryKey = categories->getOrCreate(category);
    const int performerKey = dm->performerList()->getOrCreate(first, last);
    // Every add rewrites the same one-byte packed.zip as the title's source archive.
    const QString source = dir.filePath(QStringLiteral("packed.zip"));
    writeFile(source, QByteArray("x"));
    const int key = dm->addTitle(source, title, mode, 45000.5, seconds, performerKey, categoryKey,
                                 QStringLiteral("/music/") + title + QStringLiteral(".mid"));
    // A key of zero or less means the store refused the title; the store's error text is printed.
    EXPECT_GT(key, 0) << qPrintable(store().errorText());
    return key;
}

QString Library::keysOf(const TMyStringGrid &grid)
{
    QStringList keys;
    grid.AllKeys(keys);
    return keys.join(QLatin1Char(','));
}
