/*
 * Measures reading MIDI data and working out its length, using a generated song of about 1 MB and
 * any real MIDI files found on the machine. The song is built once by a function-local static,
 * which also writes it to a temporary file, and every benchmark shares its bytes or its path. Each
 * benchmark keeps one TMidiData model and reuses it across iterations: from a path through
 * MidiFileSeconds, or from memory through loadFromMemory. Results are reported as byte throughput
 * and as counters: file size, seconds, events and committed memory.
 */
#include "midi/MidiData.h"
#include "midi/MidiPosition.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes big-endian, most significant byte first: 6 becomes 00 00 00 06, the header chunk length.
void put32(Bytes &out, std::uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        out.push_back(std::uint8_t(v >> shift));
}

// Builds the variable-length quantity from the low 7 bits upward, putting each higher group at the
// front with 0x80 set. For 1920 the low group is 0x00, then 15 gives 0x8F, so the output is 8F 00;
// a value of 0 is the single byte 00.
void putVlq(Bytes &out, std::uint32_t v)
{
    Bytes tmp{std::uint8_t(v & 0x7F)};
    while (v >>= 7)
        tmp.insert(tmp.begin(), std::uint8_t(0x80 | (v & 0x7F)));
    out.insert(out.end(), tmp.begin(), tmp.end());
}

// The chunk length comes from events.size(), so events must already end with its end-of-track
// event.
void putTrack(Bytes &file, const Bytes &events)
{
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32(file, std::uint32_t(events.size()));
    file.insert(file.end(), events.begin(), events.end());
}

