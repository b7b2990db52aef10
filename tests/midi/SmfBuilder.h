/*
 * Assembles Standard MIDI File bytes. chunk wraps a body in an id and a big-endian length, and
 * header and track build the two chunk kinds. smf joins a header with one track per body, and the
 * event builders prefix each event with its delta time as a variable-length quantity. No helper
 * adds an End of Track, so tests write one where they need it.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds Standard MIDI File bytes for tests: chunks with big-endian lengths around event
// bytes written by hand.
using Bytes = std::vector<std::uint8_t>;

inline Bytes bigEndian32(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
            std::uint8_t(value)};
}

inline Bytes chunk(const std::string &id, const Bytes &body)
{
    // The id's characters come first, then the body length, then the body.
    Bytes out(id.begin(), id.end());
    const Bytes length = bigEndian32(std::uint32_t(body.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division)
{
    return chunk("MThd",
                 {std::uint8_t(format >> 8), std::uint8_t(format), std::uint8_t(tracks >> 8),
                  std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)});
}

inline Bytes track(const Bytes &events)
{
    return chunk("MTrk", events);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A format 0/1 file of the given tracks, each a body of event bytes.
inline Bytes smf(std::uint16_t division, std::initializer_list<Bytes> bodies,
                 std::uint16_t format = 1)
{
    // The header's track count is the number of bodies.
    Bytes out = header(format, std::uint16_t(bodies.size()), division);
    for (const Bytes &body : bodies) {
        const Bytes t = track(body);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// A variable-length quantity.
inline Bytes vlq(std::uint32_t value)
{
    // Seven bits per byte, most significant group first, with the high bit set on every byte but
    // the last; 200 becomes 0x81 0x48.
    Bytes out{std::uint8_t(value & 0x7F)};
    while (value >>= 7)
        out.insert(out.begin(), std::uint8_t(0x80 | (value & 0x7F)));
    return out;
}

// A tempo meta event after delta ticks.
inline Bytes tempo(std::uint32_t delta, std::uint32_t microseconds)
{
    // Only the low 24 bits of the tempo are written.
    return concat({vlq(delta),
                   {0xFF, 0x51, 0x03, std::uint8_t(microseconds >> 16),
                    std::uint8_t(microseconds >> 8), std::uint8_t(microseconds)}});
}

// A note-on after delta ticks.
inline Bytes noteOn(std::uint32_t delta, std::uint8_t channel = 0)
{
    // The channel is ORed into the status; key and velocity are fixed.
    return concat({vlq(delta), {std::uint8_t(0x90 | channel), 0x3C, 0x40}});
}

inline Bytes endOfTrack(std::uint32_t delta = 0)
{
    return concat({vlq(delta), {0xFF, 0x2F, 0x00}});
}

inline Bytes repeat(const Bytes &part, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
