// Figures of the sequencer: how long a title takes to start, and what real-time play costs.
//
//   playback_bench [--realtime-seconds=N] [--realtime-channels=N] [--audio-driver=NAME]
//                  [benchmark flags]
//
// The mixer figures render the dense file with the mixer flat and with every control moved,
// and time the mixer's stage alone on the same amount of audio.
//
// The real-time run plays a dense General MIDI file through the automatic audio output (the
// paced null sink where no sound device opens) and prints CPU use, underruns and how far the
// reported position strays from the time that has passed.
#include "DenseMidi.h"
#include "QuietZipSink.h"
#include "playback/ManualSink.h"
#include "playback/MidiMixer.h"
#include "playback/MixerStage.h"
#include "playback/MyMidi.h"
#include "playback/Player.h"
#include "playback/Sequencer.h"
#include "store/MyDB.h"

#include "zip/ZipOperations.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

namespace {

const char *const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
QTemporaryDir *g_dir = nullptr;

QString writeFile(const QString &name, const std::vector<std::uint8_t> &bytes)
{
    const QString path = g_dir->filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

// About 100 KB: the size of a large title.
QString hundredKilobyteTitle()
{
    static const QString path = [] {
        int bars = 8;
        while (denseGeneralMidiFile(bars).size() < 100000)
            ++bars;
        return writeFile("title100k.mid", denseGeneralMidiFile(bars));
    }();
    return path;
}

// Close the previous title, open the next, play: what the play program does per title.
void BM_StartTitle(benchmark::State &state)
{
    TSequencerSettings settings;
    settings.soundFont = kSoundFont;
    settings.audioDriver = TSequencerSettings::kNullDriver;
    TSequencer sequencer(settings);
    TMyMidi midi(sequencer);
    const QString path = hundredKilobyteTitle();
    midi.setMidiFile(path);
    midi.open(); // the synthesizer and output are made once, at the first open
    for (auto _ : state) {
        midi.close();
        midi.setMidiFile(path);
        midi.open();
        if (!midi.play())
            state.SkipWithError("play failed");
    }
    state.counters["file_bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_StartTitle)->Unit(benchmark::kMillisecond);

class BenchLibrary : public TPlayLibrary, public TPlayerView
{
public:
    BenchLibrary(TMyDB &store, TZipOperations &zip) : m_store(store), m_zip(zip) {}
    bool extractData(std::int32_t key, TPlayTitle &title, const QString &packed) override
    {
        TitleRec rec;
        const bool ok = m_store.extractData(key, rec, packed);
        title.title = rec.title;
        return ok;
    }
    bool unzipTitleFile(const QString &packed, const QString &folder, QString &out) override
    {
        return m_zip.UnzipTitleFile(packed, folder, out);
    }
    bool setDuration(int seconds, std::int32_t key) override
    {
        return m_store.setDuration(seconds, key);
    }
    bool deleteTitle(std::int32_t) override { return false; }
    void showError(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool askYesNo(const QString &) override { return false; }

private:
    TMyDB &m_store;
    TZipOperations &m_zip;
};

// A title out of the library to music: extract its archive from the store, unpack it, move it
// to the internal play file, open and play it, and store its duration.
void BM_StartTitleFromLibrary(benchmark::State &state)
{
    const QString root = g_dir->filePath(QStringLiteral("library/"));
    QDir().mkpath(root + QStringLiteral("TempTune"));
    QDir().mkpath(root + QStringLiteral("TempTrash"));
    TMyDB store;
    if (store.open(root + QStringLiteral("Music")) != TMyDB::OpenResult::Opened) {
        state.SkipWithError("store did not open");
        return;
    }
    QuietZipSink sink(ErrorEcho::Print);
    TZipOperations zip(sink);
    const QString packed = root + QStringLiteral("title.zip");
    zip.ZipTitleFile(hundredKilobyteTitle(), packed);
    TitleRec rec;
    rec.titleKey = 1;
    rec.title = QStringLiteral("Dense");
    if (!store.append(rec, packed, AppendMode::Quiet)) {
        state.SkipWithError("append failed");
        return;
    }
    TSequencerSettings settings;
    settings.soundFont = kSoundFont;
    settings.audioDriver = TSequencerSettings::kNullDriver;
    TSequencer sequencer(settings);
    TMyMidi midi(sequencer);
    BenchLibrary library(store, zip);
    QTimer timer;
    TPlayer player(midi, library, library, timer,
                   {root, root + QStringLiteral("TempTune/"), root + QStringLiteral("TempTrash/")},
                   [] { return false; });
    player.PlayFromMasterKey(1); // the synthesizer and output are made at the first open
    for (auto _ : state) {
        if (!player.PlayFromMasterKey(1))
            state.SkipWithError("start failed");
    }
    timer.stop();
    state.counters["store_data_bytes"] = double(QFile(store.dataPath()).size());
    state.counters["file_bytes"] = double(QFile(player.internalPlayFile()).size());
}
BENCHMARK(BM_StartTitleFromLibrary)->Unit(benchmark::kMillisecond);

// The first title of a run also loads the SoundFont and opens the output.
void BM_FirstTitleOfARun(benchmark::State &state)
{
    const QString path = hundredKilobyteTitle();
    for (auto _ : state) {
        TSequencerSettings settings;
        settings.soundFont = kSoundFont;
        settings.audioDriver = TSequencerSettings::kNullDriver;
        TSequencer sequencer(settings);
        TMyMidi midi(sequencer);
        midi.setMidiFile(path);
        midi.open();
        midi.play();
    }
}
BENCHMARK(BM_FirstTitleOfARun)->Unit(benchmark::kMillisecond)->Iterations(5);

// Rendering speed with no pacing: a dense title rendered to memory.
void BM_RenderDenseTitleToMemory(benchmark::State &state)
{
    TSequencerSettings settings;
    settings.soundFont = kSoundFont;
    settings.audioDriver = TSequencerSettings::kManualDriver;
    TSequencer sequencer(settings);
    const QString path = writeFile("dense10.mid", denseGeneralMidiFile(6));
    int device = -1;
    sequencer.open(path.toStdString(), device);
    std::int64_t lengthMs = 0;
    sequencer.statusLength(device, lengthMs);
    for (auto _ : state) {
        sequencer.play(device, 0);
        sequencer.manualSink()->render(lengthMs * TSequencer::kSampleRate / 1000);
    }
    state.counters["times_real_time"] = benchmark::Counter(
        double(lengthMs) / 1000 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDenseTitleToMemory)->Unit(benchmark::kMillisecond);

// Every control away from its default: the mixer does all of its work on every block.
void moveEveryControl(TMixerSystem &system)
{
    TMidiMixer mixer(nullptr, system);
    mixer.loaded();
    mixer.setValues(MixerControl::kMidiVolume, 50000, 40000);
    mixer.setValues(MixerControl::kMasterVolume, 45000, 60000);
    mixer.setValues(MixerControl::kTreble, 60000, 60000);
    mixer.setValues(MixerControl::kBass, 10000, 10000);
}

// Rendering speed through the mixer: range(0) is 0 with the mixer flat, 1 with every control
// moved.
void BM_RenderDenseTitleThroughTheMixer(benchmark::State &state)
{
    TMixerSystem system;
    if (state.range(0) == 1)
        moveEveryControl(system);
    TSequencerSettings settings;
    settings.soundFont = kSoundFont;
    settings.audioDriver = TSequencerSettings::kManualDriver;
    TSequencer sequencer(settings, system.mixer(0));
    const QString path = writeFile("dense10.mid", denseGeneralMidiFile(6));
    int device = -1;
    sequencer.open(path.toStdString(), device);
    std::int64_t lengthMs = 0;
    sequencer.statusLength(device, lengthMs);
    for (auto _ : state) {
        sequencer.play(device, 0);
        sequencer.manualSink()->render(lengthMs * TSequencer::kSampleRate / 1000);
    }
    state.counters["times_real_time"] = benchmark::Counter(
        double(lengthMs) / 1000 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderDenseTitleThroughTheMixer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The best of several runs in CPU time of this thread (the manual sink renders on it), which a
// busy machine disturbs less than the wall clock.
double secondsOf(const std::function<void()> &work, int repeats)
{
    const auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const double start = now();
        work();
        best = std::min(best, now() - start);
    }
    return best;
}

// What the mixer adds to rendering the dense General MIDI file: best of several runs each.
void mixerOverhead()
{
    const QString path = writeFile("dense10.mid", denseGeneralMidiFile(6));
    double lengthSeconds = 0;
    const auto renderWith = [&](TMixerSystem &system) {
        TSequencerSettings settings;
        settings.soundFont = kSoundFont;
        settings.audioDriver = TSequencerSettings::kManualDriver;
        TSequencer sequencer(settings, system.mixer(0));
        int device = -1;
        sequencer.open(path.toStdString(), device);
        std::int64_t lengthMs = 0;
        sequencer.statusLength(device, lengthMs);
        lengthSeconds = double(lengthMs) / 1000;
        return secondsOf(
            [&] {
                sequencer.play(device, 0);
                sequencer.manualSink()->render(lengthMs * TSequencer::kSampleRate / 1000);
            },
            7);
    };
    TMixerSystem flatSystem;
    TMixerSystem movedSystem;
    moveEveryControl(movedSystem);
    const double flat = renderWith(flatSystem);
    const double moved = renderWith(movedSystem);

    // The stage alone on the same audio, in the blocks a sound card asks for, its controls
    // moving every block so that it ramps all the time.
    TMixerSystem stageSystem;
    TMixerStage stage(stageSystem.mixer(0), TSequencer::kSampleRate);
    constexpr int kBlock = 256;
    std::vector<float> left(kBlock, 0.25f), right(kBlock, -0.25f);
    const auto blocks = std::int64_t(lengthSeconds * TSequencer::kSampleRate / kBlock);
    TMidiMixer mixer(nullptr, stageSystem);
    mixer.loaded();
    const double stageAlone = secondsOf(
        [&] {
            for (std::int64_t b = 0; b < blocks; ++b) {
                if (b % 16 == 0) {
                    const auto v = std::uint32_t(20000 + (b / 16) % 40000);
                    mixer.setValues(MixerControl::kMidiVolume, v, 65535 - v / 2);
                    mixer.setValues(MixerControl::kTreble, v, v);
                    mixer.setValues(MixerControl::kBass, 65535 - v, 65535 - v);
                }
                stage.process(left.data(), right.data(), kBlock);
            }
        },
        7);

    std::printf("\nmixer: the dense GM file (%.1f s of audio) rendered to memory, CPU time\n",
                lengthSeconds);
    std::printf("  mixer flat:            %7.1f ms = %6.0f x real time\n", flat * 1000,
                lengthSeconds / flat);
    std::printf("  every control moved:   %7.1f ms = %6.0f x real time (%+.1f%%)\n", moved * 1000,
                lengthSeconds / moved, 100 * (moved - flat) / flat);
    std::printf("  mixer stage alone, ramping every block: %.2f ms = %.2f%% of the flat render\n",
                stageAlone * 1000, 100 * stageAlone / flat);
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void realTimeRun(int seconds, int channels, const std::string &driver)
{
    TSequencerSettings settings;
    settings.soundFont = kSoundFont;
    settings.audioDriver = driver;
    TSequencer sequencer(settings);
    const auto bytes = denseGeneralMidiFile(int(seconds / 1.7) + 4, channels);
    const QString path = writeFile("dense.mid", bytes);
    int device = -1;
    if (int code = sequencer.open(path.toStdString(), device)) {
        std::string text;
        TSequencer::errorText(code, text);
        std::printf("real-time run: open failed: %s\n", text.c_str());
        return;
    }
    std::printf("\nreal-time run: %d s of a dense GM file (%d channels, %zu bytes) on output "
                "\"%s\"\n",
                seconds, channels, bytes.size(), sequencer.outputName().c_str());
    if (!sequencer.outputNotice().empty())
        std::printf("  %s\n", sequencer.outputNotice().c_str());

    using Clock = std::chrono::steady_clock;
    const double cpuBefore = processCpuSeconds();
    sequencer.play(device, 0);
    const Clock::time_point start = Clock::now();
    double worst = 0, total = 0, first = 0;
    int samples = 0;
    int maxVoices = 0;
    for (int tick = 1; tick <= seconds * 10; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * tick));
        std::int64_t position = 0;
        sequencer.statusPosition(device, position);
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double diff = double(position) - wall;
        if (samples == 0)
            first = diff;
        worst = std::max(worst, std::abs(diff));
        total += std::abs(diff);
        ++samples;
        sequencer.inspectSynth([&](fluid_synth_t *synth) {
            maxVoices = std::max(maxVoices, fluid_synth_get_active_voice_count(synth));
        });
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("  CPU: %.2f s in %.2f s = %.1f%% of one core\n", cpu, wallSeconds,
                100 * cpu / wallSeconds);
    std::printf("  voices: up to %d at once\n", maxVoices);
    const long long underruns = sequencer.outputUnderruns();
    if (underruns < 0)
        std::printf("  underruns: not reported by this output\n");
    else
        std::printf("  underruns (blocks late): %lld\n", underruns);
    std::printf("  position - elapsed time: first %.1f ms, mean |diff| %.1f ms, worst %.1f ms "
                "over %d samples\n",
                first, total / samples, worst, samples);
    sequencer.close(device);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    int seconds = 20;
    int channels = 16;
    std::string driver = TSequencerSettings::kAutomaticDriver;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--realtime-seconds=", 19) == 0)
            seconds = std::atoi(argv[i] + 19);
        else if (std::strncmp(argv[i], "--realtime-channels=", 20) == 0)
            channels = std::clamp(std::atoi(argv[i] + 20), 1, 16);
        else if (std::strncmp(argv[i], "--audio-driver=", 15) == 0)
            driver = argv[i] + 15;
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mixerOverhead();
    if (seconds > 0)
        realTimeRun(seconds, channels, driver);
    return 0;
}
