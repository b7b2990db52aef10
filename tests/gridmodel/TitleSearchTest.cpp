/*
 * Tests the title search over a grid: how text is folded for comparison, how every query word must
 * match a field of one title, and how the grid's display switches between the search results and
 * the whole grid. Each test builds a TMyStringGrid, attaches a TTitleSearch to it and sets
 * queries. While a query is active, the grid's shownRows points at the search's results grid;
 * otherwise it points at the grid itself. Changes to the source grid re-run the search from the
 * event loop. Album result rows map back to source rows, and the search empties itself once its
 * source grid is destroyed.
 */
#include "gridmodel/TitleSearch.h"
#include "store/DurationText.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QStringList kSixColumns = {"Category", "Artist", "Title",
                                 "Duration", "Origin", "Date obtained"};
const QStringList kAlbumColumns = {"Artist", "Title", "Duration"};

// Builds a title record from the given fields. The artist string serves as both the last name and
// the full artist, and the duration text is derived from the same seconds so that text and number
// agree.
TitleRec title(int key, const QString &name, const QString &artist, const QString &category,
               const QString &origin, int seconds = 60)
{
    TitleRec rec;
    rec.titleKey = key;
    rec.duration = seconds;
    rec.durationText = durationText(seconds);
    rec.categoryName = category;
    rec.lastName = artist;
    rec.artist = artist;
    rec.title = name;
    rec.origin = origin;
    return rec;
}

// A small library with accents in every field the search looks at.
void fill(TMyStringGrid &grid)
{
    grid.SetColumns(kSixColumns);
    grid.AddTitle(title(1, "Für Elise", "Beethoven", "Klassik", "/music/elise.mid", 180));
    grid.AddTitle(title(2, "Mondscheinsonate", "Beethoven", "Klassik", "/music/mond.mid", 300));
    grid.AddTitle(title(3, "Gymnopédie No. 1", "Érik Satie", "Piano", "/music/gym.mid", 200));
    grid.AddTitle(title(4, "Take Five", "Dave Brubeck", "JAZZ", "/jazz/ÇA VA.mid", 320));
    grid.AddTitle(title(5, "Straße", "Ödön Lieder", "Volksmusik", "/music/strasse.mid", 90));
    // Key 6 mixes several kinds of text. It has full-width Latin letters, Greek with a tonos and
    // CJK characters. Its origin writes é as e followed by a combining acute accent, so only
    // folding that decomposes characters and drops the marks can match it.
    grid.AddTitle(
        title(6, "Ｓｏｎｇ ΣΟΦΊΑ", "東京 Café", "Welt", "/music/e\u0301te\u0301.mid", 10));
}

// Collects the keys of the data rows in order. It starts at row 1 to skip the caption row, and
// rows that have no record are left out.
QList<int> keysOf(const TMyStringGrid &grid)
{
    QList<int> keys;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (const TShortRec *rec = grid.rowRec(row))
            keys << rec->key;
    return keys;
}

TEST(TitleSearch, FoldDropsCaseAndAccents)
{
    // fold lowercases, strips accents and turns tabs and newlines into spaces. The trailing
    // newline comes back as a trailing space, so fold does not trim.
    EXPECT_EQ(TTitleSearch::fold("Für ÉLISE"), "fur elise");
    EXPECT_EQ(TTitleSearch::fold("Ça\tva\n"), "ca va ");
    EXPECT_EQ(TTitleSearch::fold("ＡＢＣ"), "abc"); // compatibility forms fold too
}

TEST(TitleSearch, QueriesMatchEveryWordInAnyField)
{
    TMyStringGrid grid;
    fill(grid);
    TTitleSearch search(grid);
    const struct
    {
        const char *query;
        QList<int> keys;
    } cases[] = {
        {"elise", {1}},          // accent in the text, none in the query
        {"ÉLISE", {1}},          // accent and case in the query
        {"beethoven", {1, 2}},   // artist
        {"klassik sonate", {2}}, // category and a part of the title
        {"sonate klassik", {2}}, // order of words does not matter
        {"beethoven satie", {}}, // every word must match the same title
        {"satie", {3}},          // "Érik Satie"
        {"gymnopedie", {3}},     // decomposed é
        {"ca va", {4}},          // origin, upper-case Ç
        {"jazz", {4}},           // origin folder and category
        {"odon", {5}},           // Ö
        {"MUSIC   mond", {2}},   // blanks between words
        {"zzz", {}},             // no match
        {"Elise\tgym", {}},      // a word never spans two titles
        {"mid\nfive", {4}},
        {"song σοφια", {6}}, // full-width letters, Greek with a tonos
        {"東京 cafe", {6}},
        {"ete", {6}}, // combining accents in the stored text
    };
    // For each query, the result keys, the shown count and the grid's shownRows pointer must
    // agree. The pointer check shows that an active search redirects the grid's display to its
    // results.
    for (const auto &c : cases) {
        search.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(keysOf(search.results()), c.keys) << c.query;
        EXPECT_EQ(search.shownCount(), c.keys.size()) << c.query;
        EXPECT_EQ(grid.shownRows(), &search.results()) << c.query;
    }
}

