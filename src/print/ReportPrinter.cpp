/*
 * Prints a TitleReport as a ruled table of the columns chosen in a PrintColumnList. The
 * constructor gathers each printed column's distinct texts; layout() tries font sizes from
 * kStartPoints downward until the table fits the page width, then derives line height, lines per
 * page, page count and the table's left edge into a ReportGeometry kept in m_geometry. print()
 * rejects a page that holds no line and hands over to run(), which calls drawPage() for each page
 * between the PrintHooks calls for cancelling, progress and event pumping, with PdfStaging
 * steering PDF output through a temporary file.
 */
#include "print/ReportPrinter.h"

#include "lists/Totals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <QTemporaryFile>
#include <cstdio>

const QString TReportPrinter::kFontFamily = QStringLiteral("arial");
const QString TReportPrinter::kPageTooSmall =
    QStringLiteral("The page is too small for this report");

namespace {

enum class Weight { Regular, Bold };
enum class Slant { Upright, Italic };

QFont reportFont(int points, Weight weight, Slant slant = Slant::Upright)
{
    QFont font(TReportPrinter::kFontFamily);
    font.setPointSize(points);
    font.setBold(weight == Weight::Bold);
    font.setItalic(slant == Slant::Italic);
    return font;
}

QFont titleFont()
{
    return reportFont(14, Weight::Bold);
}
QFont headerFont()
{
    return reportFont(10, Weight::Regular, Slant::Italic);
}
QFont footerFont()
{
    return reportFont(11, Weight::Bold, Slant::Italic);
}

PrintColumn columnAt(int index)
{
    // The cast relies on a column's array index matching the enum's order, Category at 0 through
    // DateObtained at 5.
    return static_cast<PrintColumn>(index);
}

bool printed(const PrintColumnList &columns, int index)
{
    return columns[size_t(index)] != kColumnNotPrinted;
}

// Text whose top edge is at `top`, starting at `x`.
void drawAt(QPainter &painter, int x, int top, const QString &text)
{
    // drawText with a point places the baseline there, so the ascent is added to put the text's
    // top at `top`.
    painter.drawText(QPoint(x, top + painter.fontMetrics().ascent()), text);
}

void drawCentred(QPainter &painter, int pageWidth, int top, const QString &text)
{
    // For a page 4800 wide and a text 1000 wide, x is (4800 - 1000) / 2 = 1900.
    drawAt(painter, (pageWidth - painter.fontMetrics().horizontalAdvance(text)) / 2, top, text);
}

// A PDF printer writes beside the file it was given, and the finished file then takes that
// name, replacing any file there; a print that does not finish leaves the name untouched.
class PdfStaging
{
public:
    explicit PdfStaging(QPrinter &printer) : m_printer(printer)
    {
        // Anything but PDF output to a named file leaves the staging inactive, and the printer
        // writes where it was told.
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
            return;
        m_target = printer.outputFileName();
        const QFileInfo info(m_target);
        // The temporary name sits in the target's own directory, hidden by a leading dot, with the
        // XXXXXX replaced by QTemporaryFile to make it unique.
        m_part.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                               QStringLiteral(".XXXXXX"));
        // Opening creates the file and so reserves the name; it is closed again at once so that
        // the printer can write to it.
        m_ready = m_part.open();
        if (m_ready) {
            m_part.close();
            printer.setOutputFileName(m_part.fileName());
        }
    }
    ~PdfStaging()
    {
        // The printer gets its original file name back whether or not printing finished.
        if (!m_target.isEmpty())
            m_printer.setOutputFileName(m_target);
    }
    bool active() const { return !m_target.isEmpty(); }
    // False when no file could be made beside the target.
    bool ready() const { return m_ready || !active(); }
    QString target() const { return m_target; }
    // Gives the finished file its name.
    bool commit()
    {
        if (!active())
            return true;
        // After a successful rename auto-removal is turned off; after a failure it stays on, so
        // the partial file is deleted when the staging object is destroyed.
        const bool renamed = std::rename(QFile::encodeName(m_part.fileName()).constData(),
                                         QFile::encodeName(m_target).constData()) == 0;
        if (renamed)
            m_part.setAutoRemove(false);
        return renamed;
    }

private:
    QPrinter &m_printer;
    QString m_target;
    QTemporaryFile m_part;
    bool m_ready = false;
};

} // namespace

std::array<int, kPrintColumnCount> ReportGeometry::columnStarts() const
{
    std::array<int, kPrintColumnCount> starts{};
    int x = left;
    // Unprinted columns get -1 and take no space: with left 100, gap 50 and widths 200, -1, 300,
    // the starts are 100, -1 and 350.
    for (int i = 0; i < kPrintColumnCount; ++i) {
        if (widths[size_t(i)] == kColumnNotPrinted) {
            starts[size_t(i)] = -1;
            continue;
        }
        starts[size_t(i)] = x;
        x += widths[size_t(i)] + gap;
    }
    return starts;
}

