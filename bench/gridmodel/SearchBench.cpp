// Figures for the quick search over a grid of 100,000 titles: folding the searchable text once,
// and one keystroke (the match, and the match with the results grid filled) for queries from
// one letter (nearly every title matches) to several words (few match).
#include "gridmodel/TitleSearch.h"
#include "store/DurationText.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100'000;
const QStringList kSixColumns = {"Category", "Artist", "Title",
                                 "Duration", "Origin", "Date obtained"};

// A library as users keep one: a few categories, thousands of artists, some accented names.
void fill(TMyStringGrid &grid)
{
    QRandomGenerator random(42);
    static const QStringList words = {"love",     "night",   "blue",  "moon",    "Für",  "Elise",
                                      "Sonata",   "Waltz",   "rag",   "théme",   "song", "March",
                                      "overture", "Prélude", "fugue", "rhapsody"};
    static const QStringList artists = {"Beethoven", "Érik Satie", "Dvořák",  "Joplin",
                                        "Chopin",    "Bach",       "Brubeck", "Ödön"};
    auto word = [&]() { return words[random.bounded(words.size())]; };
    grid.SetColumns(kSixColumns);
    grid.BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
        TitleRec rec;
        rec.titleKey = i + 1;
        rec.categoryName = QStringLiteral("Category %1").arg(random.bounded(30) + 1);
        rec.lastName =
            artists[random.bounded(artists.size())] + QString::number(random.bounded(500));
        rec.artist = rec.lastName;
        rec.title = word() + ' ' + word() + ' ' + QString::number(random.bounded(1000));
        rec.duration = random.bounded(1, 900);
        rec.durationText = durationText(rec.duration);
        rec.origin =
            QStringLiteral("/home/user/music/collection/%1/%2_%3.mid").arg(word(), word()).arg(i);
        grid.AddTitle(rec);
    }
    grid.EndUpdate();
}

TMyStringGrid &library()
{
    static TMyStringGrid *grid = [] {
        auto *g = new TMyStringGrid;
        fill(*g);
        return g;
    }();
    return *grid;
}

const char *const kQueries[] = {"e", "elise", "beethoven sonata", "dvorak prelude 12", "zzzz"};

void BM_FoldLibrary(benchmark::State &state)
{
    for (auto _ : state) {
        TTitleSearch search(library());
        benchmark::DoNotOptimize(search.match(QStringLiteral("x")));
    }
    state.counters["titles"] = kRows;
}
BENCHMARK(BM_FoldLibrary)->Unit(benchmark::kMillisecond);

void BM_Match(benchmark::State &state)
{
    TTitleSearch search(library());
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    std::size_t found = 0;
    search.match(query);
    for (auto _ : state)
        found = search.match(query).size();
    state.SetLabel(kQueries[state.range(0)]);
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_Match)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One keystroke as the window sees it: the match and the grid of matches filled. The box is
// cleared before each, so that the grid is filled every time (a keystroke that keeps the same
// matches leaves the grid as it is and costs the match alone).
void BM_Keystroke(benchmark::State &state)
{
    TTitleSearch search(library());
    const QString query = QString::fromUtf8(kQueries[state.range(0)]);
    search.match(query);
    for (auto _ : state) {
        search.setQuery(QString());
        search.setQuery(query);
    }
    state.SetLabel(kQueries[state.range(0)]);
    state.counters["shown"] = search.shownCount();
}
BENCHMARK(BM_Keystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
