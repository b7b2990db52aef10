/*
 * Prints TitleReport data through TReportPrinter into A4 PDF files and checks the result with
 * PdfReader: the text lines, page count and title, and the table's left rule found in a rasterised
 * page. Page and tableWidth work out the expected layout from the printer's page and font metrics,
 * so the geometry the printer reports can be compared with an independent calculation. The tests
 * cover paging, shrinking the font for long origins, empty reports and unchecked columns, pages
 * too small for a line, and cancelled or failed jobs that must leave no partial file.
 */
#include "print/ReportPrinter.h"
#include "PdfReader.h"
#include "lists/Totals.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A column list holds 0 to print a column and -1 to leave it out, in the order Category, Artist,
// Title, Duration, Origin, Date obtained.
constexpr PrintColumnList kAllColumns = {0, 0, 0, 0, 0, 0};
constexpr PrintColumnList kDefaultColumns = {0, 0, 0, 0, -1, -1};
constexpr PrintColumnList kNoColumns = {-1, -1, -1, -1, -1, -1};
const QDateTime kAsOf(QDate(2024, 3, 5), QTime(14, 7));

TitleReport::Line line(int i, const QString &origin = QString())
{
    return {QStringLiteral("Jazz"),
            QStringLiteral("Ann Player"),
            QStringLiteral("Tune %1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("1:05"),
            origin.isEmpty() ? QStringLiteral("/music/tune%1.mid").arg(i) : origin,
            QStringLiteral("05/03/2024")};
}

TitleReport report(int count, const QString &origin = QString())
{
    TitleReport r;
    r.title = QStringLiteral("Category: Jazz");
    for (int i = 1; i <= count; ++i)
        r.lines << line(i, origin);
    // Each title counts 65 s, so 2 titles total 130 s, printed as 2:10.
    r.totalSeconds = 65 * qint64(count);
    return r;
}

QFont arial(int points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("arial"));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The page geometry worked out here from the printer's page, independently of the printer
// under test.
struct Page
{
    // M is the margin, 3 % of the page height; T is the height of the 20-point bold header line; G
    // is a gap of 0.3 % of the height; L is the pitch of one table line; N is the number of lines
    // on a page. ruleY(k) is the rule above table line k, so ruleY(N + 1) is the rule under the
    // last line of a full page.
    int M, T, G, L, N, footerTop;
    int ruleY(int k) const { return 3 * M + T + k * L - 2; }
};

Page pageOf(const QPrinter &printer, int points)
{
    const int H = printer.height();
    Page p{};
    // For a page 10000 pixels high: M = 300, G = 30, and N starts as (10000 - 900 - T - 150) / L -
    // 1.
    p.M = qRound(0.03 * H);
    p.T = QFontMetrics(arial(20, true), &printer).height();
    p.G = H * 3 / 1000;
    p.L = QFontMetrics(arial(points), &printer).height() + p.G;
    p.N = (H - 3 * p.M - p.T - p.M / 2) / p.L - 1;
    // No line may run into the footer.
    p.footerTop = H - 4 * p.G - QFontMetrics(arial(11, true, true), &printer).height();
    // The estimate drops one line at a time until the rule under line N lies above the footer's
    // top.
    while (p.N > 0 && p.ruleY(p.N + 1) >= p.footerTop)
        --p.N;
    return p;
}

// The widest caption (bold) or text of each printed column, plus the gaps: the table width at
// that size.
int tableWidth(const QPrinter &printer, const TitleReport &r, int points)
{
    const QFontMetrics bold(arial(points, true), &printer);
    const QFontMetrics regular(arial(points), &printer);
    const QStringList captions = {"Category", "Artist", "Title",
                                  "Duration", "Origin", "Date obtained"};
    int sum = 0;
    for (int c = 0; c < kPrintColumnCount; ++c) {
        // All six columns are measured, so this matches the printer only when every column is
        // printed; each column is as wide as its bold caption or its widest text.
        int widest = bold.horizontalAdvance(captions[c]);
        for (const TitleReport::Line &l : r.lines)
            widest = std::max(widest, regular.horizontalAdvance(l[size_t(c)]));
        sum += widest;
    }
    // Five gaps of 2 % of the page width: a width of 9000 pixels adds 5 × 180 = 900.
    return sum + 5 * (printer.width() * 20 / 1000);
}

class ReportPrinterTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name = QStringLiteral("report.pdf")) const
    {
        return m_dir.filePath(name);
    }
    std::unique_ptr<QPrinter> printer(QPageLayout::Orientation orientation = QPageLayout::Portrait,
                                      const QString &file = QString())
    {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(file.isEmpty() ? path() : file);
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setPageOrientation(orientation);
        return p;
    }
    PrintOutcome print(const TitleReport &r, const PrintColumnList &columns, QPrinter &p,
                       const PrintHooks &hooks = {})
    {
        TReportPrinter printer(r, columns, kAsOf);
        const PrintOutcome outcome = printer.print(p, hooks);
        // Geometry and error text are read back after printing so tests can check what the printer
        // chose.
        m_geometry = printer.geometry();
        m_error = printer.errorText();
        return outcome;
    }
    // The lower end of the table's left rule, in device pixels of `p`; the rule is
    // found as the first dark pixel from the left across the middle of title line 1.
    int leftRuleBottom(const QPrinter &p, const Page &page, int pageNumber)
    {
        // The page is rasterised at 150 dpi. A device y maps to an image y as the paint
        // rectangle's top plus y scaled by 150 over the printer's resolution, which is 0.125 at
        // 1200 dpi; the bottom found is scaled back to device pixels.
        constexpr int kDpi = 150;
        const QImage image = pdf::raster(path(), pageNumber, kDpi);
        const QRect paint = p.pageLayout().paintRectPixels(kDpi);
        const double scale = double(kDpi) / p.resolution();
        const auto toImage = [&](int deviceY) { return paint.top() + int(deviceY * scale); };
        const int probeY = toImage(page.ruleY(1) + page.L / 2);
        int x = 0;
        while (x < image.width() && qGray(image.pixel(x, probeY)) > 128)
            ++x;
        EXPECT_LT(x, image.width() / 2) << "no rule left of the first line";
        // The rule runs unbroken from there down to its end.
        int bottom = probeY;
        while (bottom + 1 < image.height() && qGray(image.pixel(x, bottom + 1)) <= 128)
            ++bottom;
        return int((bottom - paint.top()) / scale);
    }

    QTemporaryDir m_dir;
    ReportGeometry m_geometry;
    QString m_error;
};

