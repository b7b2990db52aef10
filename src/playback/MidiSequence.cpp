/*
 * Turns a MIDI file's bytes into a list of channel and SysEx events with absolute microsecond
 * times. fromBytes unwraps an RMID container if present, parses the tracks through TMidiData, and
 * merges all tracks' events into one list stably sorted by tick. It then walks that list once,
 * feeding tempo events into a TempoMap as they occur so that later events use the tempo in force.
 * SysEx payloads go into one shared buffer indexed by offset and length, and firstAtOrAfter relies
 * on the sorted order.
 */
#include "playback/MidiSequence.h"

#include "midi/MidiCodes.h"
#include "midi/MidiData.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The Standard MIDI File default of 500,000 microseconds per quarter note (120 beats per minute),
// used until the first tempo event.
constexpr std::int64_t kDefaultTempoUs = 500000;

std::uint32_t littleEndian32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Maps ticks to microseconds. Metrical time follows the tempo events as they come; SMPTE time
// (top bit of the division set) is a fixed rate and ignores tempo.
class TempoMap
{
public:
    explicit TempoMap(std::uint16_t division)
    {
        if (division & 0x8000) {
            const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
            m_smpteTicksPerFrame = division & 0xFF;
            // 29 stands for the 29.97 frames of drop-frame time code.
            m_smpteRateNum = framesPerSecond == 29 ? 30000 : framesPerSecond;
            m_smpteRateDen = framesPerSecond == 29 ? 1001 : 1;
        } else {
            m_ppqn = division;
        }
    }

    bool valid() const { return m_smpteTicksPerFrame ? m_smpteRateNum > 0 : m_ppqn > 0; }

    std::int64_t microseconds(std::int64_t tick) const
    {
        if (m_smpteTicksPerFrame)
            return tick * 1000000 * m_smpteRateDen / (m_smpteRateNum * m_smpteTicksPerFrame);
        // With 480 ticks per quarter and the default tempo, tick 960 is 960 * 500000 / 480 =
        // 1,000,000 us; each time is computed from the start of the current segment, not summed
        // event by event.
        return m_segmentUs + (tick - m_segmentTick) * m_tempoUs / m_ppqn;
    }

    void setTempo(std::int64_t tick, std::int64_t tempoUs)
    {
        if (m_smpteTicksPerFrame || tempoUs <= 0)
            return;
        // The new segment starts at the time the old tempo reaches at this tick, so times stay
        // continuous: after a change to 250,000 at tick 960, tick 1440 is 1,000,000 + 480 * 250000
        // / 480 = 1,250,000 us.
        m_segmentUs = microseconds(tick);
        m_segmentTick = tick;
        m_tempoUs = tempoUs;
    }

private:
    std::int64_t m_ppqn = 0;
    std::int64_t m_smpteTicksPerFrame = 0;
    std::int64_t m_smpteRateNum = 0;
    std::int64_t m_smpteRateDen = 1;
    std::int64_t m_segmentTick = 0;
    std::int64_t m_segmentUs = 0;
    std::int64_t m_tempoUs = kDefaultTempoUs;
};

struct Source
{
    std::int32_t tick;
    const TMidiTrack *track;
    const TMidiEvent *event;
};

} // namespace

std::span<const std::uint8_t> TMidiSequence::unwrapRiff(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "RMID", 4) != 0)
        return {};
    // Chunks follow the 12-byte RIFF header, each with a 4-byte id and a little-endian 4-byte
    // size.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = littleEndian32(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        // A data chunk that claims more than is left is cut to the bytes present.
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
            return bytes.subspan(body, std::min<std::size_t>(size, available));
        // Any other chunk running past the end stops the walk, and no data chunk is reported.
        if (size > available)
            break;
        // Chunks are padded to an even length.
        at = body + size + (size & 1);
    }
    return {};
}

std::shared_ptr<const TMidiSequence> TMidiSequence::load(const std::string &path,
                                                         TSequenceLoadResult &result)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result = TSequenceLoadResult::FileNotFound;
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad()) {
        result = TSequenceLoadResult::InvalidFile;
        return nullptr;
    }
    return fromBytes(bytes, result);
}

