/*
 * Runs the tvlib command-line tool as a separate process against a library folder built in SetUp,
 * then checks its console output and the PDF it writes, read back through the pdf helpers. SetUp
 * adds three titles and an album holding two of them, then shuts the library down before any test
 * starts the tool on the same folder. Each test passes the "print" command its own words, and
 * ToolRun carries back the exit code and both output streams.
 */
#include "PdfReader.h"
#include "lists/ListsTestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    // Successful runs return 0; every refused request in BadRequestsPrintNothing expects 2.
    int exitCode;
    QString out;
    QString err;
};

class TvlibPrint : public testing::Test
{
protected:
    void SetUp() override
    {
        lib.start();
        jazz1 = lib.add(QStringLiteral("So What"), QStringLiteral("Jazz"), QStringLiteral("Miles"),
                        QStringLiteral("Davis"), 545);
        jazz2 = lib.add(QStringLiteral("Blue in Green"), QStringLiteral("Jazz"),
                        QStringLiteral("Bill"), QStringLiteral("Evans"), 330);
        rock = lib.add(QStringLiteral("Highway"), QStringLiteral("Rock"), QStringLiteral("Ann"),
                       QStringLiteral("Player"), 200);
        const int night = lib.albums->getOrCreate(QStringLiteral("Night"));
        lib.pages.albumAtPoint = night;
        // Drops Highway and So What onto the Night album. The album report later lists exactly
        // these two titles.
        ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 5, 5,
                                          {QString::number(rock), QString::number(jazz1)}));
        lib.shutDown();
    }

    // tvlib as a user runs it from a terminal without a display.
    ToolRun tvlib(const QStringList &words)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these variables gone, the tool cannot reach a display server or take a platform
        // plugin from the environment.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        // TVLIB_PATH is supplied by the build. The tool always gets "--folder <library folder>
        // print" first, then the test's words.
        p.start(QStringLiteral(TVLIB_PATH),
                QStringList{QStringLiteral("--folder"), lib.folder, QStringLiteral("print")} +
                    words);
        // Waits at most 60 seconds. A timeout fails the test, but whatever output was produced is
        // still returned.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Output PDFs go into the library's own temporary directory, which is removed with it.
    QString pdf(const QString &name) const { return lib.dir.filePath(name); }

    Library lib;
    int jazz1 = 0, jazz2 = 0, rock = 0;
};

TEST_F(TvlibPrint, AllTitlesWithTheDialogsDefaultColumns)
{
    const ToolRun run = tvlib({QStringLiteral("--pdf"), pdf(QStringLiteral("all.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The summary line gives the title count, the page count and the text size used, followed by
    // the output path.
    EXPECT_EQ(run.out, QStringLiteral("3 titles, 1 page at 9 points: %1\n").arg(pdf("all.pdf")));
    const QString file = pdf(QStringLiteral("all.pdf"));
    EXPECT_EQ(pdf::title(file), QStringLiteral("Tunevarium report: ALL CATEGORIES"));
    const QStringList lines = pdf::lines(file, 1);
    // Eight text lines: heading, summary, an unchecked line, column header, three rows and the
    // footer.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("ALL CATEGORIES"));
    // 545 + 330 + 200 = 1075 seconds, printed as 17:55.
    EXPECT_EQ(lines[1], QStringLiteral("3 titles --- 17:55"));
    EXPECT_EQ(lines[3], QStringLiteral("Category Artist Title Duration"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Jazz Miles Davis So What 9:05")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rock Ann Player Highway 3:20")));
    EXPECT_EQ(lines[7], QStringLiteral("Tunevarium report: Page 1 of 1"));
}

TEST_F(TvlibPrint, ACategoryOrAnAlbumWithChosenColumnsTitleAndOrientation)
{
    const QString jazz = pdf(QStringLiteral("jazz.pdf"));
    ToolRun run = tvlib({"--pdf", jazz, "--category", "Jazz", "--columns", "tit,dur,orig",
                         "--landscape", "--title", "Late night"});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    QStringList lines = pdf::lines(jazz, 1);
    // Only the two Jazz titles are printed, so there is one row fewer than in the full report.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Late night"));
    // 545 + 330 = 875 seconds, shown as 14:35.
    EXPECT_EQ(lines[1], QStringLiteral("2 titles --- 14:35"));
    EXPECT_EQ(lines[3], QStringLiteral("Title Duration Origin"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Blue in Green 5:30 /music/Blue in Green.mid")));
    // A small raster of page 1 is enough to compare its width with its height.
    const QImage page = pdf::raster(jazz, 1, 20);
    EXPECT_GT(page.width(), page.height()) << "landscape";

    const QString night = pdf(QStringLiteral("night.pdf"));
    run = tvlib({"--pdf", night, "--album", "Night", "--columns", "tit"});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    lines = pdf::lines(night, 1);
    EXPECT_EQ(lines,
              (QStringList{"Custom album: Night", "2 titles --- 12:25", lines.value(2), "Title",
                           "Highway", "So What", "Tunevarium report: Page 1 of 1"}));
}

TEST_F(TvlibPrint, BadRequestsPrintNothing)
{
    const QString out = pdf(QStringLiteral("bad.pdf"));
    // In order: no words after "print", an unknown column "size", a category and an album that do
    // not exist, a category and an album together, and --pdf with no file name.
    const QList<QStringList> requests = {{},
                                         {"--pdf", out, "--columns", "tit,size"},
                                         {"--pdf", out, "--category", "Polka"},
                                         {"--pdf", out, "--album", "Missing"},
                                         {"--pdf", out, "--category", "Jazz", "--album", "Night"},
                                         {"--pdf"}};
    for (const QStringList &words : requests) {
        SCOPED_TRACE(words.join(' ').toStdString());
        const ToolRun run = tvlib(words);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.err.isEmpty());
        // The same path is checked on every pass, so no refused request may leave a PDF behind.
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace
