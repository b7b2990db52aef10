#pragma once

#include "midi/MidiCodes.h"

#include <cstdint>

// One event of a track as it is kept in memory: 11 bytes, no padding, so that a track's store
// of 1 MiB holds 95,325 of them. The fields are packed and so unaligned: they are read through
// accessors that answer values, never references.
//
// time: absolute ticks from the start of the track.
// length: SysEx (0xF0, 0xF7): data bytes; meta (0xFF): data bytes + 1 for the type byte;
//         0 for every other event.
// status: the status byte; for running status, the status in force.
// data: channel events: first and second data byte (second 0 when the message has one), two
//       unused bytes. SysEx and meta: the offset of the event's block in the track's block
//       store (host order), read through TMidiTrack::eventData. Other system events: unused.
#pragma pack(push, 1)
class TMidiEvent
{
public:
    TMidiEvent() = default;
    TMidiEvent(std::int32_t time, std::uint8_t status, std::uint8_t data1 = 0,
               std::uint8_t data2 = 0)
        : m_time(time), m_length(0), m_status(status), m_data{data1, data2, 0, 0}
    {
    }

    std::int32_t time() const { return m_time; }
    std::uint16_t length() const { return m_length; }
    std::uint8_t status() const { return m_status; }
    // Data bytes of a channel event.
    std::uint8_t data1() const { return m_data[0]; }
    std::uint8_t data2() const { return m_data[1]; }

    bool isChannel() const { return MidiStatus::isChannel(m_status); }
    bool isMeta() const { return m_status == MidiStatus::kMeta; }
    bool isSysEx() const
    {
        return m_status == MidiStatus::kSysEx || m_status == MidiStatus::kSysExContinuation;
    }
    // Events whose data lives in a block of the track.
    bool hasBlock() const { return isMeta() || isSysEx(); }
    std::uint8_t channel() const { return m_status & MidiStatus::kChannelMask; }

private:
    friend class TMidiTrack;

    std::int32_t m_time;
    std::uint16_t m_length;
    std::uint8_t m_status;
    std::uint8_t m_data[4];
};
#pragma pack(pop)

static_assert(sizeof(TMidiEvent) == 11, "a track's capacity is counted in 11-byte records");

// Number of data bytes that follow a channel status (0x80..0xEF).
constexpr int channelDataBytes(std::uint8_t status)
{
    const std::uint8_t kind = MidiStatus::kind(status);
    return (kind == MidiStatus::kProgramChange || kind == MidiStatus::kChannelPressure) ? 1 : 2;
}
