// The editing commands on a library of 100,000 titles (40 categories, 20 albums of 200 members):
// deleting 10,000 titles in one command and changing the artist of 1,000 at once, each with
// its time, how often the progress bar moved and the longest stretch without the event loop.
// Prints figures.
#include "GeneratedLibrary.h"
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryEditor.h"
#include "lists/LibraryViews.h"
#include "store/DbFeedback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Stands in for the main window: counts the bar's moves and measures the gaps between the
// moments the event loop could run (the start, every pump, the end).
class GapFeedback : public DbFeedback
{
public:
    void reset()
    {
        m_clock.restart();
        m_last = 0;
        longestGap = 0;
        barMoves = 0;
    }
    void showStatus(const QString &) override {}
    void progressStart(int) override { mark(); }
    void progressSet(int) override { ++barMoves; }
    void progressEnd() override { mark(); }
    void pumpEvents() override
    {
        mark();
        QCoreApplication::processEvents();
    }
    void showMessage(MessageType, const QString &text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }

    qint64 longestGap = 0;
    int barMoves = 0;

private:
    void mark()
    {
        const qint64 now = m_clock.elapsed();
        longestGap = std::max(longestGap, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

void report(const char *what, qint64 ms, const EditOutcome &outcome, const GapFeedback &feedback,
            qint64 tail)
{
    std::printf("%-44s %6lld ms  %5d of %5d done  bar moved %3d times  longest gap %4lld ms\n",
                what, static_cast<long long>(ms), outcome.done, outcome.wanted, feedback.barMoves,
                static_cast<long long>(std::max(feedback.longestGap, tail)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    benchlibrary::write(folder);

    GapFeedback feedback;
    TDMM2 dm;
    dm.loadPerformers(folder);
    TCatList categories(folder);
    TAlbList albums(folder);
    TLibraryViews views(categories, albums);
    categories.load();
    dm.setCategories(&categories);
    dm.setViews(&views);
    if (dm.store().open(folder + QStringLiteral("Music")) != TMyDB::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(dm.store().errorText()));
        return 1;
    }
    dm.store().loadIntoViews();
    categories.setStore(&dm.store());
    categories.setAlbums(&albums);
    albums.setStore(&dm.store());
    albums.load();
    albums.setFeedback(&feedback);
    TLibraryEditor editor(dm, categories, albums, &feedback);

    // Every tenth title, spread over every category and most albums.
    QStringList doomed;
    for (int key = 10; key <= benchlibrary::kTitles; key += 10)
        doomed << QString::number(key);
    QElapsedTimer timer;
    feedback.reset();
    timer.start();
    EditOutcome outcome = editor.deleteTitles(doomed);
    report("delete 10,000 of 100,000 titles", timer.elapsed(), outcome, feedback, 0);

    QStringList changed;
    for (int key = 1; changed.size() < 1000; key += 7)
        if (key % 10 != 0)
            changed << QString::number(key);
    TitleChange change;
    change.performerKey = 1;
    feedback.reset();
    timer.restart();
    outcome = editor.changeTitles(changed, change);
    report("change the artist of 1,000 titles", timer.elapsed(), outcome, feedback, 0);

    std::printf("%-44s %6d titles\n", "left in the summary grid",
                categories.summaryGrid().TitleCount());
    dm.setViews(nullptr);
    return outcome.complete() ? 0 : 1;
}
