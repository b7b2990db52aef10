#pragma once

#include <cstdint>

// The bytes of the MIDI protocol and the Standard MIDI File that the reader, the timeline, the
// sequencer and its chase act on. Nothing else in the code spells them as numbers.

namespace MidiStatus {
// A byte with the top bit set is a status byte; below it, data bytes (0..127).
constexpr std::uint8_t kFirstStatus = 0x80;
// Channel messages: the kind in the high nibble, the channel in the low one.
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90; // velocity 0 means note off
constexpr std::uint8_t kKeyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr std::uint8_t kKindMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;
// System messages: every status from here up.
constexpr std::uint8_t kSysEx = 0xF0;
// In a file, a SysEx continuation or escape; as the last data byte of a SysEx message, its end.
constexpr std::uint8_t kSysExContinuation = 0xF7;
constexpr std::uint8_t kEndOfSysEx = 0xF7;
constexpr std::uint8_t kMeta = 0xFF; // files only

constexpr bool isStatus(std::uint8_t byte)
{
    return byte >= kFirstStatus;
}
constexpr bool isChannel(std::uint8_t status)
{
    return status < kSysEx;
}
constexpr std::uint8_t kind(std::uint8_t status)
{
    return status & kKindMask;
}
constexpr int channel(std::uint8_t status)
{
    return status & kChannelMask;
}
} // namespace MidiStatus

namespace MidiMeta {
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kTempo = 0x51;
constexpr std::uint8_t kTimeSignature = 0x58;
} // namespace MidiMeta

namespace MidiController {
constexpr int kCount = 128;
// Parameter numbers and data entry: each acts on the parameter the ones before it chose.
constexpr int kDataEntry = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kNonRegisteredLsb = 98;
constexpr int kNonRegisteredMsb = 99;
constexpr int kRegisteredLsb = 100;
constexpr int kRegisteredMsb = 101;
// Pedals.
constexpr int kSustain = 64;
constexpr int kSostenuto = 66;
// Channel mode messages: every controller from here up.
constexpr int kFirstChannelMode = 120;
constexpr int kResetAllControllers = 121;
} // namespace MidiController