TEST_F(ReportPrinterTest, PageShowsHeaderCountDateFooterCaptionsAndLines)
{
    TitleReport r = report(2);
    r.lines << TitleReport::Line{}; // a title that could not be read
    auto p = printer();
    ASSERT_EQ(print(r, kAllColumns, *p), PrintOutcome::Printed) << qPrintable(m_error);

    EXPECT_EQ(pdf::title(path()), QStringLiteral("Tunevarium report: Category: Jazz"));
    EXPECT_EQ(pdf::pageCount(path()), 1);
    const QStringList lines = pdf::lines(path(), 1);
    // The date line follows the system locale's short formats, so the expected text is built the
    // same way.
    const QLocale locale = QLocale::system();
    const QStringList expected = {"Category: Jazz",
                                  "3 titles --- 2:10",
                                  "as of " + locale.toString(kAsOf.date(), QLocale::ShortFormat) +
                                      " at " + locale.toString(kAsOf.time(), QLocale::ShortFormat),
                                  "Category Artist Title Duration Origin Date obtained",
                                  "Jazz Ann Player Tune 0001 1:05 /music/tune1.mid 05/03/2024",
                                  "Jazz Ann Player Tune 0002 1:05 /music/tune2.mid 05/03/2024",
                                  "Tunevarium report: Page 1 of 1"};
    EXPECT_EQ(lines, expected);
    // The blank line keeps its place: three lines of rules below the captions.
    EXPECT_EQ(m_geometry.points, 9);
    // A tolerance of 12 device pixels covers the rounding through the 150 dpi raster.
    EXPECT_NEAR(leftRuleBottom(*p, pageOf(*p, 9), 1), pageOf(*p, 9).ruleY(4), 12);
}

