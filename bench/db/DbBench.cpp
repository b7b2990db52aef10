// Figures for the title store on a generated library of 100,000 titles with 30 KB archives.
// The library is generated in $TV_BENCH_DIR (default /tmp/tv-db-bench) and removed afterwards
// unless TV_BENCH_KEEP is set. Needs about 10 GB of free space there.
#include "store/MyDB.h"
#include "store/Records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

namespace {

// Each archive is 30 × 1,024 = 30,720 bytes, so the generated Music.dat grows to 100,000 × 30,720
// = 3,072,000,000 bytes.
constexpr int kTitles = 100000;
constexpr int kArchiveSize = 30 * 1024;

QString benchDir()
{
    const QString dir = qEnvironmentVariable("TV_BENCH_DIR", QStringLiteral("/tmp/tv-db-bench"));
    // A trailing slash is added when it is missing, so callers can append names directly: /tmp/x
    // becomes /tmp/x/.
    return dir.endsWith('/') ? dir : dir + '/';
}

QString libraryDir()
{
    return benchDir() + QStringLiteral("library/");
}

// Every field comes from the key alone, so a key always yields the same record: key 41 gives
// category 2, performer 42 and duration 101. dataOffset and dataLength are left unset here.
TitleRec titleFor(int key)
{
    TitleRec rec;
    rec.live = true;
    rec.slot = key;
    rec.titleKey = key;
    rec.categoryKey = 1 + key % 40;
    rec.performerKey = 1 + key % 900;
    rec.duration = 60 + key % 600;
    rec.durationText = QStringLiteral("3:25");
    rec.categoryName = QStringLiteral("Category %1").arg(rec.categoryKey);
    rec.firstName = QStringLiteral("First");
    rec.lastName = QStringLiteral("Last %1").arg(rec.performerKey);
    rec.artist = rec.firstName + ' ' + rec.lastName;
    rec.title = QStringLiteral("A generated title number %1").arg(key);
    rec.origin =
        QStringLiteral("/home/user/music/collection/folder %1/title %2.mid").arg(key % 97).arg(key);
    rec.dateObtained = 40000 + key / 100.0;
    return rec;
}

// Writes Music.des and Music.dat directly, in large sequential writes.
void generateLibrary()
{
    const QString dir = libraryDir();
    // A kept library is reused when Music.des already holds 100,000 records of 324 bytes, the
    // width appended per title below; the decision rests on that one size.
    if (QFile::exists(dir + QStringLiteral("Music.des")) &&
        QFileInfo(dir + QStringLiteral("Music.des")).size() == qint64(kTitles) * 324)
        return;
    QDir().mkpath(dir);
    QFile des(dir + QStringLiteral("Music.des"));
    QFile dat(dir + QStringLiteral("Music.dat"));
    if (!des.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !dat.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot create the bench library in %s", qPrintable(dir));
    // The fixed seed makes the archives the same on every run. Each title's archive takes the next
    // 7,680 draws (30,720 / 4 bytes).
    std::mt19937 random(7);
    QByteArray archive(kArchiveSize, Qt::Uninitialized);
    // Records gather in memory, 100,000 × 324 = 32,400,000 bytes, and go to Music.des in one write
    // after every archive has been written to Music.dat.
    QByteArray records;
    for (int key = 1; key <= kTitles; ++key) {
        for (int i = 0; i < kArchiveSize; i += 4)
            *reinterpret_cast<quint32 *>(archive.data() + i) = random();
        TitleRec rec = titleFor(key);
        // Archives lie end to end: title k starts at (k − 1) × 30,720, and the last offset, 99,999
        // × 30,720 = 3,071,969,280, still fits in 32 bits.
        rec.dataOffset = std::uint32_t(qint64(key - 1) * kArchiveSize);
        rec.dataLength = kArchiveSize;
        const TitleBytes bytes = encodeTitle(rec);
        records.append(reinterpret_cast<const char *>(bytes.data()), 324);
        if (dat.write(archive) != kArchiveSize)
            qFatal("cannot write the bench library");
    }
    des.write(records);
}

// Takes every store notification and does nothing, so BM_LoadIntoViews times the store's own
// reading; titleLoaded still reads the key so that per-record work is not optimised away.
class NullViews : public TitleViews
{
public:
    void titleAdded(const TitleRec &, AppendMode) override {}
    void titleUpdated(const TitleRec &, const TitleRec &) override {}
    void titleStored(const TitleRec &) override {}
    void titleRemoved(const TitleRec &, ViewUpdate) override {}
    void durationChanged(const TitleRec &) override {}
    void titlesRemovedFromAlbums(const QStringList &) override {}
    void loadStarted(int) override {}
    void titleLoaded(int, const TitleBytes &record) override
    {
        benchmark::DoNotOptimize(titleKeyOf(record));
    }
    void loadFinished() override {}
};

// The store is named by the folder plus Music, the stem of the two files generateLibrary writes;
// any result but Opened ends the run.
void openOrDie(TMyDB &store, const QString &folder)
{
    if (store.open(folder + QStringLiteral("Music")) != TMyDB::OpenResult::Opened)
        qFatal("cannot open %s: %s", qPrintable(folder), qPrintable(store.errorText()));
}

void BM_Open(benchmark::State &state)
{
    // The store lives inside the loop body, so each iteration times construction, opening and
    // destruction.
    for (auto _ : state) {
        TMyDB store;
        openOrDie(store, libraryDir());
        benchmark::DoNotOptimize(store.count());
    }
}

void BM_LoadIntoViews(benchmark::State &state)
{
    TMyDB store;
    NullViews views;
    store.setViews(&views);
    openOrDie(store, libraryDir());
    for (auto _ : state)
        store.loadIntoViews();
    state.counters["titles"] = store.liveCount();
}

void BM_PositionOfKey(benchmark::State &state)
{
    TMyDB store;
    openOrDie(store, libraryDir());
    // Keys are drawn uniformly from 1 to 100,000 with a fixed seed, so every lookup names a title
    // that exists.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> keys(1, kTitles);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.positionOfKey(keys(random)));
}

// 10,000 appends of a 30 KB archive onto the full library; the files are cut back afterwards.
void BM_Append10k(benchmark::State &state)
{
    const QString source = benchDir() + QStringLiteral("append-source.zip");
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray(kArchiveSize, 'a'));
    }
    for (auto _ : state) {
        TMyDB store;
        openOrDie(store, libraryDir());
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 10000; ++i) {
            // Keys 100,001 to 110,000 lie above every generated key.
            TitleRec rec = titleFor(kTitles + i);
            if (!store.append(rec, source, AppendMode::Quiet))
                qFatal("append failed: %s", qPrintable(store.errorText()));
        }
        // Only the 10,000 appends are timed; opening, releasing and cutting back fall outside the
        // manual time.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // The store gives up the files before they are cut back to 100,000 records and
        // 3,072,000,000 bytes, which also keeps the reuse check in generateLibrary true for a
        // later kept run.
        store.release();
        QFile::resize(libraryDir() + QStringLiteral("Music.des"), qint64(kTitles) * 324);
        QFile::resize(libraryDir() + QStringLiteral("Music.dat"), qint64(kTitles) * kArchiveSize);
    }
    QFile::remove(source);
}

