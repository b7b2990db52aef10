/*
 * Builds Standard MIDI File bytes in memory for tests and saves them to disk. Track collects
 * events in call order with absolute ticks. chunk() sorts a copy and emits delta times as
 * variable-length quantities. file() puts the MThd header before each track's chunk, rmid() wraps
 * a finished file in a RIFF container, and write() saves any byte vector.
 */
#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Writes small Standard MIDI Files for the playback tests: events are given at absolute ticks
// and written sorted, with delta times and a closing End of Track.
namespace testmidi {

using Bytes = std::vector<std::uint8_t>;

// Writes the most significant byte first and only the low `bytes` bytes of value, e.g. 6 with
// bytes = 2 gives 00 06.
inline void appendBigEndian(Bytes &out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Emits a variable-length quantity: 7 bits per byte, with the high bit set on all but the last
// byte. The groups are built low first, then reversed. Example 200: the first group is 0x48, then
// 200 >> 7 = 1 gives 0x81, so the output is 81 48. Zero gives the single byte 00.
inline void appendVlq(Bytes &out, std::uint32_t value)
{
    Bytes reversed{std::uint8_t(value & 0x7F)};
    while (value >>= 7)
        reversed.push_back(std::uint8_t(0x80 | (value & 0x7F)));
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

class Track
{
public:
    Track &event(std::uint32_t tick, Bytes bytes)
    {
        // Events stay unsorted here and their bytes are moved in. Each builder call returns the
        // track so calls can be chained.
        m_events.push_back({tick, m_events.size(), std::move(bytes)});
        return *this;
    }
    Track &tempo(std::uint32_t tick, std::uint32_t microseconds)
    {
        // Set Tempo meta event: microseconds per quarter note in three big-endian bytes. Any bits
        // above 24 are dropped.
        return event(tick, {0xFF, 0x51, 0x03, std::uint8_t(microseconds >> 16),
                            std::uint8_t(microseconds >> 8), std::uint8_t(microseconds)});
    }
    Track &note(std::uint32_t tick, std::uint32_t ticks, int channel, int key, int velocity = 100)
    {
        event(tick, {std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity)});
        // The note-off goes at tick + ticks. With ticks = 0 it still follows its note-on, because
        // the later sort is stable.
        return event(tick + ticks, {std::uint8_t(0x80 | channel), std::uint8_t(key), 0});
    }
    Track &cc(std::uint32_t tick, int channel, int controller, int value)
    {
        return event(tick,
                     {std::uint8_t(0xB0 | channel), std::uint8_t(controller), std::uint8_t(value)});
    }
    Track &program(std::uint32_t tick, int channel, int program)
    {
        return event(tick, {std::uint8_t(0xC0 | channel), std::uint8_t(program)});
    }
    Track &bend(std::uint32_t tick, int channel, int value)
    {
        // The 14-bit bend value goes out as its low 7 bits, then its high 7 bits, e.g. 8192 gives
        // 00 40.
        return event(tick, {std::uint8_t(0xE0 | channel), std::uint8_t(value & 0x7F),
                            std::uint8_t(value >> 7)});
    }
    // End of Track at this tick (else at the last event).
    Track &end(std::uint32_t tick)
    {
        m_end = tick;
        return *this;
    }

    Bytes chunk() const
    {
        auto events = m_events;
        // Sorting a copy keeps chunk() const and repeatable. The stable sort keeps events with the
        // same tick in the order they were added.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event &a, const Event &b) { return a.tick < b.tick; });
        Bytes body;
        std::uint32_t now = 0;
        for (const Event &e : events) {
            // Each delta is taken from the previous event. The ticks are sorted, so the unsigned
            // subtraction never wraps.
            appendVlq(body, e.tick - now);
            now = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        // An m_end earlier than the last event is ignored, and the End of Track delta is then 0.
        appendVlq(body, std::max(m_end, now) - now);
        body.insert(body.end(), {0xFF, 0x2F, 0x00});
        Bytes out{'M', 'T', 'r', 'k'};
        // The length counts only the body, not the 8-byte MTrk tag and length.
        appendBigEndian(out, std::uint32_t(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    struct Event
    {
        std::uint32_t tick;
        std::size_t order;
        Bytes bytes;
    };
    std::vector<Event> m_events;
    std::uint32_t m_end = 0;
};

inline Bytes file(std::uint16_t division, const std::vector<Track> &tracks,
                  std::uint16_t format = 1)
{
    // Header chunk: the tag and a fixed length of 6, then format, track count and division, each
    // 16-bit big-endian.
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBigEndian(out, format, 2);
    appendBigEndian(out, std::uint16_t(tracks.size()), 2);
    appendBigEndian(out, division, 2);
    for (const Track &t : tracks) {
        const Bytes c = t.chunk();
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// A RIFF "RMID" container around a Standard MIDI File, with an odd-sized chunk before the
// data so that the reader has to honour the padding byte.
inline Bytes rmid(const Bytes &smf)
{
    // RIFF sizes are little-endian, unlike the big-endian SMF fields.
    auto le32 = [](Bytes &out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    Bytes body{'R', 'M', 'I', 'D', 'I', 'N', 'F', 'O'};
    // The 0 after "abc" is the pad byte and is not counted in the declared size of 3.
    le32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    le32(body, std::uint32_t(smf.size()));
    body.insert(body.end(), smf.begin(), smf.end());
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size covers everything after itself: the RMID form type plus both chunks.
    le32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline bool write(const QString &path, const Bytes &bytes)
{
    QFile out(path);
    // Success needs both the open and a full-length write. The file closes when out leaves scope.
    return out.open(QIODevice::WriteOnly) &&
           out.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

} // namespace testmidi
