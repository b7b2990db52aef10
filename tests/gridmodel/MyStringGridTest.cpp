/*
 * Tests TMyStringGrid, a table model whose row 0 holds the column captions and whose rows 1 and up
 * each hold one title as a TShortRec, or nothing. The fixtures attach a fatal
 * QAbstractItemModelTester, so every structural change must send matching model signals. The tests
 * cover the sort order per column set, the key-to-row index after every kind of edit, selection
 * marks and their save and restore, album rows that carry an album ref and can be inserted, moved
 * or copied, and column widths fitted to captions and cell texts. One more test checks that a
 * TShortRec built straight from stored title bytes equals one built from the decoded record.
 */
#include "gridmodel/MyStringGrid.h"
#include "store/DurationText.h"
#include "store/ShortString.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

const QStringList kSixColumns = {"Category", "Artist", "Title",
                                 "Duration", "Origin", "Date obtained"};
const QStringList kFiveColumns = {"Artist", "Title", "Duration", "Origin", "Date obtained"};
const QStringList kAlbumColumns = {"Artist", "Title", "Duration"};

// Builds a title with fixed category key 3 and performer key 7; the artist is first name, a space
// and the last name, trimmed, and the duration text comes from durationText, so the fields agree
// the way stored records do.
TitleRec title(int key, const QString &name, int seconds = 60, const QString &last = "Last",
               const QString &first = "First", const QString &category = "Cat",
               const QString &origin = "/music/x.mid", double obtained = 40000)
{
    TitleRec rec;
    rec.titleKey = key;
    rec.categoryKey = 3;
    rec.performerKey = 7;
    rec.duration = seconds;
    rec.durationText = durationText(seconds);
    rec.categoryName = category;
    rec.lastName = last;
    rec.firstName = first;
    rec.artist = (first + " " + last).trimmed();
    rec.title = name;
    rec.origin = origin;
    rec.dateObtained = obtained;
    return rec;
}

// Row 0 holds the captions, so keys start at row 1; an empty row reports key 0 so that gaps show
// up in the list.
QList<int> keysInOrder(const TMyStringGrid &grid)
{
    QList<int> keys;
    for (int row = 1; row < grid.RowCount(); ++row)
        keys.append(grid.rowRec(row) ? grid.rowRec(row)->key : 0);
    return keys;
}

QList<int> markedRows(const TMyStringGrid &grid)
{
    QList<int> rows;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.IsSelected(row))
            rows.append(row);
    return rows;
}

// Every row found by key must be the first row that holds the key.
void expectIndexConsistent(const TMyStringGrid &grid)
{
    // Records the first row of each key; with duplicate keys, later rows must not be what
    // FindRowByKey returns. The count check also requires TitleCount to equal the number of rows
    // that hold a record.
    QHash<int, int> first;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (const TShortRec *rec = grid.rowRec(row); rec && !first.contains(rec->key))
            first.insert(rec->key, row);
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_EQ(grid.FindRowByKey(it.key()), it.value()) << "key " << it.key();
    EXPECT_EQ(grid.TitleCount(), [&] {
        int n = 0;
        for (int row = 1; row < grid.RowCount(); ++row)
            n += grid.rowRec(row) ? 1 : 0;
        return n;
    }());
}