double secondsOf(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    // QProcess::execute returns the exit code, or a negative value when the program cannot start
    // or crashes; anything but 0 ends the run. The time includes starting the process.
    if (QProcess::execute(program, args) != 0)
        qFatal("%s failed", qPrintable(program));
    return timer.nsecsElapsed() / 1e9;
}

// Pack with every tenth title deleted, beside a plain cp of the two files.
void BM_PackVsCp(benchmark::State &state)
{
    const QString work = benchDir() + QStringLiteral("work/");
    for (auto _ : state) {
        // Each iteration starts from a fresh copy in work/, so every pack sees the same deletions.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        const QStringList files{libraryDir() + QStringLiteral("Music.des"),
                                libraryDir() + QStringLiteral("Music.dat")};
        const double cp = secondsOf(QStringLiteral("cp"), files + QStringList{work});
        const double sync = secondsOf(QStringLiteral("sync"), {});
        TMyDB store;
        openOrDie(store, work);
        // Keys 10, 20, … 100,000 make 10,000 titles, each found by key and deleted without view
        // updates.
        for (int key = 10; key <= kTitles; key += 10)
            store.deleteAt(store.positionOfKey(key), ViewUpdate::None);
        QElapsedTimer timer;
        timer.start();
        if (store.pack() != TMyDB::PackResult::Packed)
            qFatal("pack failed: %s", qPrintable(store.errorText()));
        // Only pack is the iteration time; the ratios compare it with the copy, so 6 s of pack
        // against 3 s of cp gives pack_over_cp 2.0.
        const double pack = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(pack);
        state.counters["cp_s"] = cp;
        state.counters["cp_then_sync_s"] = cp + sync;
        state.counters["pack_over_cp"] = pack / cp;
        state.counters["pack_over_cp_sync"] = pack / (cp + sync);
        store.release();
    }
    QDir(work).removeRecursively();
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoViews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionOfKey)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Append10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PackVsCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "generating %d titles in %s ...\n", kTitles, qPrintable(libraryDir()));
    // Generation runs once, before any benchmark, and all of them share the result.
    generateLibrary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The whole bench folder is removed unless TV_BENCH_KEEP holds a non-empty value; an empty
    // value counts as unset.
    if (qEnvironmentVariableIsEmpty("TV_BENCH_KEEP"))
        QDir(benchDir()).removeRecursively();
    return 0;
}
