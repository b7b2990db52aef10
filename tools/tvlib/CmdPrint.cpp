/*
 * Prints a title report to a PDF file. The options choose one category, one album, or all
 * categories, plus the columns, orientation and an optional heading. The category and album lists
 * are wired to the store's views and loaded the same way the program's grids are, so the chosen
 * grid yields its keys in display order. The views are then detached from the store, and the
 * report is built from those keys. The page size follows the locale's LC_PAPER. A summary of
 * titles, pages and point size is printed, and every failure exits 2.
 */
#include "LibraryAccess.h"
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/LibraryViews.h"
#include "print/ReportPrinter.h"
#include "print/TitleReport.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <clocale>
#include <cstdio>
#include <langinfo.h>

namespace {

// Column names on the command line, in print order.
const char *const kColumnNames[kPrintColumnCount] = {"cat", "art", "tit", "dur", "orig", "date"};

// Every column is first marked as not printed, and each name in the comma list then marks its own
// index as printed. For example, "tit, dur" prints only the title and duration columns. Names are
// trimmed before matching, and a name given twice has no further effect.
bool parseColumns(const QString &text, PrintColumnList &columns)
{
    columns.fill(kColumnNotPrinted);
    for (const QString &word : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int found = -1;
        for (int i = 0; i < kPrintColumnCount; ++i)
            if (word.trimmed() == QLatin1String(kColumnNames[i]))
                found = i;
        if (found < 0) {
            std::fprintf(stderr,
                         "tvlib: unknown column \"%s\" (columns: cat, art, tit, dur, orig, "
                         "date)\n",
                         qPrintable(word));
            return false;
        }
        columns[size_t(found)] = 0;
    }
    return true;
}

// The paper of the locale's LC_PAPER; A4 when the locale names none.
QPageSize localePaper()
{
    std::setlocale(LC_PAPER, "");
    // glibc answers these paper items as integers in millimetres returned in the pointer value, so
    // the pointer is cast back to an integer.
    const auto height = reinterpret_cast<quintptr>(nl_langinfo(_NL_PAPER_HEIGHT));
    const auto width = reinterpret_cast<quintptr>(nl_langinfo(_NL_PAPER_WIDTH));
    // A size of zero, or over 2000 mm on either side, falls back to A4. Otherwise FuzzyMatch lets
    // a size close to a standard page be taken as that page.
    if (width == 0 || height == 0 || width > 2000 || height > 2000)
        return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(double(width), double(height)), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyMatch);
}

struct PrintRequest
{
    QString pdf;
    QString category;
    QString album;
    QString title;
    bool hasTitle = false;
    bool landscape = false;
    // By default the first four columns (category, artist, title, duration) print, and the origin
    // and date do not.
    PrintColumnList columns = {0, 0, 0, 0, kColumnNotPrinted, kColumnNotPrinted};
};

bool parse(const QStringList &words, PrintRequest &r)
{
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        // Every option except --landscape takes the following word as its value, even when that
        // word itself starts with "--".
        const bool hasValue = i + 1 < words.size();
        if (w == QLatin1String("--landscape")) {
            r.landscape = true;
            continue;
        }
        if (!hasValue) {
            std::fprintf(stderr, "tvlib: print: \"%s\" needs a value\n", qPrintable(w));
            return false;
        }
        const QString value = words[++i];
        if (w == QLatin1String("--pdf")) {
            r.pdf = value;
        } else if (w == QLatin1String("--category")) {
            r.category = value;
        } else if (w == QLatin1String("--album")) {
            r.album = value;
        } else if (w == QLatin1String("--title")) {
            r.title = value;
            r.hasTitle = true;
        } else if (w == QLatin1String("--columns")) {
            if (!parseColumns(value, r.columns))
                return false;
        } else {
            std::fprintf(stderr, "tvlib: print: unknown option \"%s\"\n", qPrintable(w));
            return false;
        }
    }
    if (r.pdf.isEmpty()) {
        std::fprintf(stderr, "tvlib: print needs --pdf OUT.pdf\n");
        return false;
    }
    // Only one of --category and --album may be given. With neither, all categories print.
    if (!r.category.isEmpty() && !r.album.isEmpty()) {
        std::fprintf(stderr, "tvlib: print takes --category or --album, not both\n");
        return false;
    }
    return true;
}

} // namespace

int cmdPrint(const TvlibArgs &args)
{
    PrintRequest request;
    if (!parse(args.words, request))
        return 2;
    TMyDB store;
    if (const int failed = openLibrary(args, store))
        return failed;

    // The lists and their grids as the program loads them, so that titles print in the order
    // its grids show them. Nothing is written to the library.
    TCatList categories(args.folder);
    if (QFile::exists(categories.filePath()) && !categories.load())
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(categories.errorText()));
    TAlbList albums(args.folder);
    // The order matters: views are installed and filled before the lists are given the store, so
    // that the grids the lists answer are populated.
    TLibraryViews views(categories, albums);
    store.setViews(&views);
    store.loadIntoViews();
    categories.setStore(&store);
    albums.setStore(&store);

    QStringList keys;
    QString title;
    if (!request.category.isEmpty()) {
        TMyStringGrid *grid = categories.gridOfKey(categories.keyOfName(request.category));
        if (!grid) {
            std::fprintf(stderr, "tvlib: there is no category \"%s\"\n",
                         qPrintable(request.category));
            // The store is detached from the views on every path after this point. The views are
            // declared after the store, so they are destroyed before it.
            store.setViews(nullptr);
            return 2;
        }
        grid->AllKeys(keys);
        title = QStringLiteral("Category: ") + request.category.trimmed();
    } else if (!request.album.isEmpty()) {
        // Albums are loaded only when one is requested. A failed load is reported, and the name
        // lookup that follows then finds no grid.
        if (!albums.load())
            std::fprintf(stderr, "tvlib: %s\n", qPrintable(albums.errorText()));
        TMyStringGrid *grid = albums.gridOfKey(albums.keyOfName(request.album));
        if (!grid) {
            std::fprintf(stderr, "tvlib: there is no album \"%s\"\n", qPrintable(request.album));
            store.setViews(nullptr);
            return 2;
        }
        grid->AllKeys(keys);
        title = QStringLiteral("Custom album: ") + request.album.trimmed();
    } else {
        // With no category or album, the summary grid supplies every key.
        categories.summaryGrid().AllKeys(keys);
        title = QStringLiteral("ALL CATEGORIES");
    }
    store.setViews(nullptr);
    // Once --title is given, it replaces the generated heading, even with an empty value.
    if (request.hasTitle)
        title = request.title;

    const TitleReport report = titleReport(store, keys, title);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(request.pdf);
    printer.setPageSize(localePaper());
    printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    TReportPrinter reportPrinter(report, request.columns);
    if (reportPrinter.print(printer) != PrintOutcome::Printed) {
        std::fprintf(stderr, "tvlib: %s\n", qPrintable(reportPrinter.errorText()));
        return 2;
    }
    const ReportGeometry &g = reportPrinter.geometry();
    // For example, this prints "1 title, 2 pages at 10 points: out.pdf", with the singular or
    // plural chosen for each count.
    std::printf("%d %s, %d %s at %d points: %s\n", report.count(),
                report.count() == 1 ? "title" : "titles", g.pages, g.pages == 1 ? "page" : "pages",
                g.points, qPrintable(request.pdf));
    return 0;
}