class GridFixture : public ::testing::Test
{
protected:
    // Six columns give the full sort mapping; sorting is off until setSortable(true).
    void SetUp() override
    {
        grid.SetColumns(kSixColumns);
        grid.setSortable(true);
    }
    TMyStringGrid grid;
    // Reports any inconsistency between the rows and the model's change signals.
    QAbstractItemModelTester tester{&grid, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// --- sorting ---

struct SortCase
{
    // Used as the generated test name through the name lambda of the instantiation.
    const char *name;
    QStringList columns;
    // Zero-based column index within the given column set.
    int column;
    // Title keys expected in rows 1 to 6, top to bottom.
    QList<int> expected;
};

// Six titles chosen so that every column orders them differently.
std::vector<TitleRec> sortFixture()
{
    return {
        title(1, "zebra", 600, "Smith", "Bob", "Rock", "/b", 40010.5),
        title(2, "Apple", 540, "smith", "alice", "jazz", "/A", 40020.25),
        title(3, "_under", 59, "Adams", "Zed", "Rock", "/c", 40001),
        title(4, "Émile", 3600, "Smith", "Bob", "Jazz", "/a0", 40030),
        title(5, "Zulu", 61, "Ölund", "Ann", "rock", "/B", 40000),
        title(6, "apple pie", 1, "Adams", "Zed", "Blues", "/d", 40020.75),
    };
}

class SortTable : public ::testing::TestWithParam<SortCase>
{
};

// Sorting a column that is already sorted keeps the same order instead of flipping it to
// descending.
TEST_P(SortTable, OrdersRowsAndKeepsTheDirectionWhenRepeated)
{
    const SortCase &c = GetParam();
    TMyStringGrid grid;
    grid.SetColumns(c.columns);
    grid.setSortable(true);
    for (const TitleRec &rec : sortFixture())
        grid.AddTitle(rec);
    grid.SortByColumn(c.column);
    EXPECT_EQ(keysInOrder(grid), c.expected);
    grid.SortByColumn(c.column);
    EXPECT_EQ(keysInOrder(grid), c.expected) << "a second sort must not reverse";
    expectIndexConsistent(grid);
}

INSTANTIATE_TEST_SUITE_P(Columns, SortTable,
                         ::testing::Values(
                             // ASCII letters fold to capitals, so "_" (0x5F) sorts after every
                             // letter; "É" is a multi-byte character and sorts after plain ASCII.
                             SortCase{"Title", kSixColumns, 2, {2, 6, 1, 5, 3, 4}},
                             // Last name, then first name, then title; "Ö" sorts after ASCII.
                             SortCase{"Artist", kSixColumns, 1, {6, 3, 2, 1, 4, 5}},
                             // Category folds ASCII case ("jazz" == "Jazz"), then the names.
                             SortCase{"Category", kSixColumns, 0, {6, 2, 4, 3, 1, 5}},
                             // By seconds, not by text: 9:00 before 10:00, 1:00:00 last.
                             SortCase{"Duration", kSixColumns, 3, {6, 3, 5, 2, 1, 4}},
                             SortCase{"Origin", kSixColumns, 4, {2, 4, 1, 5, 3, 6}},
                             // Newest first, the time of day included.
                             SortCase{"Date", kSixColumns, 5, {4, 6, 2, 1, 3, 5}},
                             // Five columns shift the mapping by one.
                             SortCase{"FiveColumnDuration", kFiveColumns, 2, {6, 3, 5, 2, 1, 4}},
                             SortCase{"FiveColumnArtist", kFiveColumns, 0, {6, 3, 2, 1, 4, 5}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A grid edited at random, sorted and fitted after each round, must match a grid filled afresh
// with its rows in the same order, then sorted and fitted as a whole: a sort places the rows it
// has not placed before as a stable sort of every row would, and a fit covers every row.
class EditedSortTable : public ::testing::TestWithParam<int>
{
};

TEST_P(EditedSortTable, MatchesAWholeSortAndFitAfterEveryRound)
{
    // Each parameter 0 to 5 is a column of the six-column set, and it also seeds the random
    // generator, so every run of a case replays the same edits.
    const int column = GetParam();
    const QHash<int, QString> categories = {{1, "rock"}, {2, "Jazz"}, {3, "jazz"}, {4, "Ölfolk"}};
    const auto setUp = [&](TMyStringGrid &grid) {
        grid.SetColumns(kSixColumns);
        grid.setSortable(true);
        // Category 2 "Jazz" and 3 "jazz" differ only in case and 4 starts with a non-ASCII letter,
        // to exercise case folding and the ordering of multi-byte text in the category sort.
        grid.setCategoryNames([&](int key) { return categories.value(key); });
        // Uneven widths, so that the widest text is not the longest.
        grid.setTextWidthFunction([](const QString &text) {
            int width = 0;
            for (QChar c : text)
                width += 4 + c.unicode() % 7;
            return width;
        });
    };
    std::mt19937 random(column + 1);
    // Returns a value from 0 to n - 1.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList words = {"apple", "Apple", "zebra", "_x", "Émile", "mid", "a"};
    int nextKey = 1;
    const auto randomTitle = [&](int key) {
        // Titles get 0 to 11 extra "w" characters so that lengths vary; durations are 0, 30, 60,
        // 90 or 120 seconds and dates fall on half-day steps, so many rows tie in the duration and
        // date columns and the order among tied rows is also compared.
        TitleRec rec = title(key, words[pick(words.size())] + QString(pick(12), 'w'), pick(5) * 30,
                             words[pick(3)], words[pick(2)], {}, "/" + words[pick(words.size())],
                             40000 + pick(4) * 0.5);
        rec.categoryKey = 1 + pick(4);
        return rec;
    };
    // Measures length in characters, not by the grid's width function, and assumes every row holds
    // a record, which the deletion guards ensure.
    const auto longestTitleKey = [](const TMyStringGrid &grid) {
        const TShortRec *longest = grid.rowRec(1);
        for (int row = 2; row < grid.RowCount(); ++row)
            if (grid.rowRec(row)->title().size() > longest->title().size())
                longest = grid.rowRec(row);
        return longest->key;
    };
    TMyStringGrid grid;
    setUp(grid);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 40; ++i)
        grid.AddTitle(randomTitle(nextKey++));
    for (int round = 0; round < 60; ++round) {
        // One to four edits per round, each aimed at a random title row.
        for (int edit = pick(4); edit >= 0; --edit) {
            // RowCount counts the caption row, so rows 1 to RowCount - 1 are titles.
            const int row = 1 + pick(grid.RowCount() - 1);
            const int key = grid.rowRec(row) ? grid.rowRec(row)->key : 0;
            switch (pick(6)) {
            case 0:
            case 1:
                grid.AddTitle(randomTitle(nextKey++));
                break;
            case 2:
                grid.AddTitleSorted(randomTitle(nextKey++), Resort::Yes);
                break;
            case 3:
                // Replacing with a random title under the same key changes every sortable field of
                // that row, with or without an immediate resort.
                grid.ReplaceTitle(randomTitle(key), pick(2) ? Resort::Yes : Resort::No);
                break;
            case 4:
                // Half the deletions take the longest title, whose width must go with it.
                if (grid.TitleCount() > 3)
                    grid.DeleteRowByKey(pick(2) ? key : longestTitleKey(grid));
                break;
            case 5:
                if (grid.TitleCount() > 3)
                    grid.DeleteRowsByKeys({QString::number(key)});
                break;
            }
        }
        TMyStringGrid whole;
        setUp(whole);
        qint64 seconds = 0;
        for (int row = 1; row < grid.RowCount(); ++row) {
            // The reference grid receives the rows in the edited grid's current order, read back
            // through GetSummary, so it holds the same texts the rows now hold.
            whole.AddTitle(grid.GetSummary(row));
            // Negative durations add nothing, matching how TotalSeconds treats unknown durations.
            seconds += std::max(grid.rowRec(row)->seconds, 0);
        }
        // Both grids are fitted, then sorted, in the same order, so any width the edited grid
        // missed during its edits shows up as a difference.
        grid.AutoSizeColumns();
        grid.SortByColumn(column);
        whole.AutoSizeColumns();
        whole.SortByColumn(column);
        ASSERT_EQ(keysInOrder(grid), keysInOrder(whole)) << "round " << round;
        for (int c = 0; c < grid.ColCount(); ++c)
            ASSERT_EQ(grid.ColWidths(c), whole.ColWidths(c))
                << "round " << round << " column " << c;
        ASSERT_EQ(grid.TotalSeconds(), seconds) << "round " << round;
        expectIndexConsistent(grid);
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, EditedSortTable, ::testing::Range(0, 6));

TEST_F(GridFixture, SortLeavesGridsThatCannotSortUntouched)
{
    // A grid with no titles keeps one blank row, whose category cell holds a single space, and
    // sorting it changes nothing.
    grid.SortByColumn(2); // no titles
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), " ");

    grid.AddTitle(title(2, "b"));
    grid.AddTitle(title(1, "a"));
    TMyStringGrid album;
    album.SetColumns(kAlbumColumns);
    album.setSortable(true);
    album.AddAlbumEntry(title(2, "b"));
    album.AddAlbumEntry(title(1, "a"));
    album.SortByColumn(1);
    // Keys 2 then 1 are added, so a real sort by title would have reversed them.
    EXPECT_EQ(keysInOrder(album), (QList<int>{2, 1})) << "three columns have no sort mode";

    // While sorting is switched off a sort request is ignored; once it is switched back on the
    // same request sorts, and the column is remembered.
    grid.setSortable(false);
    grid.SortByColumn(2);
    EXPECT_EQ(keysInOrder(grid), (QList<int>{2, 1}));
    grid.setSortable(true);
    grid.SortByColumn(2);
    EXPECT_EQ(keysInOrder(grid), (QList<int>{1, 2}));
    EXPECT_EQ(grid.sortColumn(), 2);
}

TEST_F(GridFixture, SortWithAnEmptyRowReportsItAndKeepsTheOrder)
{
    // Rows 1 to 3 exist and row 2 is left without a record.
    grid.setRowCount(4);
    grid.setTitleRow(1, title(2, "b"));
    grid.setTitleRow(3, title(1, "a"));
    QSignalSpy failed(&grid, &TMyStringGrid::sortFailed);
    grid.SortByColumn(2);
    ASSERT_EQ(failed.size(), 1);
    // The failure message names the empty row first, and the rows are left in their old order.
    EXPECT_TRUE(failed[0][0].toString().startsWith("i=2 "));
    EXPECT_EQ(keysInOrder(grid), (QList<int>{2, 0, 1}));
}

TEST_F(GridFixture, SortKeepsTheCurrentRowMarkedAtItsDistanceFromTheTop)
{
    // Durations run from 99 seconds for key 1 down to 50 seconds for key 50, so the shortest-first
    // duration sort puts key k at row 51 - k.
    for (int key = 1; key <= 50; ++key)
        grid.AddTitle(title(key, QString("t%1").arg(key, 2, 10, QChar('0')), 100 - key));
    grid.setVisibleRowCount(10);
    grid.setTopRow(5);
    grid.setRow(8);       // key 8, three rows below the top
    grid.SortByColumn(3); // shortest first reverses the order: key 8 goes to row 43
    EXPECT_EQ(grid.Row(), 43);
    // The current row stayed three rows below the top before the sort, so the top becomes 43 - 3 =
    // 40.
    EXPECT_EQ(grid.TopRow(), 40);
    EXPECT_TRUE(grid.IsSelected(43));
    EXPECT_EQ(grid.rowRec(43)->key, 8);
}

// --- the row rules ---

TEST_F(GridFixture, EmptyGridKeepsOneBlankRow)
{
    // RowCount includes the caption row, while the model's rowCount() does not: 2 against 1.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.TitleCount(), 0);
    EXPECT_EQ(grid.TotalSeconds(), 0);
    EXPECT_EQ(grid.FindRowByKey(1), -1);

    EXPECT_EQ(grid.AddTitle(title(5, "only", 65)), 1) << "the empty row is reused";
    EXPECT_EQ(grid.RowCount(), 2);
    grid.DeleteRowByKey(5);
    EXPECT_EQ(grid.RowCount(), 2) << "the only row is blanked, not deleted";
    EXPECT_EQ(grid.rowRec(1), nullptr);
    EXPECT_EQ(grid.Cells(0, 1), " ");
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(grid.TitleCount(), 0);

    grid.AddTitle(title(1, "a"));
    grid.AddTitle(title(2, "b"));
    // Keys are trimmed before parsing; " 2 " matches key 2, "99" matches no row and "x" is not a
    // number, so 2 rows go, and removing the last title again leaves one blank row.
    EXPECT_EQ(grid.DeleteRowsByKeys({"1", " 2 ", "99", "x"}), 2);
    EXPECT_EQ(grid.RowCount(), 2) << "deleting every row leaves the blank row";
    EXPECT_EQ(grid.TitleCount(), 0);
}

TEST_F(GridFixture, CellsFollowTheColumnSet)
{
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, shown as "1:02:05"; the title keeps its
    // spaces, and a date value of 0.5 falls on the day numbered zero.
    TitleRec rec = title(9, "  Song  ", 3725, "Doe", "Jane", "Pop", "/x/song.mid", 0.5);
    rec.artist = "Jane Doe";
    grid.AddTitle(rec);
    EXPECT_EQ(grid.Cells(0, 0), "Category");
    EXPECT_EQ(grid.Cells(0, 1), "Pop");
    EXPECT_EQ(grid.Cells(1, 1), "Jane Doe");
    EXPECT_EQ(grid.Cells(2, 1), "  Song  ");
    EXPECT_EQ(grid.Cells(3, 1), "1:02:05");
    EXPECT_EQ(grid.Cells(4, 1), "/x/song.mid");
    EXPECT_EQ(grid.Cells(5, 1),
              QLocale::system().toString(QDate(1899, 12, 30), QLocale::ShortFormat));

    // A time within half a millisecond of midnight is the next day; the day before keeps its
    // own date.
    grid.AddTitle(title(10, "Late", 60, "Doe", "Jane", "Pop", "/x/late.mid", 46003.99999999999));
    // Key 10 is within half a millisecond of the next midnight and shows the following day; key
    // 11, at noon, keeps the earlier day.
    grid.AddTitle(title(11, "Noon", 60, "Doe", "Jane", "Pop", "/x/noon.mid", 46003.5));
    const auto dateOf = [&](int key) { return grid.Cells(5, grid.FindRowByKey(key)); };
    EXPECT_EQ(dateOf(10), QLocale::system().toString(QDate(2025, 12, 13), QLocale::ShortFormat));
    EXPECT_EQ(dateOf(11), QLocale::system().toString(QDate(2025, 12, 12), QLocale::ShortFormat));

    TMyStringGrid album;
    // The three album columns are Artist, Title and Duration, so duration lands in column 2.
    album.SetColumns(kAlbumColumns);
    album.AddAlbumEntry(rec);
    EXPECT_EQ(album.Cells(0, 1), "Jane Doe");
    EXPECT_EQ(album.Cells(2, 1), "1:02:05");

    TMyStringGrid unnamed;
    unnamed.SetColumns({"a", "b"});
    // After an empty caption list, column 1 shows the generated caption "Column 1".
    unnamed.SetColumns({});
    EXPECT_EQ(unnamed.Cells(1, 0), "Column 1");
}

TEST_F(GridFixture, SummaryRoundTripsTheFieldsAndRebuildsTheArtist)
{
    // The stored artist text is ignored: GetSummary rebuilds it from the trimmed first and last
    // names, " Jane" and " Doe ", while it returns those name fields untrimmed.
    TitleRec rec = title(4, "Song", 42, " Doe ", " Jane", "Pop", "/o", 41000.5);
    rec.artist = "something else";
    rec.albumKey = 12;
    grid.AddTitle(rec);
    const TitleRec back = grid.GetSummary(1);
    EXPECT_EQ(back.titleKey, 4);
    EXPECT_EQ(back.categoryKey, 3);
    EXPECT_EQ(back.performerKey, 7);
    EXPECT_EQ(back.duration, 42);
    EXPECT_EQ(back.durationText, "0:42");
    EXPECT_EQ(back.categoryName, "Pop");
    EXPECT_EQ(back.lastName, " Doe ");
    EXPECT_EQ(back.firstName, " Jane");
    EXPECT_EQ(back.artist, "Jane Doe");
    EXPECT_EQ(back.title, "Song");
    EXPECT_EQ(back.origin, "/o");
    EXPECT_EQ(back.dateObtained, 41000.5);
    EXPECT_EQ(back.albumKey, -1) << "six-column rows carry ref -1";
    // Row 0 and rows past the end give a default-constructed record.
    EXPECT_EQ(grid.GetSummary(0), TitleRec{});
    EXPECT_EQ(grid.GetSummary(7), TitleRec{});

    // Texts are cut to the row's capacities on a character boundary.
    TitleRec longRec = title(5, QString(30, QChar(0xE9)), 1, QString(25, 'l'));
    grid.AddTitle(longRec);
    EXPECT_EQ(grid.GetSummary(2).title, QString(20, QChar(0xE9)));
    EXPECT_EQ(grid.GetSummary(2).lastName, QString(20, 'l'));
    // As the record's own fields cut them: a character that does not fit whole goes, and a
    // lone surrogate is written as the encoder writes it.
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // Lengths 38, 36 and 39 place the character pair at different positions relative to the
    // 40-byte cut of the title field; the last text holds an unpaired high surrogate.
    for (const QString &text : {QString(38, 'a') + pair, QString(36, 'a') + pair,
                                QString(39, 'a') + pair, QString(5, 'a') + QChar(0xD800) + 'b'}) {
        TitleRec cut = title(6, text);
        EXPECT_EQ(TShortRec(cut).bytes(TShortRec::Title), shortstr::cutUtf8(text, 40))
            << qPrintable(text);
    }
}

TEST(ShortRecFromRecord, MatchesTheRowOfTheDecodedRecord)
{
    // Produces the stored byte form of a record.
    const auto stored = [](const TitleRec &rec) { return encodeTitle(rec); };
    // Overwrites one length-prefixed field: the byte at offset becomes the length and the bytes
    // follow it, so a test can plant texts that encodeTitle itself would not write.
    const auto withField = [](TitleBytes record, int offset, QByteArray bytes) {
        record[std::size_t(offset)] = std::uint8_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
        return record;
    };
    TitleRec plain = title(4, "Song", 42, "Doe", "Jane", "Pop", "/o", 41000.5);
    plain.albumKey = 12;
    const TitleRec full = title(5, QString(40, 'T'), 7, QString(20, 'L'), QString(20, 'F'),
                                QString(20, 'C'), QString(125, 'o'));
    const TitleRec wide = title(6, QString(13, QChar(0x266B)) + "\xF0\x9F\x8E\xB5", 9,
                                QString::fromUtf8("Ölund"), QString::fromUtf8("Zoë"));
    const std::vector<std::pair<const char *, TitleBytes>> cases = {
        {"plain", stored(plain)},
        {"every text at its capacity", stored(full)},
        {"multi-byte texts", stored(wide)},
        {"a Windows-1252 title", withField(stored(plain), titlelayout::kTitle, "caf\xE9")},
        {"a Windows-1252 origin", withField(stored(plain), titlelayout::kOrigin, "/m\x80.mid")},
        {"a damaged length byte",
         withField(stored(plain), titlelayout::kDurationText, QByteArray(8, '9') + char(200))},
    };
    for (const auto &[name, record] : cases) {
        const TShortRec direct(record);
        const TShortRec decoded(decodeTitle(record.data()));
        // Every text field must carry the same bytes either way, so building a row straight from
        // stored bytes behaves exactly as decoding first.
        for (int text = 0; text < TShortRec::TextCount; ++text)
            EXPECT_EQ(direct.bytes(TShortRec::Text(text)), decoded.bytes(TShortRec::Text(text)))
                << name << ", text " << text;
        // std::tie compares the numeric fields one by one and the failure message names the case.
        EXPECT_EQ(std::tie(direct.ref, direct.categoryKey, direct.performerKey, direct.key,
                           direct.seconds, direct.obtained),
                  std::tie(decoded.ref, decoded.categoryKey, decoded.performerKey, decoded.key,
                           decoded.seconds, decoded.obtained))
            << name;
    }
}

TEST_F(GridFixture, FindRowByKeyStaysRightThroughEveryKindOfChange)
{
    for (int key = 1; key <= 30; ++key)
        grid.AddTitleSorted(title(key, QString::number(key % 7), key), Resort::No);
    expectIndexConsistent(grid);
    grid.SortByColumn(2);
    expectIndexConsistent(grid);
    grid.DeleteRowByKey(5);
    grid.DeleteRowByKey(1);
    expectIndexConsistent(grid);
    EXPECT_EQ(grid.DeleteRowsByKeys({"2", "30", "17"}), 3);
    expectIndexConsistent(grid);
    // "!" sorts before every digit, so key 8 moves to row 1.
    grid.ReplaceTitle(title(8, "!", 8), Resort::Yes);
    expectIndexConsistent(grid);
    EXPECT_EQ(grid.FindRowByKey(8), 1);
    grid.setTitleRow(3, title(99, "new"));
    expectIndexConsistent(grid);
    // 25 titles remain after five deletions; cutting to 10 rows keeps rows 1 to 9 and drops the
    // others from the index.
    grid.setRowCount(10);
    expectIndexConsistent(grid);
    EXPECT_EQ(grid.TitleCount(), 9);
    EXPECT_EQ(grid.FindRowByKey(5), -1);
}

TEST_F(GridFixture, AddTitleSortedPlacesScrollsAndWidens)
{
    grid.setVisibleRowCount(10);
    for (int key = 1; key <= 20; ++key)
        grid.AddTitleSorted(title(key, QString("t%1").arg(key, 2, 10, QChar('0'))), Resort::No);
    grid.SortByColumn(2);
    const int before = grid.ColWidths(2);
    // "t10b..." sorts straight after "t10", so it lands at row 11, becomes the current row, and
    // its longer text widens the title column.
    const int row = grid.AddTitleSorted(title(50, "t10b" + QString(30, 'w')), Resort::Yes);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(grid.FindRowByKey(50), 11);
    EXPECT_EQ(grid.Row(), 11);
    EXPECT_EQ(grid.TopRow(), 8);
    EXPECT_GT(grid.ColWidths(2), before);

    // "a" sorts first, and the top row cannot go above row 1.
    grid.AddTitleSorted(title(51, "a"), Resort::Yes);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1) << "never above row 1";
}

TEST_F(GridFixture, ReplaceTitleMovesTheRowAndShowsItMidScreen)
{
    grid.setVisibleRowCount(10);
    for (int key = 1; key <= 40; ++key)
        grid.AddTitle(title(key, QString("t%1").arg(key, 2, 10, QChar('0'))));
    grid.SortByColumn(2);
    // After the sort, row 3 holds key 3.
    grid.SelectOnly(3);

    // Key 3 leaves row 3, so "t04" to "t25" move up to rows 3 to 24 and "t25b" lands at row 25;
    // top row 20 puts it in the middle of the ten visible rows.
    grid.ReplaceTitle(title(3, "t25b"), Resort::Yes);
    EXPECT_EQ(grid.FindRowByKey(3), 25);
    EXPECT_TRUE(grid.IsSelected(25)) << "the edited row keeps its mark";
    EXPECT_EQ(grid.Cells(2, 25), "t25b");
    EXPECT_EQ(grid.TopRow(), 20);

    // "t39b" lands at row 39; centring would give top row 34, but the last full screen of 40 rows
    // starts at row 31.
    grid.ReplaceTitle(title(3, "t39b"), Resort::Yes);
    EXPECT_EQ(grid.FindRowByKey(3), 39);
    EXPECT_EQ(grid.TopRow(), 31) << "the last screen";

    grid.ReplaceTitle(title(3, "t00"), Resort::Yes);
    EXPECT_EQ(grid.FindRowByKey(3), 1);
    EXPECT_EQ(grid.TopRow(), 1);

    // Replacing a key that no row holds adds nothing.
    grid.ReplaceTitle(title(77, "absent"), Resort::Yes);
    EXPECT_EQ(grid.TitleCount(), 40);
}

// --- selection ---

TEST_F(GridFixture, MarksListKeysTopToBottomAndSurviveSaveAndRestore)
{
    // Rows 1 to 4 hold keys 30, 10, 20 and 40.
    for (int key : {30, 10, 20, 40})
        grid.AddTitle(title(key, "t"));
    grid.SetSelected(4, true);
    grid.SetSelected(2, true);
    // Row 0 (captions) and row 9 (past the end) cannot be marked, so only rows 2 and 4 count.
    grid.SetSelected(0, true);
    grid.SetSelected(9, true);
    EXPECT_EQ(grid.SelectedCount(), 2);
    QStringList keys{"stale"};
    // The list is replaced, not appended to, and keys come in row order.
    grid.SelectedKeys(keys);
    EXPECT_EQ(keys, (QStringList{"10", "40"}));
    grid.AllKeys(keys);
    EXPECT_EQ(keys, (QStringList{"30", "10", "20", "40"}));

    grid.SaveSelection();
    // The saved selection holds row numbers as text, not keys.
    EXPECT_EQ(grid.savedSelection(), (QStringList{"2", "4"}));
    grid.ClearSelection();
    EXPECT_EQ(grid.SelectedCount(), 0);
    grid.RestoreSelection();
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 4}));

    grid.SelectOnly(3);
    EXPECT_EQ(markedRows(grid), (QList<int>{3}));
    EXPECT_EQ(grid.anchorRow(), 3);
}

