/*
 * Checks that titleReport turns a list of key strings into one line per key, in the order given,
 * filled from a temporary store, with blank lines for keys it cannot read. The total duration
 * counts only the lines that were read.
 */
#include "print/TitleReport.h"
#include "store/DayCount.h"
#include "store/DbTestSupport.h"
#include "store/MyDB.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TitleReport, LinesFollowTheKeysAndUnreadableTitlesStayBlank)
{
    QTemporaryDir dir;
    TMyDB store;
    ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    appendTitle(store, dir, 1);
    appendTitle(store, dir, 2);
    appendTitle(store, dir, 3);
    // Record 3 is removed so that key "3" names a title that no longer exists.
    ASSERT_TRUE(store.deleteAt(3, ViewUpdate::None));
    // Blanks around stored texts are not printed.
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(2, rec));
    rec.title = QStringLiteral("  Padded  ");
    ASSERT_TRUE(store.updateRecord(rec));

    const TitleReport r =
        titleReport(store,
                    {QStringLiteral("2"), QStringLiteral("99"), QStringLiteral("1"),
                     QStringLiteral("3"), QStringLiteral("x")},
                    QStringLiteral("Selected titles"));
    EXPECT_EQ(r.title, QStringLiteral("Selected titles"));
    ASSERT_EQ(r.count(), 5);
    const QString date =
        QLocale::system().toString(daycount::toDateTime(45002.5).date(), QLocale::ShortFormat);
    // Expected line for key "2": the padded title comes out trimmed, and the date is shown in the
    // system locale's short format.
    const TitleReport::Line second = {"Classical", "Johann Bach",   "Padded",
                                      "1:02",      "/music/t2.mid", date};
    EXPECT_EQ(r.lines[0], second);
    EXPECT_EQ(r.lines[2][2], QStringLiteral("Title 1"));
    // Key "99" was never stored, "3" was deleted and "x" is not a number, so each gives an empty
    // line.
    for (int blank : {1, 3, 4})
        EXPECT_EQ(r.lines[blank], TitleReport::Line{}) << blank;
    // Title 1 adds 61 seconds and title 2 adds 62 ("1:02"). The three blank lines add nothing.
    EXPECT_EQ(r.totalSeconds, 61 + 62) << "only titles that were read";
}

} // namespace