// A format 1 file of about 1 MB shaped like a sequenced song: a tempo map with a change every
// bar in track 0, then 15 instrument tracks of notes in running status with a controller
// now and then.
Bytes songOfAboutOneMegabyte()
{
    const int tracks = 16;
    // 1,000,000 / 15 = 66,666 bytes per instrument track. A track stops at the first event that
    // reaches this size, so it may run a few bytes over.
    const std::size_t perTrack = 1'000'000 / (tracks - 1);
    Bytes file{'M', 'T', 'h', 'd'};
    put32(file, 6);
    // Format 1, a track count of 16, and a division of 0x01E0 = 480 ticks per quarter, so a bar of
    // 1920 ticks holds four quarters.
    file.insert(file.end(), {0, 1, 0, std::uint8_t(tracks), 0x01, 0xE0});

    Bytes map{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    for (int bar = 0; bar < 2000; ++bar) {
        putVlq(map, bar == 0 ? 0 : 1920);
        // The tempo cycles every 50 bars, from 400000 up to 400000 + 49 * 4000 = 596000.
        const std::uint32_t tempo = 400000 + std::uint32_t(bar % 50) * 4000;
        map.insert(map.end(), {0xFF, 0x51, 0x03, std::uint8_t(tempo >> 16),
                               std::uint8_t(tempo >> 8), std::uint8_t(tempo)});
    }
    map.insert(map.end(), {0x00, 0xFF, 0x2F, 0x00});
    putTrack(file, map);

    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run builds the same bytes. It
    // returns 15 bits, 0..32767.
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int t = 1; t < tracks; ++t) {
        const std::uint8_t channel = std::uint8_t((t - 1) % 16);
        // The program change and the first note-on carry explicit status bytes. The events that
        // follow write only delta, key and velocity, relying on running status 0x9n.
        Bytes events{0x00, std::uint8_t(0xC0 | channel), std::uint8_t(t * 7 % 128)};
        events.insert(events.end(), {0x00, std::uint8_t(0x90 | channel), 60, 100});
        int n = 0;
        while (events.size() < perTrack) {
            // On every 64th event a controller 7 is sent with its own status byte. A note-on
            // status is then written again, at key 60 with velocity 0; without it, the following
            // three-byte events would be read as controllers.
            if (++n % 64 == 0) {
                events.insert(events.end(),
                              {0x00, std::uint8_t(0xB0 | channel), 7, std::uint8_t(next() % 128)});
                events.insert(events.end(), {0x00, std::uint8_t(0x90 | channel), 60, 0});
                continue;
            }
            // Delta from 0 to 239 ticks, which takes one or two VLQ bytes.
            putVlq(events, next() % 240);
            events.push_back(std::uint8_t(36 + next() % 60));
            // Odd n gives velocity 90; even n gives 0, a note-on that works as a note off. Keys
            // fall in 36..95.
            events.push_back(std::uint8_t(n % 2 ? 90 : 0));
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        putTrack(file, events);
    }
    return file;
}

class SongFile
{
public:
    // Aborts the process if the temporary file cannot be made or the bytes are not all written.
    SongFile() : m_bytes(songOfAboutOneMegabyte())
    {
        char name[] = "/tmp/tv-midi-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0 || write(fd, m_bytes.data(), m_bytes.size()) != ssize_t(m_bytes.size()))
            std::abort();
        close(fd);
        m_path = name;
    }
    // Runs at program exit for the static in song(), which removes the file.
    ~SongFile() { unlink(m_path.c_str()); }
    const std::string &path() const { return m_path; }
    const Bytes &bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::string m_path;
};

// Built on the first call and then shared by every benchmark; initialisation of a function-local
// static is thread-safe.
const SongFile &song()
{
    static const SongFile file;
    return file;
}

// What the import does per file: load from disk, walk to the end, clear.
void BM_ReadAndDurationFromFile(benchmark::State &state)
{
    TMidiData model;
    std::int32_t seconds = 0;
    for (auto _ : state) {
        seconds = MidiFileSeconds(model, song().path());
        benchmark::DoNotOptimize(seconds);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(song().bytes().size()));
    state.counters["file_bytes"] = double(song().bytes().size());
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_ReadAndDurationFromFile)->Unit(benchmark::kMillisecond);

void BM_ReadFromMemory(benchmark::State &state)
{
    TMidiData model;
    for (auto _ : state) {
        model.loadFromMemory(song().bytes());
        benchmark::DoNotOptimize(model.GetTrack(1));
        model.setActive(false);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(song().bytes().size()));
}
BENCHMARK(BM_ReadFromMemory)->Unit(benchmark::kMillisecond);

void BM_DurationOfLoadedSong(benchmark::State &state)
{
    TMidiData model;
    model.loadFromMemory(song().bytes());
    for (auto _ : state) {
        // A new position on each iteration, so no position state carries over. The load happens
        // once, outside the timed loop.
        TMidiPosition position;
        position.setModel(&model);
        benchmark::DoNotOptimize(position.DurationMs());
    }
}
BENCHMARK(BM_DurationOfLoadedSong)->Unit(benchmark::kMicrosecond);

// Memory the records take: whole committed pages of 11-byte records plus meta and SysEx
// blocks, per event.
void BM_CommittedMemoryPerEvent(benchmark::State &state)
{
    TMidiData model;
    for (auto _ : state) {
        model.loadFromMemory(song().bytes());
        benchmark::DoNotOptimize(model.GetTrack(0));
    }
    // Taken from the model after its last load.
    const double events = double(model.totalEvents());
    state.counters["events"] = events;
    state.counters["committed_bytes_per_event"] = double(model.committedBytes()) / events;
    state.counters["record_bytes"] = double(sizeof(TMidiEvent));
}
BENCHMARK(BM_CommittedMemoryPerEvent)->Unit(benchmark::kMillisecond)->Iterations(3);

// Real music instead of the random notes above: every MIDI file of the game music sets
// Debian ships (when installed), read from disk with their durations, per megabyte.
void BM_ReadAndDurationRealFiles(benchmark::State &state)
{
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    for (const char *folder :
         {"/usr/share/games/openttd/baseset/openmsx", "/usr/share/planetblupi/music"}) {
        // A missing folder produces no output because stderr is discarded, so that folder adds no
        // paths.
        const std::string list = std::string("ls ") + folder + "/*.mid 2>/dev/null";
        if (FILE *ls = popen(list.c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, ls)) {
                std::string path(line);
                // Drops the newline that fgets keeps; this assumes the path fits in the 4096-byte
                // buffer.
                path.pop_back();
                std::int64_t size = 0;
                // Keeps only files for which MidiFileKind returns 1, and sums their sizes for the
                // throughput figure.
                if (MidiFileKind(path, size) == 1) {
                    paths.push_back(path);
                    bytes += size;
                }
            }
            pclose(ls);
        }
    }
    if (paths.empty()) {
        state.SkipWithError("no real MIDI files installed");
        return;
    }
    TMidiData model;
    for (auto _ : state) {
        for (const std::string &path : paths)
            benchmark::DoNotOptimize(MidiFileSeconds(model, path));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["files"] = double(paths.size());
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_ReadAndDurationRealFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