TEST_F(GridFixture, EmptyRowsTakeMarksOnlyInSingleSelectGrids)
{
    // Rows 1 and 2 exist without records; a multi-select grid refuses to mark them.
    grid.setRowCount(3);
    grid.SetSelected(1, true);
    EXPECT_FALSE(grid.IsSelected(1));
    grid.setSingleSelect(true);
    // A single-select grid can show a message in an empty row and mark that row, yet SelectedKeys
    // still returns no key for it.
    grid.setCells(2, 1, "No titles in program");
    grid.SetSelected(1, true);
    EXPECT_TRUE(grid.IsSelected(1));
    EXPECT_EQ(grid.Cells(2, 1), "No titles in program");
    QStringList keys;
    grid.SelectedKeys(keys);
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(GridFixture, TotalsCountTitledRowsAndIgnoreUnknownDurations)
{
    grid.AddTitle(title(1, "a", 65));
    grid.AddTitle(title(2, "b", 0));
    grid.AddTitle(title(3, "c", -1));
    grid.AddTitle(title(4, "d", 3600));
    EXPECT_EQ(grid.TitleCount(), 4);
    // 65 + 0 + 3600 = 3665; the -1 duration adds nothing, though its row still counts as a title.
    EXPECT_EQ(grid.TotalSeconds(), 3665);
}

// --- album rows ---

class AlbumFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        album.SetColumns(kAlbumColumns);
        album.setReorderable(true);
    }
    // The album key becomes the row's ref, 12 by default.
    TitleRec member(int key, const QString &name, int albumKey = 12)
    {
        TitleRec rec = title(key, name);
        rec.albumKey = albumKey;
        return rec;
    }
    TMyStringGrid album;
    QAbstractItemModelTester tester{&album, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(AlbumFixture, InsertEntriesPlacesMarksAndReplacesThePlaceholder)
{
    // Inserting at row 1 of an empty album takes the place of the blank row instead of leaving it
    // below.
    album.InsertEntries({member(1, "a"), member(2, "b")}, 1, MarkRows::No);
    EXPECT_EQ(keysInOrder(album), (QList<int>{1, 2})) << "no blank row stays behind";
    EXPECT_EQ(album.rowRec(1)->ref, 12);

    // Inserting at row 2 goes before key 2, and the new rows become the only marked ones.
    album.InsertEntries({member(3, "c"), member(4, "d")}, 2, MarkRows::Yes);
    EXPECT_EQ(keysInOrder(album), (QList<int>{1, 3, 4, 2}));
    EXPECT_EQ(markedRows(album), (QList<int>{2, 3}));

    // A row past the end appends, and marking drops the earlier marks.
    album.InsertEntries({member(5, "e")}, 99, MarkRows::Yes);
    EXPECT_EQ(keysInOrder(album), (QList<int>{1, 3, 4, 2, 5}));
    EXPECT_EQ(markedRows(album), (QList<int>{5}));
    expectIndexConsistent(album);
}

TEST_F(AlbumFixture, UpdateTitleRewritesEveryCopyAndKeepsItsAlbum)
{
    album.AddAlbumEntry(member(1, "a"));
    album.AddAlbumEntry(member(2, "b"));
    // Key 1 appears twice, at rows 1 and 3.
    album.AddAlbumEntry(member(1, "a"));
    album.SetSelected(3, true);
    TitleRec changed = title(1, "renamed", 125);
    changed.albumKey = 0; // as read from the title store
    // Both copies of key 1 are rewritten and counted; in album columns, title is column 1 and
    // duration column 2, and 125 seconds shows as "2:05".
    EXPECT_EQ(album.UpdateTitle(changed), 2);
    EXPECT_EQ(album.Cells(1, 1), "renamed");
    EXPECT_EQ(album.Cells(1, 3), "renamed");
    EXPECT_EQ(album.Cells(2, 3), "2:05");
    // The row keeps its album ref 12 even though the new record says 0, and it keeps its mark.
    EXPECT_EQ(album.GetSummary(3).albumKey, 12);
    EXPECT_TRUE(album.IsSelected(3));
    EXPECT_EQ(album.UpdateTitle(title(9, "x")), 0);
    EXPECT_EQ(album.FindRowByKey(1), 1);
}

TEST_F(AlbumFixture, MovedRowsKeepTheirOrderAndStayMarked)
{
    for (int key = 1; key <= 6; ++key)
        album.AddAlbumEntry(member(key, QString::number(key)));
    // Rows 2 and 5 were marked when the drag began; the drop row shows as the only mark.
    album.SetSelected(2, true);
    album.SetSelected(5, true);
    album.SaveSelection();
    album.ClearSelection();
    album.SetSelected(4, true);

    // The saved rows, keys 2 and 5, are placed in their old order just before key 4, the title on
    // the drop row, and they are the only rows marked afterwards.
    album.moveMarkedRows(4);
    EXPECT_EQ(keysInOrder(album), (QList<int>{1, 3, 2, 5, 4, 6}));
    EXPECT_EQ(markedRows(album), (QList<int>{3, 4}));
    expectIndexConsistent(album);

    album.SaveSelection();
    // The marks saved here are rows 3 and 4, keys 2 and 5.
    album.moveMarkedRows(-1); // over the captions: before the first row
    EXPECT_EQ(keysInOrder(album), (QList<int>{2, 5, 1, 3, 4, 6}));
    // The moved rows, now rows 1 and 2, are saved again and go just before key 6, the title on row
    // 6; the row count stays at 7.
    album.SaveSelection();
    album.moveMarkedRows(6); // onto the last row
    EXPECT_EQ(keysInOrder(album), (QList<int>{1, 3, 4, 2, 5, 6}));
    EXPECT_EQ(album.RowCount(), 7);
}

TEST_F(AlbumFixture, AppendRowsFromCopiesTitledRowsWithTheGivenRef)
{
    TMyStringGrid other;
    other.SetColumns(kAlbumColumns);
    other.AddAlbumEntry(member(7, "g", 3));
    other.AddAlbumEntry(member(8, "h", 3));
    other.SetSelected(1, true);

    // The rows take ref 12 instead of the source's 3, and marks are not copied.
    album.AppendRowsFrom(other, 12);
    EXPECT_EQ(keysInOrder(album), (QList<int>{7, 8}));
    EXPECT_EQ(album.GetSummary(1).albumKey, 12);
    EXPECT_FALSE(album.IsSelected(1));
    EXPECT_EQ(other.GetSummary(1).albumKey, 3) << "the source is untouched";

    // Copying a grid into itself appends the two rows it held when the call began, not an endless
    // run.
    album.AppendRowsFrom(album, 5);
    EXPECT_EQ(keysInOrder(album), (QList<int>{7, 8, 7, 8})) << "a grid may copy itself";
    EXPECT_EQ(album.GetSummary(4).albumKey, 5);

    TMyStringGrid wide;
    wide.SetColumns(kFiveColumns);
    wide.AddTitle(title(9, "i"));
    // A source with a different column count adds nothing.
    album.AppendRowsFrom(wide, 12);
    EXPECT_EQ(album.TitleCount(), 4) << "column counts differ";
    expectIndexConsistent(album);
}

TEST(GridColumns, WidthsFitCaptionsAndTexts)
{
    TMyStringGrid grid;
    // Every character measures 10, and the fitted width is the widest text plus 6.
    grid.setTextWidthFunction([](const QString &text) { return int(text.size()) * 10; });
    grid.SetColumns({"  A  ", "Origin and a long caption"});
    EXPECT_EQ(grid.Cells(0, 0), "A") << "captions are trimmed";
    // The caption "A" measures 10, yet the column is 64 wide.
    EXPECT_EQ(grid.ColWidths(0), 64);
    EXPECT_EQ(grid.ColWidths(1), 25 * 10 + 6);
    grid.setCells(0, 1, "twelve chars");
    grid.AutoSizeColumns();
    // "twelve chars" in column 0 measures 120, giving 126; column 1's caption of 25 characters
    // keeps it at 256.
    EXPECT_EQ(grid.ColWidths(0), 126);
    EXPECT_EQ(grid.ColWidths(1), 256);
    grid.SetColumnCentred(1, true);
    EXPECT_TRUE(grid.isColumnCentred(1));
    EXPECT_FALSE(grid.isColumnCentred(0));
}

TEST(GridColumns, FitCoversRowsThatASortMovedBeforeTheyWereMeasured)
{
    TMyStringGrid grid;
    grid.SetColumns(kSixColumns);
    grid.setSortable(true);
    for (int key = 1; key <= 5; ++key)
        grid.AddTitle(title(key, QString("m%1").arg(key)));
    grid.AutoSizeColumns();
    grid.SortByColumn(2);
    const int narrow = grid.ColWidths(2);
    // Added unmeasured, then sorted to the top by the next interactive add.
    grid.AddTitle(title(6, "a" + QString(30, 'w')));
    grid.AddTitleSorted(title(7, "z"), Resort::Yes);
    ASSERT_EQ(grid.FindRowByKey(6), 1);
    grid.AutoSizeColumns();
    // The fit measures key 6's 31-character title with the grid's own default measure, 7 per
    // character here, plus 6.
    EXPECT_EQ(grid.ColWidths(2), 31 * 7 + 6);
    EXPECT_GT(grid.ColWidths(2), narrow);
}

TEST(GridColumns, DateColumnFitsTheWidestDateOfManyTitlesSharingDays)
{
    const auto measure = [](const QString &text) {
        int width = 0;
        for (QChar c : text)
            width += 4 + c.unicode() % 7;
        return width;
    };
    TMyStringGrid grid;
    grid.setTextWidthFunction(measure);
    // Short captions: the dates decide the width.
    grid.SetColumns({"C", "A", "T", "D", "O", "D"});
    int widest = measure("D");
    for (int key = 1; key <= 400; ++key) {
        // 200 days, two titles each at different times of day; one title has no date.
        const double obtained =
            key == 7 ? std::numeric_limits<double>::quiet_NaN() : 45000 + key % 200 + key * 0.001;
        grid.AddTitle(title(key, "t", 60, "L", "F", "Cat", "/o", obtained));
        const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(obtained)));
        widest = std::max(
            widest,
            measure(key == 7 ? "?" : QLocale::system().toString(date, QLocale::ShortFormat)));
    }
    grid.AutoSizeColumns();
    // The widest of all shown dates, plus 6.
    EXPECT_EQ(grid.ColWidths(5), widest + 6);
}