QString TReportPrinter::jobTitle(const QString &reportTitle)
{
    return QStringLiteral("Tunevarium report: ") + reportTitle;
}

TReportPrinter::TReportPrinter(const TitleReport &report, const PrintColumnList &columns,
                               const QDateTime &asOf)
    : m_report(report), m_columns(columns), m_asOf(asOf)
{
    for (int i = 0; i < kPrintColumnCount; ++i) {
        if (!printed(m_columns, i))
            continue;
        // A QSet makes each distinct text count once, and unprinted columns keep an empty list.
        // The list's order is arbitrary but fixed, and measure() and widestCandidates() rely on
        // widths being recorded in that same order.
        QSet<QString> seen;
        for (const TitleReport::Line &line : report.lines)
            seen.insert(line[size_t(i)]);
        m_distinct[size_t(i)] = QStringList(seen.begin(), seen.end());
    }
}

QString TReportPrinter::countLine() const
{
    return totals::caption(m_report.count(), m_report.totalSeconds);
}

QString TReportPrinter::asOfLine() const
{
    const QLocale locale = QLocale::system();
    return QStringLiteral("as of ") + locale.toString(m_asOf.date(), QLocale::ShortFormat) +
           QStringLiteral(" at ") + locale.toString(m_asOf.time(), QLocale::ShortFormat);
}

QString TReportPrinter::footer(int page, int pages)
{
    return QStringLiteral("Tunevarium report:  Page %1 of %2").arg(page).arg(pages);
}

PrintColumnList TReportPrinter::measure(const QPaintDevice &device, int points,
                                        const std::array<QStringList, kPrintColumnCount> &texts,
                                        std::array<QList<int>, kPrintColumnCount> *textWidths) const
{
    const QFontMetrics caption(reportFont(points, Weight::Bold), &device);
    const QFontMetrics text(reportFont(points, Weight::Regular), &device);
    // Starting from a copy of m_columns keeps -1 for every column not printed.
    PrintColumnList widths = m_columns;
    for (int i = 0; i < kPrintColumnCount; ++i) {
        if (!printed(m_columns, i))
            continue;
        // A column is at least as wide as its bold caption, even when every text is shorter or
        // there are none.
        int widest = caption.horizontalAdvance(printColumnCaption(columnAt(i)));
        for (const QString &s : texts[size_t(i)]) {
            const int w = text.horizontalAdvance(s);
            widest = std::max(widest, w);
            // One width is appended per text, in the order of texts, which widestCandidates()
            // relies on to map index k back to m_distinct.
            if (textWidths)
                (*textWidths)[size_t(i)].append(w);
        }
        widths[size_t(i)] = widest;
    }
    return widths;
}

std::array<QStringList, kPrintColumnCount>
TReportPrinter::widestCandidates(const QPaintDevice &device,
                                 const std::array<QList<int>, kPrintColumnCount> &widths) const
{
    // A smaller size scales every text's width by one factor, but for the rounding of glyph
    // advances to whole device pixels: at most half a pixel on a glyph of half an em at the
    // smallest size. A text narrower than the widest by twice that share can never become the
    // widest, so only the others are measured again.
    const double emPixels = kSmallestPoints * device.logicalDpiY() / 72.0;
    // With 50 pixels per em, keep is 1 - 2/50 = 0.96, so only texts at least 96% as wide as the
    // widest are measured again; below two pixels per em the factor is clamped to 0 and every text
    // is kept.
    const double keep = std::max(1.0 - 2.0 / std::max(emPixels, 1.0), 0.0);
    std::array<QStringList, kPrintColumnCount> candidates;
    for (int i = 0; i < kPrintColumnCount; ++i) {
        const QList<int> &w = widths[size_t(i)];
        // A column with no widths, unprinted or without texts, yields no candidates.
        const int widest = w.isEmpty() ? 0 : *std::max_element(w.begin(), w.end());
        for (qsizetype k = 0; k < w.size(); ++k)
            if (w[k] >= keep * widest)
                candidates[size_t(i)].append(m_distinct[size_t(i)][k]);
    }
    return candidates;
}

