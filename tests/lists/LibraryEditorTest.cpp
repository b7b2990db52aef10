/*
 * Tests TLibraryEditor commands on a library that is restarted without a shutdown, so only what
 * each command wrote at once is seen afterwards. SetUp adds titles A to D (Rock, Ann Lee) and E
 * and F (Jazz, Bo Ray), builds albums Evening (A, C, E, C) and Road (B, C, D), saves the albums,
 * and makes an editor over the data module, categories, albums and feedback. Failures are injected
 * with a filefaults hook on writes to Music.des, and TearDown clears it. restartWithEditor drops
 * the editor before the restart and builds a new one over the restarted objects.
 */
#include "lists/LibraryEditor.h"
#include "ListsTestSupport.h"
#include "store/FileFaults.h"

#include <gtest/gtest.h>

namespace {

// Six titles in two categories, and two albums holding some of them (one twice). Every test
// ends its run without the shutdown, as a crash would: what it checks after restart() is what
// the commands wrote at once.
class Editing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lib.start();
        for (const char *title : {"A", "B", "C", "D"})
            keys << lib.add(QString::fromLatin1(title), QStringLiteral("Rock"), "Ann", "Lee", 60);
        for (const char *title : {"E", "F"})
            keys << lib.add(QString::fromLatin1(title), QStringLiteral("Jazz"), "Bo", "Ray", 90);
        lib.categories->finishAllGrids();
        // C is dropped twice, so Evening holds it in two rows.
        evening = addAlbum(QStringLiteral("Evening"), {keys[0], keys[2], keys[4], keys[2]});
        road = addAlbum(QStringLiteral("Road"), {keys[1], keys[2], keys[3]});
        // Albums are saved here because no test calls shutDown().
        ASSERT_TRUE(lib.albums->save());
        editor =
            std::make_unique<TLibraryEditor>(*lib.dm, *lib.categories, *lib.albums, &lib.feedback);
    }
    void TearDown() override { filefaults::setHook({}); }

    // Each key is dropped separately onto the album that pages.albumAtPoint names.
    int addAlbum(const QString &name, const QList<int> &members)
    {
        const int key = lib.albums->getOrCreate(name);
        lib.pages.albumAtPoint = key;
        for (int member : members)
            EXPECT_TRUE(
                lib.albums->addTitles(AlbumDropTarget::AlbumList, 0, 0, {QString::number(member)}));
        return key;
    }
    // Turns fixture indexes into the key strings that the commands take.
    QStringList texts(std::initializer_list<int> indexes) const
    {
        QStringList out;
        for (int i : indexes)
            out << QString::number(keys[i]);
        return out;
    }
    // Comma-separated keys of the album grid, in row order.
    QString album(int key) { return Library::keysOf(*lib.albums->gridOfKey(key)); }
    QString summary() { return Library::keysOf(lib.categories->summaryGrid()); }
    void restartWithEditor()
    {
        editor.reset();
        lib.restart();
        editor =
            std::make_unique<TLibraryEditor>(*lib.dm, *lib.categories, *lib.albums, &lib.feedback);
    }

    Library lib;
    QList<int> keys;
    int evening = 0;
    int road = 0;
    std::unique_ptr<TLibraryEditor> editor;
};

TEST_F(Editing, DeletedTitlesLeaveTheLibraryEveryAlbumAndTheProgramFirst)
{
    QList<int> told;
    // The callback checks that the title is still in the store when the editor reports it.
    editor->setOnTitleDeleted([&](int key) {
        EXPECT_NE(lib.store().positionOfKey(key), 0) << "told before the title goes";
        told << key;
    });
    // Deletes C and E; Evening keeps only A, with both copies of C gone, and Road keeps B and D.
    const EditOutcome outcome = editor->deleteTitles(texts({2, 4}));
    EXPECT_TRUE(outcome.complete()) << qPrintable(outcome.error);
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(told, (QList<int>{keys[2], keys[4]}));
    // The progress range is the number of titles asked for, and the progress is hidden when done.
    EXPECT_EQ(lib.feedback.progressMaximum, 2);
    EXPECT_FALSE(lib.feedback.progressVisible);

    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(lib.store().liveCount(), 4);
        // Sorted by category: Jazz before Rock.
        EXPECT_EQ(
            summary(),
            QStringLiteral("%1,%2,%3,%4").arg(keys[5]).arg(keys[0]).arg(keys[1]).arg(keys[3]));
        EXPECT_EQ(album(evening), QString::number(keys[0]));
        EXPECT_EQ(album(road), QStringLiteral("%1,%2").arg(keys[1]).arg(keys[3]));
    };
    check("at once");
    restartWithEditor();
    check("after a run that ended without its shutdown");
}

