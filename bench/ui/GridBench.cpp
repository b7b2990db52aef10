// Figures for the title grid with 100,000 rows: sorting by each column, quiet adds with one
// finish, a full load, the memory a row takes, and the paint time per frame while scrolling.
#include "gridmodel/MyStringGrid.h"
#include "store/DurationText.h"
#include "ui/MyStringGridView.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kRows = 100'000;
const QStringList kSixColumns = {"Category", "Artist", "Title",
                                 "Duration", "Origin", "Date obtained"};

// Titles as a real library has them: few categories, a few thousand artists, unique origins.
std::vector<TitleRec> makeTitles(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    static const QStringList words = {"love",     "night",   "blue",  "moon",    "river", "dance",
                                      "Sonata",   "Waltz",   "rag",   "theme",   "song",  "March",
                                      "overture", "Prelude", "fugue", "rhapsody"};
    auto word = [&]() { return words[random.bounded(words.size())]; };
    std::vector<TitleRec> titles;
    titles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TitleRec rec;
        rec.titleKey = i + 1;
        rec.categoryKey = random.bounded(30) + 1;
        rec.performerKey = random.bounded(3000) + 1;
        rec.categoryName = QStringLiteral("Category %1").arg(rec.categoryKey);
        rec.firstName = QStringLiteral("First%1").arg(rec.performerKey % 97);
        rec.lastName = QStringLiteral("Last%1").arg(rec.performerKey);
        rec.artist = rec.firstName + ' ' + rec.lastName;
        rec.title = word() + ' ' + word() + ' ' + QString::number(random.bounded(1000));
        rec.duration = random.bounded(1, 900);
        rec.durationText = durationText(rec.duration);
        rec.origin = QStringLiteral("/home/user/music/collection/%1/%2_%3.mid")
                         .arg(word())
                         .arg(word())
                         .arg(i);
        rec.dateObtained = 36000 + random.bounded(9000) + random.generateDouble();
        titles.push_back(rec);
    }
    return titles;
}

const std::vector<TitleRec> &hundredThousand()
{
    static const std::vector<TitleRec> titles = makeTitles(kRows, 42);
    return titles;
}