ReportGeometry TReportPrinter::layout(const QPaintDevice &device,
                                      QPageLayout::Orientation orientation,
                                      const std::function<void()> &pump) const
{
    ReportGeometry g;
    g.pageWidth = device.width();
    g.pageHeight = device.height();
    // The gap between columns is 2% of the page width.
    g.gap = g.pageWidth * 20 / 1000;
    const double target =
        (orientation == QPageLayout::Landscape ? 0.90 : 0.94) * double(g.pageWidth);
    int printedCount = 0;
    for (int i = 0; i < kPrintColumnCount; ++i)
        printedCount += printed(m_columns, i) ? 1 : 0;
    // Gaps fall only between printed columns: four printed columns need three.
    const int gaps = std::max(printedCount - 1, 0) * g.gap;

    std::array<QStringList, kPrintColumnCount> candidates;
    for (g.points = kStartPoints;; --g.points) {
        // The first pass measures every distinct text and records their widths; later passes
        // measure only the candidates picked from those widths.
        if (g.points == kStartPoints) {
            std::array<QList<int>, kPrintColumnCount> textWidths;
            g.widths = measure(device, g.points, m_distinct, &textWidths);
            candidates = widestCandidates(device, textWidths);
        } else {
            g.widths = measure(device, g.points, candidates);
        }
        int sum = 0;
        // Columns not printed hold -1, so they count as zero.
        for (int w : g.widths)
            sum += std::max(w, 0);
        g.tableWidth = sum + gaps;
        // The loop stops at the first size whose table fits the target, or at kSmallestPoints,
        // where the table may still be wider than the target.
        if (g.tableWidth <= target || g.points == kSmallestPoints)
            break;
        // The pump runs between sizes, giving the caller a chance to process events during a long
        // layout.
        if (pump)
            pump();
    }

    const int H = g.pageHeight;
    g.margin = qRound(0.03 * H);
    g.titleHeight = QFontMetrics(reportFont(20, Weight::Bold), &device).height();
    g.spacing = H * 3 / 1000;
    g.lineHeight =
        QFontMetrics(reportFont(g.points, Weight::Regular), &device).height() + g.spacing;
    // The caption row takes one line, hence the trailing - 1.
    g.linesPerPage =
        (H - 3 * g.margin - g.titleHeight - g.margin / 2) / std::max(g.lineHeight, 1) - 1;
    // That count leaves the footer out of account: a full page's last line would run into it.
    g.footerTop = H - 4 * g.spacing - QFontMetrics(footerFont(), &device).height();
    while (g.linesPerPage > 0 && g.ruleY(g.linesPerPage + 1) >= g.footerTop)
        --g.linesPerPage;
    // When no line fits, pages is not set here and print() reports PageTooSmall. Otherwise the
    // count rounds up: 45 lines at 20 per page give 3 pages, and an empty report still gets one.
    if (g.linesPerPage > 0)
        g.pages = std::max((m_report.count() + g.linesPerPage - 1) / g.linesPerPage, 1);
    // For a page 5000 wide, a table 4000 wide and a gap of 100, left is (1000 + 50) / 2 = 525.
    g.left = ((g.pageWidth - g.tableWidth) + g.gap / 2) / 2;
    return g;
}

PrintOutcome TReportPrinter::print(QPrinter &printer, const PrintHooks &hooks)
{
    // Clearing first means a successful print leaves no earlier message behind.
    m_error.clear();
    m_geometry = layout(printer, printer.pageLayout().orientation(), hooks.pump);
    if (m_geometry.linesPerPage <= 0) {
        m_error = kPageTooSmall;
        return PrintOutcome::PageTooSmall;
    }
    printer.setDocName(jobTitle(m_report.title));
    return run(printer, hooks);
}

PrintOutcome TReportPrinter::run(QPrinter &printer, const PrintHooks &hooks)
{
    // The staging must exist before painter.begin, so the printer already points at the temporary
    // file when output starts; its destructor, at the end of this function, restores the name.
    PdfStaging staging(printer);
    QPainter painter;
    if (!staging.ready() || !painter.begin(&printer)) {
        // The message names the file for PDF output and the printer otherwise.
        m_error = staging.active() ? QStringLiteral("The file \"%1\" could not be written.")
                                         .arg(QDir::toNativeSeparators(staging.target()))
                                   : QStringLiteral("The printer \"%1\" could not be started.")
                                         .arg(printer.printerName());
        return PrintOutcome::Failed;
    }
    const auto abandon = [&](PrintOutcome outcome, const QString &why) {
        // abort() comes before end() so the job is discarded; for PDF output commit() is never
        // reached, so the target file is left untouched.
        printer.abort();
        painter.end();
        m_error = why;
        return outcome;
    };
    const int pages = m_geometry.pages;
    for (int page = 1; page <= pages; ++page) {
        // Cancellation is checked before each page, so a request made while the last page is drawn
        // does not stop the print.
        if (hooks.cancelled && hooks.cancelled())
            return abandon(PrintOutcome::Cancelled, QStringLiteral("Printing was cancelled."));
        // painter.begin opens the first page; each later page needs newPage().
        if (page > 1 && !printer.newPage())
            return abandon(
                PrintOutcome::Failed,
                QStringLiteral("Page %1 of %2 could not be started.").arg(page).arg(pages));
        // Progress is reported before the page is drawn, as page out of pages.
        if (hooks.progress)
            hooks.progress(page, pages);
        drawPage(painter, page);
        if (hooks.pump)
            hooks.pump();
    }
    // painter.end() finishes the output before commit() renames it, so the target only ever
    // receives a complete file.
    if (!painter.end() || !staging.commit()) {
        m_error = QStringLiteral("The report could not be finished.");
        return PrintOutcome::Failed;
    }
    return PrintOutcome::Printed;
}