TEST_F(Editing, AFailedWriteStopsTheDeletionAndReportsHowFarItGot)
{
    int writes = 0;
    // The third write to Music.des fails. Only A and B are deleted; C and D stay in the store and
    // in their albums.
    filefaults::setHook([&](FileOp op, const QString &path) {
        if (op == FileOp::Write && path.endsWith(QStringLiteral("Music.des")) && ++writes == 3)
            return FaultAction::Fail;
        return FaultAction::Proceed;
    });
    const EditOutcome outcome = editor->deleteTitles(texts({0, 1, 2, 3}));
    filefaults::setHook({});
    EXPECT_FALSE(outcome.complete());
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.wanted, 4);
    EXPECT_FALSE(lib.feedback.progressVisible);

    // The titles it did not reach are still in the library and in their albums.
    restartWithEditor();
    EXPECT_EQ(lib.store().liveCount(), 4);
    EXPECT_EQ(album(evening), QStringLiteral("%1,%2,%1").arg(keys[2]).arg(keys[4]));
    EXPECT_EQ(album(road), QStringLiteral("%1,%2").arg(keys[2]).arg(keys[3]));
}

TEST_F(Editing, AnAlbumNeverPointsAtATitleDeletedBeforeTheAlbumsWereWritten)
{
    // The store has the deletion, the album files not yet: the run ended in between.
    ASSERT_EQ(lib.store().deleteKeys(texts({2})), 1);
    restartWithEditor();
    EXPECT_EQ(album(evening), QStringLiteral("%1,%2").arg(keys[0]).arg(keys[4]));
    EXPECT_EQ(album(road), QStringLiteral("%1,%2").arg(keys[1]).arg(keys[3]));
}

TEST_F(Editing, ADeletedCategoryStopsAtAFailedWriteAndKeepsTheTitlesLeft)
{
    const int rock = lib.categories->keyOfName(QStringLiteral("Rock"));
    int writes = 0;
    // The second write fails after A is gone, so Rock keeps B, C and D and stays a category.
    filefaults::setHook([&](FileOp op, const QString &path) {
        if (op == FileOp::Write && path.endsWith(QStringLiteral("Music.des")) && ++writes == 2)
            return FaultAction::Fail;
        return FaultAction::Proceed;
    });
    EXPECT_FALSE(editor->deleteCategory(rock));
    filefaults::setHook({});
    EXPECT_FALSE(editor->errorText().isEmpty());
    EXPECT_EQ(lib.categories->keyOfName(QStringLiteral("Rock")), rock) << "still has titles";
    EXPECT_EQ(Library::keysOf(*lib.categories->gridOfKey(rock)),
              QStringLiteral("%1,%2,%3").arg(keys[1]).arg(keys[2]).arg(keys[3]));

    // A second attempt deletes the rest. Rock disappears, E and F remain, Evening keeps only E,
    // and Road is empty.
    ASSERT_TRUE(editor->deleteCategory(rock));
    restartWithEditor();
    EXPECT_EQ(lib.categories->keyOfName(QStringLiteral("Rock")), 0);
    EXPECT_EQ(lib.store().liveCount(), 2);
    EXPECT_EQ(album(evening), QString::number(keys[4]));
    EXPECT_EQ(album(road), QString());
}

TEST_F(Editing, CommonFieldsAreBlankWhereTheTitlesDiffer)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> titles;
        const char *title;
        const char *category;
        const char *last;
    };
    // A field is blank where the selected titles differ. A and D share category and last name but
    // not the title, while A and F share nothing.
    const Case cases[] = {
        {"one title", {1}, "B", "Rock", "Lee"},
        {"same category and artist", {0, 3}, "", "Rock", "Lee"},
        {"nothing in common", {0, 5}, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommonFields common = editor->commonFields(texts(c.titles));
        EXPECT_EQ(common.count, int(c.titles.size()));
        EXPECT_EQ(common.title, QString::fromLatin1(c.title));
        EXPECT_EQ(common.categoryName, QString::fromLatin1(c.category));
        EXPECT_EQ(common.lastName, QString::fromLatin1(c.last));
    }
}