TEST(TitleSearch, BlankQueryShowsEveryRow)
{
    TMyStringGrid grid;
    fill(grid);
    TTitleSearch search(grid);
    // Only key 3 is in the Piano category, so the shown seconds are its 200 while the total still
    // counts all six titles.
    search.setQuery("piano");
    QStringList keys;
    grid.ShownKeys(keys);
    EXPECT_EQ(keys, QStringList{"3"});
    EXPECT_EQ(search.shownSeconds(), 200);
    EXPECT_EQ(search.totalCount(), 6);

    // A query made only of blanks counts as no query: the search goes inactive and shownRows
    // points back at the grid.
    search.setQuery("   ");
    EXPECT_FALSE(search.isActive());
    EXPECT_EQ(grid.shownRows(), &grid);
    grid.ShownKeys(keys);
    EXPECT_EQ(keys, (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST(TitleSearch, ChangesOfTheSourceRunTheSearchAgainOnce)
{
    TMyStringGrid grid;
    fill(grid);
    TTitleSearch search(grid);
    search.setQuery("beethoven");
    // Results row 2 is key 2, because the query "beethoven" yields keys 1 and 2 in that order.
    search.results().SetSelected(2, true); // "Mondscheinsonate" marked
    QSignalSpy refreshed(&search, &TTitleSearch::resultsChanged);

    // There are three source changes: a new Beethoven title, the deletion of key 1, and key 3
    // replaced with an artist that now matches "beethoven".
    grid.AddTitle(title(7, "Eroica", "Beethoven", "Klassik", "/music/eroica.mid", 900));
    grid.DeleteRowByKey(1);
    TitleRec renamed = title(3, "Gymnopédie", "Beethoven?", "Piano", "/music/gym.mid", 200);
    grid.ReplaceTitle(renamed, Resort::No);
    EXPECT_EQ(refreshed.count(), 0); // deferred to the event loop
    QCoreApplication::processEvents();

    // The three changes coalesce into a single re-run. The mark on key 2 survives it, and the
    // seconds sum 300 + 200 + 900 for keys 2, 3 and 7.
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(keysOf(search.results()), (QList<int>{2, 3, 7}));
    QStringList marked;
    search.results().SelectedKeys(marked);
    EXPECT_EQ(marked, QStringList{"2"});
    EXPECT_EQ(search.shownSeconds(), 300 + 200 + 900);
}

TEST(TitleSearch, AlbumMatchesMapBackToTheirRows)
{
    TMyStringGrid album;
    album.SetColumns(kAlbumColumns);
    album.setReorderable(true);
    album.setSortable(true);
    const TitleRec elise = title(1, "Für Elise", "Beethoven", "Klassik", "/a.mid");
    const TitleRec five = title(4, "Take Five", "Brubeck", "Jazz", "/b.mid");
    // Album rows repeat titles: rows 1 to 4 hold keys 4, 1, 4, 1. The two Elise matches therefore
    // come from source rows 2 and 4.
    for (const TitleRec &rec : {five, elise, five, elise})
        album.AddAlbumEntry(rec);
    TTitleSearch search(album);
    search.setQuery("elise");
    // The results grid refuses sorting and reordering, although the album grid allows both.
    EXPECT_FALSE(search.results().isSortable());
    EXPECT_FALSE(search.results().isReorderable());
    ASSERT_EQ(search.results().TitleCount(), 2);
    EXPECT_EQ(search.sourceRow(1), 2);
    EXPECT_EQ(search.sourceRow(2), 4);
    // A row past the end of the results maps to -1.
    EXPECT_EQ(search.sourceRow(3), -1);
    // ofResults leads from a results grid back to its search and gives nullptr for a grid that is
    // not a results grid.
    EXPECT_EQ(TTitleSearch::ofResults(&search.results()), &search);
    EXPECT_EQ(TTitleSearch::ofResults(&album), nullptr);
}

TEST(TitleSearch, SourceGoneLeavesAnEmptySearch)
{
    auto grid = std::make_unique<TMyStringGrid>();
    fill(*grid);
    TTitleSearch search(*grid);
    search.setQuery("five");
    // Destroying the grid clears the search's source pointer and its totals. A later query and a
    // pass of the event loop must then run without any grid.
    grid.reset();
    EXPECT_EQ(search.source(), nullptr);
    EXPECT_EQ(search.totalCount(), 0);
    search.setQuery("elise"); // must not touch the grid that went
    QCoreApplication::processEvents();
}

} // namespace