void fill(TMyStringGrid &grid, const std::vector<TitleRec> &titles)
{
    grid.SetColumns(kSixColumns);
    grid.setSortable(true);
    grid.BeginUpdate();
    grid.setRowCount(static_cast<int>(titles.size()) + 1);
    for (std::size_t i = 0; i < titles.size(); ++i)
        grid.setTitleRow(static_cast<int>(i) + 1, titles[i]);
    grid.EndUpdate();
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The resident memory 100,000 rows take, measured once in a fresh grid.
void BM_RowMemory(benchmark::State &state)
{
    const std::vector<TitleRec> &titles = hundredThousand();
    double bytesPerRow = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        auto grid = std::make_unique<TMyStringGrid>();
        fill(*grid, titles);
        bytesPerRow = double(residentBytes() - before) / kRows;
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_RowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortByColumn(benchmark::State &state)
{
    const int column = static_cast<int>(state.range(0));
    TMyStringGrid grid;
    fill(grid, hundredThousand());
    for (auto _ : state) {
        state.PauseTiming();
        grid.SortByColumn((column + 1) % 6); // start from another order every time
        state.ResumeTiming();
        grid.SortByColumn(column);
    }
    state.SetLabel(kSixColumns[column].toStdString());
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 appends without re-sorting, then the finish a bulk import ends with: one sort and one
// column fit. With a view attached every append is announced to it.
void BM_QuietAddsThenFinish(benchmark::State &state)
{
    const bool withView = state.range(0) != 0;
    const std::vector<TitleRec> titles = makeTitles(10'000, 7);
    for (auto _ : state) {
        TMyStringGrid grid;
        grid.SetColumns(kSixColumns);
        grid.setSortable(true);
        std::unique_ptr<TMyStringGridView> view;
        if (withView) {
            view = std::make_unique<TMyStringGridView>();
            view->setGrid(&grid);
            view->resize(800, 600);
            view->show();
        }
        for (const TitleRec &rec : titles)
            grid.AddTitleSorted(rec, Resort::No);
        grid.SortByColumn(grid.sortColumn());
        grid.AutoSizeColumns();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.TitleCount());
    }
    state.SetLabel(withView ? "shown in a view" : "headless");
}
BENCHMARK(BM_QuietAddsThenFinish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Loading: 100,000 rows put in place, sorted and sized in a shown view.
void BM_LoadHundredThousand(benchmark::State &state)
{
    const std::vector<TitleRec> &titles = hundredThousand();
    TMyStringGridView view;
    view.resize(800, 600);
    view.show();
    for (auto _ : state) {
        auto grid = std::make_unique<TMyStringGrid>();
        view.setGrid(grid.get());
        fill(*grid, titles);
        grid->SortByColumn(0);
        grid->AutoSizeColumns();
        QApplication::processEvents();
        state.PauseTiming();
        view.setGrid(nullptr);
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times `timed` on a grid of the 100,000 titles shown in a view. Making the grid, `prepare` and
// dropping the grid are left out: a fit or sort done once is not done again on the same rows.
void timeOnFreshGrid(benchmark::State &state, const std::function<void(TMyStringGrid &)> &prepare,
                     const std::function<void(TMyStringGrid &)> &timed)
{
    TMyStringGridView view;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TMyStringGrid>();
        fill(*grid, hundredThousand());
        view.setGrid(grid.get());
        prepare(*grid);
        state.ResumeTiming();
        timed(*grid);
        state.PauseTiming();
        view.setGrid(nullptr);
        grid.reset();
        state.ResumeTiming();
    }
}

// Column fitting over 100,000 rows with the view's font.
void BM_AutoSizeColumns(benchmark::State &state)
{
    timeOnFreshGrid(
        state, [](TMyStringGrid &) {}, [](TMyStringGrid &grid) { grid.AutoSizeColumns(); });
}
BENCHMARK(BM_AutoSizeColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

// What an import of 1,000 titles into 100,000 sorted and fitted rows ends with: the new rows are
// fitted and sorted in.
void BM_FinishAfterImport(benchmark::State &state)
{
    const std::vector<TitleRec> added = makeTitles(1'000, 9);
    const auto import = [&added](TMyStringGrid &grid) {
        grid.AutoSizeColumns();
        grid.SortByColumn(0);
        int key = kRows;
        for (TitleRec rec : added) {
            rec.titleKey = ++key;
            grid.AddTitleSorted(rec, Resort::No);
        }
    };
    timeOnFreshGrid(state, import, [](TMyStringGrid &grid) {
        grid.AutoSizeColumns();
        grid.SortByColumn(0);
    });
}
BENCHMARK(BM_FinishAfterImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the cells a frame asks for, to show that only rows on screen are painted.
class CountingGrid : public TMyStringGrid
{
public:
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++cellsRead;
        return TMyStringGrid::data(index, role);
    }
    mutable long cellsRead = 0;
};

void BM_PaintFrameWhileScrolling(benchmark::State &state)
{
    CountingGrid grid;
    fill(grid, hundredThousand());
    TMyStringGridView view;
    view.setGrid(&grid);
    view.resize(800, 600);
    view.show();
    grid.AutoSizeColumns();
    grid.SelectOnly(10);
    QApplication::processEvents();
    int top = 1;
    long frames = 0;
    grid.cellsRead = 0;
    for (auto _ : state) {
        top = (top + 997) % (kRows - 100) + 1; // jump through the whole list
        grid.setTopRow(top);
        view.viewport()->repaint();
        ++frames;
    }
    state.counters["cells_per_frame"] = double(grid.cellsRead) / double(frames);
    state.counters["visible_rows"] = grid.VisibleRowCount();
}
BENCHMARK(BM_PaintFrameWhileScrolling)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
