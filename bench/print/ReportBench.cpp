// A report of 10,000 titles printed into an A4 PDF file: the default four columns, and all six
// with long origins (the font then shrinks). Reads the titles from a store as the program does,
// then fits, lays out and writes the pages. Prints figures.
#include "print/ReportPrinter.h"
#include "print/TitleReport.h"
#include "store/MyDB.h"
#include "store/Records.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The count of records written to the store and of keys listed in the report.
constexpr int kTitles = 10000;

TitleRec title(int key)
{
    TitleRec rec;
    rec.live = true;
    rec.slot = key;
    rec.dataOffset = std::uint32_t(key - 1);
    rec.dataLength = 1;
    rec.titleKey = key;
    rec.categoryKey = key % 40 + 1;
    rec.performerKey = key % 2000 + 1;
    rec.duration = 30 + key % 400;
    rec.durationText = QStringLiteral("%1:%2")
                           .arg(rec.duration / 60)
                           .arg(rec.duration % 60, 2, 10, QLatin1Char('0'));
    rec.categoryName = QStringLiteral("Category %1").arg(rec.categoryKey);
    rec.firstName = QStringLiteral("First%1").arg(rec.performerKey);
    rec.lastName = QStringLiteral("Performer%1").arg(rec.performerKey);
    rec.artist = rec.firstName + QLatin1Char(' ') + rec.lastName;
    rec.title = QStringLiteral("A title of some length number %1").arg(key);
    rec.origin = QStringLiteral("/home/someone/Music/midi collection/folder %1/tune_%2.mid")
                     .arg(key % 300)
                     .arg(key);
    rec.dateObtained = 40000 + key / 7.0;
    return rec;
}

// Encodes the record for each key at (key - 1) * titlelayout::kSize in the descriptor file. The
// data file gets kTitles bytes, one per title, to match the offsets. Returns false on any failed
// open or short write.
bool makeStore(const QString &folder)
{
    QByteArray des(qsizetype(kTitles) * titlelayout::kSize, '\0');
    for (int key = 1; key <= kTitles; ++key)
        encodeTitle(title(key),
                    reinterpret_cast<std::uint8_t *>(des.data()) + (key - 1) * titlelayout::kSize);
    QFile d(folder + QStringLiteral("Music.des"));
    QFile data(folder + QStringLiteral("Music.dat"));
    return d.open(QIODevice::WriteOnly) && d.write(des) == des.size() &&
           data.open(QIODevice::WriteOnly) && data.write(QByteArray(kTitles, 'z')) == kTitles;
}

void printReport(const char *what, const TMyDB &store, const QStringList &keys,
                 const PrintColumnList &columns, const QString &pdf)
{
    QElapsedTimer timer;
    timer.start();
    const TitleReport report = titleReport(store, keys, QStringLiteral("ALL CATEGORIES"));
    // Reading the titles into the report is timed on its own, before the printer is set up.
    const qint64 read = timer.elapsed();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TReportPrinter reportPrinter(report, columns);
    // Taken after printer setup, so the fitting time excludes it.
    const qint64 started = timer.elapsed();
    reportPrinter.layout(printer, printer.pageLayout().orientation());
    const qint64 fitted = timer.elapsed() - started;
    const PrintOutcome outcome = reportPrinter.print(printer);
    const qint64 total = timer.elapsed();
    const ReportGeometry &g = reportPrinter.geometry();
    // The print fits again: the total counts the fitting once, as a user's print does.
    std::printf("%-28s %s: %d titles, %d pages at %d points, %lld KB; reading %lld ms, "
                "fitting %lld ms, total %lld ms\n",
                what, outcome == PrintOutcome::Printed ? "printed" : "FAILED", report.count(),
                g.pages, g.points, static_cast<long long>(QFileInfo(pdf).size() / 1024),
                static_cast<long long>(read), static_cast<long long>(fitted),
                static_cast<long long>(total - fitted));
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already chosen, so the benchmark runs without a
    // display. It must be set before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // Ends with a slash because the store file names are appended directly.
    const QString folder = dir.path() + QLatin1Char('/');
    if (!makeStore(folder))
        return 1;
    TMyDB store;
    if (store.open(folder + QStringLiteral("Music")) != TMyDB::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(store.errorText()));
        return 1;
    }
    QStringList keys;
    for (int key = 1; key <= kTitles; ++key)
        keys << QString::number(key);
    // The two runs differ only in the last two column entries: -1 here, 0 in the six-column run.
    printReport("four columns (the default)", store, keys, {0, 0, 0, 0, -1, -1},
                folder + QStringLiteral("four.pdf"));
    printReport("all six columns", store, keys, {0, 0, 0, 0, 0, 0},
                folder + QStringLiteral("six.pdf"));
    return 0;
}
