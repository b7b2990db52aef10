#pragma once

#include "print/PrintColumns.h"
#include "print/TitleReport.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>
#include <array>
#include <functional>

class QPaintDevice;
class QPainter;
class QPrinter;

// Where the report's parts lie on a page, in printer pixels, and the font size its table was
// fitted at.
struct ReportGeometry
{
    int pageWidth = 0;
    int pageHeight = 0;
    int points = 0; // body size of captions and lines
    PrintColumnList widths{};
    int gap = 0;          // between neighbouring columns
    int margin = 0;       // M
    int titleHeight = 0;  // T: the report title's height in 20-point bold
    int spacing = 0;      // G: extra space of a line
    int lineHeight = 0;   // L
    int linesPerPage = 0; // N; a page that holds no line cannot take the report
    int footerTop = 0;    // top of the footer text
    int pages = 0;        // P; a report of no titles still prints one page
    int tableWidth = 0;   // Wt: printed columns and the gaps between them
    int left = 0;         // X: where the first column starts

    // Top of the captions (row 0) and of title line r (1 .. N).
    int rowTop(int row) const { return 3 * margin + titleHeight + row * lineHeight; }
    // The horizontal rule above row k (k = 0 .. N + 1).
    int ruleY(int k) const { return rowTop(k) - 2; }
    // The table's frame: half a gap before the first and after the last column.
    int frameLeft() const { return left - gap / 2; }
    int frameRight() const { return left + tableWidth + gap / 2; }
    // Where each printed column starts; -1 for columns not printed.
    std::array<int, kPrintColumnCount> columnStarts() const;
};

enum class PrintOutcome { Printed, PageTooSmall, Cancelled, Failed };

// What the caller sees while a report prints. Every hook is optional.
struct PrintHooks
{
    std::function<void()> pump;                        // between fitting tries and pages
    std::function<void(int page, int pages)> progress; // before each page is drawn
    std::function<bool()> cancelled;                   // asked before each page
};

// Prints a report as a paged table: the report title, the count and total playing time, the
// date and time of printing, the column captions, one line per title with grid rules, and a
// footer with the page number and count. The body font is the largest size from 9 down to 4
// points at which the printed columns fit 94 % of the page width (90 % in landscape). All text
// is in "arial" (Liberation Sans through fontconfig). A page takes as many lines as fit between
// the captions and the footer.
//
// Nothing is printed in part: a job that fails or is cancelled is aborted, and a PDF file is
// written beside its name and only takes that name once it is complete.
class TReportPrinter
{
public:
    static constexpr int kStartPoints = 9;
    static constexpr int kSmallestPoints = 4;
    static const QString kFontFamily;
    static const QString kPageTooSmall;

    // The print job's title: "Tunevarium report: " + report title.
    static QString jobTitle(const QString &reportTitle);

    // `asOf` is the date and time the header names.
    TReportPrinter(const TitleReport &report, const PrintColumnList &columns,
                   const QDateTime &asOf = QDateTime::currentDateTime());

    // Fits the table and lays the pages out on the device; no job is started.
    ReportGeometry layout(const QPaintDevice &device, QPageLayout::Orientation orientation,
                          const std::function<void()> &pump = {}) const;
    PrintOutcome print(QPrinter &printer, const PrintHooks &hooks = {});
    // Why the last print did not print; empty after a print that did.
    const QString &errorText() const { return m_error; }
    // The layout of the last print.
    const ReportGeometry &geometry() const { return m_geometry; }

    // The header's two lines.
    QString countLine() const;
    QString asOfLine() const;
    static QString footer(int page, int pages);

private:
    // Column widths at `points` from the captions and `texts`; each text's width is added to
    // `textWidths` when given.
    PrintColumnList measure(const QPaintDevice &device, int points,
                            const std::array<QStringList, kPrintColumnCount> &texts,
                            std::array<QList<int>, kPrintColumnCount> *textWidths = nullptr) const;
    // The texts of each column that may be its widest at a smaller size.
    std::array<QStringList, kPrintColumnCount>
    widestCandidates(const QPaintDevice &device,
                     const std::array<QList<int>, kPrintColumnCount> &widths) const;
    PrintOutcome run(QPrinter &printer, const PrintHooks &hooks);
    void drawPage(QPainter &painter, int page) const;

    const TitleReport &m_report;
    PrintColumnList m_columns;
    QDateTime m_asOf;
    // The distinct texts of each printed column: a library repeats categories, artists,
    // durations and dates, and only the widest text matters.
    std::array<QStringList, kPrintColumnCount> m_distinct;
    ReportGeometry m_geometry;
    QString m_error;
};