TEST_F(ReportPrinterTest, OneTitleIsCountedInTheSingular)
{
    auto p = printer();
    ASSERT_EQ(print(report(1), kDefaultColumns, *p), PrintOutcome::Printed);
    EXPECT_TRUE(pdf::lines(path(), 1).contains(QStringLiteral("1 title --- 1:05")));
}

TEST_F(ReportPrinterTest, PagesHoldNLinesAndTheLastPageRulesEndBelowItsLastLine)
{
    auto p = printer();
    const Page page = pageOf(*p, 9);
    ASSERT_GT(page.N, 10);
    struct Case
    {
        int titles;
        int pages;
    };
    // Exactly N titles fill one page, and N + 1 spill one line onto a second page. The progress
    // hook is called once per page with the page number and the page count.
    for (const Case c : {Case{page.N, 1}, Case{page.N + 1, 2}}) {
        SCOPED_TRACE(c.titles);
        QList<std::pair<int, int>> progress;
        PrintHooks hooks;
        hooks.progress = [&](int at, int of) { progress << std::pair{at, of}; };
        ASSERT_EQ(print(report(c.titles), kDefaultColumns, *p, hooks), PrintOutcome::Printed);
        EXPECT_EQ(m_geometry.linesPerPage, page.N);
        EXPECT_EQ(pdf::pageCount(path()), c.pages);
        QList<std::pair<int, int>> expected;
        for (int i = 1; i <= c.pages; ++i)
            expected << std::pair{i, c.pages};
        EXPECT_EQ(progress, expected);

        const QStringList first = pdf::lines(path(), 1);
        EXPECT_TRUE(first.contains(
            QStringLiteral("Jazz Ann Player Tune %1 1:05").arg(page.N, 4, 10, QLatin1Char('0'))));
        EXPECT_EQ(first.last(), QStringLiteral("Tunevarium report: Page 1 of %1").arg(c.pages));
        // A full page's rules run down to the rule under line N.
        EXPECT_NEAR(leftRuleBottom(*p, page, 1), page.ruleY(page.N + 1), 12);
    }
    // The second page: the headers again, one line, and the rules end right below it.
    const QStringList second = pdf::lines(path(), 2);
    // The count line comes from totals::caption, simplified as pdf::lines does. The date line is
    // copied from the output, and only its start is checked below.
    const QStringList expected = {
        "Category: Jazz",
        totals::caption(page.N + 1, 65 * (page.N + 1)).simplified(),
        second[2],
        "Category Artist Title Duration",
        QStringLiteral("Jazz Ann Player Tune %1 1:05").arg(page.N + 1, 4, 10, QLatin1Char('0')),
        "Tunevarium report: Page 2 of 2"};
    EXPECT_EQ(second, expected);
    EXPECT_TRUE(second[2].startsWith(QStringLiteral("as of ")));
    EXPECT_NEAR(leftRuleBottom(*p, page, 2), page.ruleY(2), 12);
}