TEST_F(Editing, OnlyTheChangedFieldsChangeAndTheAlbumsFollowAtOnce)
{
    const int jazz = lib.categories->keyOfName(QStringLiteral("Jazz"));
    const int bo = lib.dm->performerList()->keyOfNames(QStringLiteral("Bo"), QStringLiteral("Ray"));

    // Several titles: a new artist, the category left as it is, the title text ignored.
    TitleChange artist;
    // With more than one title, the title text is not applied; the unset category key leaves
    // categories unchanged.
    artist.title = QStringLiteral("Not applicable");
    artist.performerKey = bo;
    EXPECT_TRUE(editor->changeTitles(texts({0, 2}), artist).complete());

    // One title: a new title and category, the artist left as it is.
    TitleChange one;
    // With a single title, the title is trimmed and applied; no performer key is set, so the
    // artist stays.
    one.title = QStringLiteral("  Bee  ");
    one.categoryKey = jazz;
    EXPECT_TRUE(editor->changeTitles(texts({1}), one).complete());

    // A blank title keeps the title's own.
    TitleChange blank;
    blank.title = QStringLiteral("   ");
    EXPECT_TRUE(editor->changeTitles(texts({3}), blank).complete());

    restartWithEditor();
    const auto title = [&](int index) {
        TitleRec rec;
        EXPECT_TRUE(lib.store().getRecord(keys[index], rec));
        return QStringList{rec.title, rec.categoryName, rec.artist}.join(QLatin1Char('|'));
    };
    EXPECT_EQ(title(0), QStringLiteral("A|Rock|Bo Ray"));
    EXPECT_EQ(title(2), QStringLiteral("C|Rock|Bo Ray"));
    EXPECT_EQ(title(1), QStringLiteral("Bee|Jazz|Ann Lee"));
    EXPECT_EQ(title(3), QStringLiteral("D|Rock|Ann Lee"));
    const TMyStringGrid &grid = *lib.albums->gridOfKey(evening);
    // Album rows count from 1: Evening rows 2 and 4 are both copies of C, and row 1 of Road is B.
    EXPECT_EQ(grid.GetSummary(2).artist, QStringLiteral("Bo Ray")) << "the album's copy";
    EXPECT_EQ(grid.GetSummary(4).artist, QStringLiteral("Bo Ray")) << "and its second copy";
    EXPECT_EQ(lib.albums->gridOfKey(road)->GetSummary(1).title, QStringLiteral("Bee"));
}

TEST_F(Editing, AlbumCommandsAreWrittenAtOnce)
{
    // A trimmed name makes an album with a positive key; the blank name below gives 0 and no
    // album.
    const int late = editor->createAlbum(QStringLiteral("  Late  "));
    ASSERT_GT(late, 0);
    lib.pages.albumAtPoint = late;
    // Adds F then A to Late, in that order.
    EXPECT_TRUE(editor->addTitlesToAlbum(AlbumDropTarget::AlbumList, 0, 0, texts({5, 0})));
    EXPECT_TRUE(editor->renameAlbum(road, QStringLiteral("Journey")));
    lib.pages.shownAlbum = evening;
    // Removes Evening's rows 1 and 4 (A and the second C), leaving C and E.
    EXPECT_TRUE(editor->removeRowsFromActiveAlbum({1, 4}));
    EXPECT_EQ(editor->createAlbum(QStringLiteral("   ")), 0) << "a blank name makes no album";

    restartWithEditor();
    ASSERT_EQ(lib.albums->count(), 3);
    EXPECT_EQ(lib.albums->keyOfName(QStringLiteral("Journey")), road);
    EXPECT_EQ(album(late), QStringLiteral("%1,%2").arg(keys[5]).arg(keys[0]));
    EXPECT_EQ(album(evening), QStringLiteral("%1,%2").arg(keys[2]).arg(keys[4]));

    EXPECT_TRUE(editor->deleteAlbum(late));
    restartWithEditor();
    EXPECT_EQ(lib.albums->count(), 2);
    // Deleting every album leaves all six titles in the library.
    EXPECT_TRUE(editor->deleteAllAlbums());
    restartWithEditor();
    EXPECT_EQ(lib.albums->count(), 0);
    EXPECT_EQ(lib.store().liveCount(), 6) << "the titles stay in the library";
}

TEST_F(Editing, CategoryNamesAreWrittenAtOnce)
{
    // The name is stored trimmed, since "Blues" finds the same key.
    const int fresh = editor->createCategory(QStringLiteral(" Blues "));
    ASSERT_GT(fresh, 0);
    editor->renameCategory(lib.categories->keyOfName(QStringLiteral("Jazz")),
                           QStringLiteral("Cool Jazz"));
    restartWithEditor();
    EXPECT_EQ(lib.categories->keyOfName(QStringLiteral("Blues")), fresh);
    const int cool = lib.categories->keyOfName(QStringLiteral("Cool Jazz"));
    ASSERT_GT(cool, 0);
    TitleRec rec;
    ASSERT_TRUE(lib.store().getRecord(keys[4], rec));
    EXPECT_EQ(rec.categoryName, QStringLiteral("Cool Jazz"));
    // The rename also reaches E's record and E's copy in Evening, which is row 3.
    EXPECT_EQ(lib.albums->gridOfKey(evening)->GetSummary(3).categoryName,
              QStringLiteral("Cool Jazz"));
}

} // namespace