std::shared_ptr<const TMidiSequence> TMidiSequence::fromBytes(std::span<const std::uint8_t> bytes,
                                                              TSequenceLoadResult &result)
{
    // Preset so that every early return below reports an invalid file.
    result = TSequenceLoadResult::InvalidFile;
    const std::span<const std::uint8_t> inner = unwrapRiff(bytes);
    TMidiData data;
    try {
        // An empty span from unwrapRiff means the bytes are parsed as they are.
        data.loadFromMemory(inner.empty() ? bytes : inner);
    } catch (const std::exception &) {
        return nullptr;
    }
    TempoMap tempo(data.PPQN());
    if (!tempo.valid())
        return nullptr;

    std::vector<Source> merged;
    merged.reserve(static_cast<std::size_t>(data.totalEvents()));
    for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
        const TMidiTrack *track = data.GetTrack(slot);
        if (!track)
            continue;
        for (const TMidiEvent &event : track->events())
            merged.push_back({event.time(), track, &event});
    }
    // Tracks were appended in slot order, so a stable sort keeps track order within a tick.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Source &a, const Source &b) { return a.tick < b.tick; });

    auto sequence = std::make_shared<TMidiSequence>();
    sequence->m_events.reserve(merged.size());
    // Tempo events are applied in merged order, so a tempo change on any track governs every
    // track's later events.
    for (const Source &source : merged) {
        const TMidiEvent &event = *source.event;
        const std::int64_t timeUs = tempo.microseconds(source.tick);
        sequence->m_lengthUs = std::max(sequence->m_lengthUs, timeUs);
        // Meta events, End of Track among them, have already counted toward the length; only tempo
        // events change anything, and none are kept.
        if (event.isMeta()) {
            const auto block = source.track->eventData(event);
            // The three bytes after the meta type give the tempo in microseconds per quarter note,
            // most significant first.
            if (block.size() >= 4 && block[0] == MidiMeta::kTempo)
                tempo.setTempo(source.tick, std::int64_t(block[1]) << 16 |
                                                std::int64_t(block[2]) << 8 | block[3]);
            continue;
        }
        TSequenceEvent out;
        out.timeUs = timeUs;
        out.status = event.status();
        if (event.isChannel()) {
            out.data1 = event.data1();
            out.data2 = event.data2();
        } else if (event.status() == MidiStatus::kSysEx) {
            auto block = source.track->eventData(event);
            // The payload is stored without its closing F7, and a SysEx left empty is dropped.
            if (!block.empty() && block.back() == MidiStatus::kEndOfSysEx)
                block = block.first(block.size() - 1);
            if (block.empty())
                continue;
            // Payloads are packed end to end in one buffer; the event keeps its offset and length
            // into it.
            out.sysexOffset = static_cast<std::uint32_t>(sequence->m_sysex.size());
            out.sysexLength = static_cast<std::uint32_t>(block.size());
            sequence->m_sysex.insert(sequence->m_sysex.end(), block.begin(), block.end());
        } else {
            // SysEx continuations and escapes, and system common events, are not sent.
            continue;
        }
        sequence->m_events.push_back(out);
    }
    result = TSequenceLoadResult::Loaded;
    return sequence;
}

std::span<const std::uint8_t> TMidiSequence::sysex(const TSequenceEvent &event) const
{
    return std::span<const std::uint8_t>(m_sysex).subspan(event.sysexOffset, event.sysexLength);
}

std::size_t TMidiSequence::firstAtOrAfter(std::int64_t timeUs) const
{
    // Binary search works because event times never decrease: ticks are sorted and every tempo
    // applied is positive.
    const auto it = std::lower_bound(
        m_events.begin(), m_events.end(), timeUs,
        [](const TSequenceEvent &event, std::int64_t t) { return event.timeUs < t; });
    return static_cast<std::size_t>(it - m_events.begin());
}