void TReportPrinter::drawPage(QPainter &painter, int page) const
{
    const ReportGeometry &g = m_geometry;
    const int W = g.pageWidth;

    painter.setFont(titleFont());
    // The title's top is a third of a margin below the margin; the count and as-of lines follow
    // under the title height, one header line apart, and the footer sits at footerTop.
    drawCentred(painter, W, 4 * g.margin / 3, m_report.title);
    painter.setFont(headerFont());
    const int countTop = g.margin + g.titleHeight + g.spacing;
    drawCentred(painter, W, countTop, countLine());
    drawCentred(painter, W, countTop + painter.fontMetrics().height(), asOfLine());
    painter.setFont(footerFont());
    drawCentred(painter, W, g.footerTop, footer(page, g.pages));

    const std::array<int, kPrintColumnCount> starts = g.columnStarts();
    const auto drawRow = [&](int top, const auto &textOf) {
        const QFontMetrics metrics = painter.fontMetrics();
        const int baseline = top + metrics.ascent();
        for (int i = 0; i < kPrintColumnCount; ++i) {
            const QString &text = textOf(i);
            // Unprinted columns and empty cells are skipped.
            if (starts[size_t(i)] < 0 || text.isEmpty())
                continue;
            int x = starts[size_t(i)];
            // A centred column's text moves right by half its spare width: a column 300 wide with
            // a text 200 wide starts it 50 in.
            if (printColumnCentred(columnAt(i)))
                x += (g.widths[size_t(i)] - metrics.horizontalAdvance(text)) / 2;
            painter.drawText(QPoint(x, baseline), text);
        }
    };
    painter.setFont(reportFont(g.points, Weight::Bold));
    // The captions are listed in enum order, since drawRow indexes them by column number.
    const std::array<QString, kPrintColumnCount> captions = {
        printColumnCaption(PrintColumn::Category), printColumnCaption(PrintColumn::Artist),
        printColumnCaption(PrintColumn::Title),    printColumnCaption(PrintColumn::Duration),
        printColumnCaption(PrintColumn::Origin),   printColumnCaption(PrintColumn::DateObtained)};
    drawRow(g.rowTop(0), [&captions](int i) -> const QString & { return captions[size_t(i)]; });

    painter.setFont(reportFont(g.points, Weight::Regular));
    const int first = (page - 1) * g.linesPerPage;
    // The last page holds only the remainder: 45 lines at 20 per page put 5 on page 3, starting at
    // index 40.
    const int lines = std::min(g.linesPerPage, m_report.count() - first);
    for (int r = 1; r <= lines; ++r) {
        const TitleReport::Line &line = m_report.lines[first + r - 1];
        drawRow(g.rowTop(r), [&line](int i) -> const QString & { return line[size_t(i)]; });
    }

    // Rules a little heavier than one printer pixel, so that they show at any resolution.
    QPen pen(Qt::black);
    // At 600 dpi the pen is 2 pixels wide; at 300 dpi or less it is 1.
    pen.setWidth(std::max(painter.device()->logicalDpiX() / 300, 1));
    painter.setPen(pen);
    const int top = g.ruleY(0);
    const int bottom = g.ruleY(lines + 1);
    // One horizontal rule for each k from 0 to lines + 1, so a page of 20 lines gets 22.
    for (int k = 0; k <= lines + 1; ++k)
        painter.drawLine(g.frameLeft(), g.ruleY(k), g.frameRight(), g.ruleY(k));
    painter.drawLine(g.frameLeft(), top, g.frameLeft(), bottom);
    bool firstColumn = true;
    for (int i = 0; i < kPrintColumnCount; ++i) {
        if (starts[size_t(i)] < 0)
            continue;
        // Separators go at the middle of the gap before every printed column but the first; the
        // two frame edges close the table at either side.
        if (!firstColumn)
            painter.drawLine(starts[size_t(i)] - g.gap / 2, top, starts[size_t(i)] - g.gap / 2,
                             bottom);
        firstColumn = false;
    }
    painter.drawLine(g.frameRight(), top, g.frameRight(), bottom);
}