TEST(GridColumns, CategoryColumnFitsTheNamesShownNotTheTitlesCopies)
{
    // The titles' copies are cut to 20 bytes; the list's names are what the column shows.
    const QHash<int, QString> names = {{1, "Baroque and early classical keyboard works"},
                                       {2, "WWWWWWWWWWWWWWWWWWWW"},
                                       {3, QString()}};
    TMyStringGrid grid;
    grid.setTextWidthFunction([](const QString &text) {
        int width = 0;
        for (QChar c : text)
            width += c == 'W' ? 10 : 5;
        return width;
    });
    grid.SetColumns(kSixColumns);
    grid.setCategoryNames([&](int key) { return names.value(key); });
    // key % 3 spreads the titles over category keys 1, 2 and 3.
    for (int key = 1; key <= 300; ++key) {
        TitleRec rec = title(key, "t");
        rec.categoryKey = 1 + key % 3;
        // Key 3 has no name in the list: its titles show their own copies.
        rec.categoryName = rec.categoryKey == 1   ? "Baroque and early cl"
                           : rec.categoryKey == 2 ? "WWWWWWWWWWWWWWWWWWWW"
                                                  : (key == 149 ? "WWWWWWWWWWWWWWWWWWWW" : "c");
        grid.AddTitle(rec);
    }
    grid.AutoSizeColumns();
    // The listed name for key 1, 42 characters at 5 each, is wider than any copy.
    EXPECT_EQ(grid.ColWidths(0), 42 * 5 + 6) << "the long name is the widest text shown";
    const QHash<int, QString> shorter = {{1, "Baroque and early classical"}, {2, "Jazz"}};
    grid.setCategoryNames([&](int key) { return shorter.value(key); });
    grid.AutoSizeColumns();
    // With the shorter names, "Baroque and early classical" measures 135 and "Jazz" 20, so key
    // 149's unnamed copy, at 200, decides the width.
    EXPECT_EQ(grid.ColWidths(0), 20 * 10 + 6) << "a title of an unnamed key shows its copy";
    grid.setCategoryNames([](int) { return QString(); });
    grid.AutoSizeColumns();
    // With every name empty, each row shows its copy; the widest copies are twenty W, 200 wide.
    EXPECT_EQ(grid.ColWidths(0), 20 * 10 + 6) << "without names the copies are shown";
}

} // namespace