TEST_F(ReportPrinterTest, LongOriginsShrinkTheFontToTheLargestSizeThatFitsButNotBelowFour)
{
    struct Case
    {
        int originLength;
        QPageLayout::Orientation orientation;
        double target;
    };
    // At 125 characters the origins force a smaller font in both orientations, and at 400 they do
    // not fit even at 4 points. The table must fit within 94 % of the page width in portrait and
    // 90 % in landscape.
    for (const Case c :
         {Case{125, QPageLayout::Portrait, 0.94}, Case{125, QPageLayout::Landscape, 0.90},
          Case{400, QPageLayout::Portrait, 0.94}}) {
        SCOPED_TRACE(c.originLength);
        const QString origin =
            QStringLiteral("/srv/") + QString(c.originLength - 5, QLatin1Char('w'));
        const TitleReport r = report(5, origin);
        auto p = printer(c.orientation);
        ASSERT_EQ(print(r, kAllColumns, *p), PrintOutcome::Printed);
        const double target = c.target * p->width();
        const int points = m_geometry.points;
        ASSERT_GE(points, 4);
        EXPECT_LT(points, 9);
        EXPECT_EQ(m_geometry.tableWidth, tableWidth(*p, r, points));
        // Above 4 points the chosen size must fit. At 4 points the table may overflow, so the
        // check is that 5 points already overflows. Either way, one point more must not fit, so
        // the size chosen is the largest that fits.
        if (points > 4)
            EXPECT_LE(tableWidth(*p, r, points), target);
        else
            EXPECT_GT(tableWidth(*p, r, 5), target);
        EXPECT_GT(tableWidth(*p, r, points + 1), target) << "a larger size would have fitted";

        // The printed words are as tall as the chosen size makes them (a table wider than the
        // page runs off both edges).
        if (m_geometry.tableWidth <= p->width()) {
            const QList<QRectF> boxes = pdf::wordBoxes(path(), 1, origin);
            ASSERT_EQ(boxes.size(), 5);
            // Word boxes are in PDF points, and a word's box comes out about 1.15 times the font
            // size.
            EXPECT_NEAR(boxes.first().height(), points * 1.15, 0.6);
        }
    }
    // After the loop these values come from the 400-character case, which stays at the floor of 4
    // points and is still wider than the target.
    EXPECT_EQ(m_geometry.points, 4);
    EXPECT_GT(m_geometry.tableWidth, 0.94 * printer()->width()) << "wider than the target";

    // Origins of many widths, narrow and wide letters mixed: the fitting measures again only
    // the texts that may be widest, and still finds the widest.
    TitleReport mixed = report(60);
    // Origin i has 90 + i % 13 w's, i i's and i % 5 M's; title 14, for example, has 91, 14 and 4.
    for (int i = 0; i < mixed.count(); ++i)
        mixed.lines[i][size_t(PrintColumn::Origin)] =
            QStringLiteral("/srv/") + QString(90 + i % 13, QLatin1Char('w')) +
            QString(i, QLatin1Char('i')) + QString(i % 5, QLatin1Char('M'));
    auto p = printer();
    ASSERT_EQ(print(mixed, kAllColumns, *p), PrintOutcome::Printed);
    EXPECT_LT(m_geometry.points, 9);
    EXPECT_EQ(m_geometry.tableWidth, tableWidth(*p, mixed, m_geometry.points));
}

TEST_F(ReportPrinterTest, AFullPageEndsAboveItsFooterAtEverySize)
{
    // Longer origins take smaller sizes; the pages are A4 both ways.
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        for (int length : {10, 60, 80, 100, 125}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(orientation)).arg(length).toStdString());
            // Each case first prints one title to learn the chosen size. It then prints exactly N
            // titles at that size and checks that line N is the last line before the footer.
            const QString origin = QString(length, QLatin1Char('o'));
            auto p = printer(orientation);
            ASSERT_EQ(print(report(1, origin), kAllColumns, *p), PrintOutcome::Printed);
            const Page page = pageOf(*p, m_geometry.points);
            ASSERT_EQ(m_geometry.linesPerPage, page.N) << m_geometry.points << " points";
            EXPECT_LT(page.ruleY(page.N + 1), page.footerTop);
            ASSERT_EQ(print(report(page.N, origin), kAllColumns, *p), PrintOutcome::Printed);
            const QStringList lines = pdf::lines(path(), 1);
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines.last(), QStringLiteral("Tunevarium report: Page 1 of 1"));
            EXPECT_TRUE(lines[lines.size() - 2].contains(
                QStringLiteral("Tune %1 1:05").arg(page.N, 4, 10, QLatin1Char('0'))))
                << qPrintable(lines[lines.size() - 2]);
        }
    }
}

TEST_F(ReportPrinterTest, EveryColumnUncheckedStillPrintsHeadersFooterAndRules)
{
    auto p = printer();
    ASSERT_EQ(print(report(3), kNoColumns, *p), PrintOutcome::Printed);
    const QStringList lines = pdf::lines(path(), 1);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Category: Jazz"));
    EXPECT_EQ(lines[1], QStringLiteral("3 titles --- 3:15"));
    EXPECT_EQ(lines[3], QStringLiteral("Tunevarium report: Page 1 of 1"));
    const Page page = pageOf(*p, 9);
    EXPECT_NEAR(leftRuleBottom(*p, page, 1), page.ruleY(4), 12);
}

TEST_F(ReportPrinterTest, NoTitlesPrintOnePageWithHeadersAndAnEmptyTable)
{
    auto p = printer();
    ASSERT_EQ(print(report(0), kDefaultColumns, *p), PrintOutcome::Printed);
    EXPECT_EQ(pdf::pageCount(path()), 1);
    const QStringList lines = pdf::lines(path(), 1);
    ASSERT_EQ(lines.size(), 5);
    // Three titles' worth of seconds gives 3:15 in the other test; here zero titles give 0:00, and
    // the four default captions are still printed.
    EXPECT_EQ(lines[1], QStringLiteral("0 titles --- 0:00"));
    EXPECT_EQ(lines[3], QStringLiteral("Category Artist Title Duration"));
    EXPECT_EQ(lines[4], QStringLiteral("Tunevarium report: Page 1 of 1"));
}

TEST_F(ReportPrinterTest, APageTooSmallForOneLineIsRefusedAndNothingIsWritten)
{
    auto p = printer();
    // A 60 × 12 mm page with no margins is under 1000 device pixels high, too little for the
    // headers and one line.
    p->setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_TRUE(p->setPageSize(
        QPageSize(QSizeF(60, 12), QPageSize::Millimeter, QString(), QPageSize::ExactMatch)));
    ASSERT_LT(p->height(), 1000);
    EXPECT_EQ(print(report(3), kDefaultColumns, *p), PrintOutcome::PageTooSmall);
    EXPECT_EQ(m_error, QStringLiteral("The page is too small for this report"));
    EXPECT_LE(m_geometry.linesPerPage, 0);
    // Hidden files are listed as well, so no temporary file is left either.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ReportPrinterTest, AnAbortedJobLeavesNoFileInPart)
{
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the previous report");
    old.close();
    auto p = printer();
    // Cancelled while the second of three pages is due.
    PrintHooks hooks;
    int asked = 0;
    // The hook answers yes on its second call. 2N + 1 titles need three pages, so the job stops
    // while page 2 is due.
    hooks.cancelled = [&] { return ++asked == 2; };
    const int n = pageOf(*p, 9).N;
    EXPECT_EQ(print(report(2 * n + 1), kDefaultColumns, *p, hooks), PrintOutcome::Cancelled);
    QFile kept(path());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the previous report"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
    // The old file keeps its contents, no partial output or temporary file is left, and the
    // printer still names the original file.
    EXPECT_EQ(p->outputFileName(), path()) << "the printer keeps its file name";

    // A file that cannot be written is reported.
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/report.pdf"));
    // The folder named "missing" does not exist, so the file cannot be written, and the error must
    // name the path.
    auto q = printer(QPageLayout::Portrait, nowhere);
    EXPECT_EQ(print(report(1), kDefaultColumns, *q), PrintOutcome::Failed);
    EXPECT_TRUE(m_error.contains(nowhere)) << qPrintable(m_error);
    EXPECT_FALSE(QFile::exists(nowhere));

    // Printed again, the report replaces the old file.
    ASSERT_EQ(print(report(1), kDefaultColumns, *p), PrintOutcome::Printed);
    EXPECT_EQ(pdf::pageCount(path()), 1);
}

} // namespace
