#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One event ready to be sent to a synthesizer: its time in microseconds from the start of the
// file and its bytes. SysEx events keep their payload (without F0 and F7) in the sequence.
struct TSequenceEvent
{
    std::int64_t timeUs = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t sysexOffset = 0;
    std::uint32_t sysexLength = 0;
};

// Why a file could not become a sequence.
enum class TSequenceLoadResult {
    Loaded,
    FileNotFound,
    InvalidFile,
};

// The events of every track of a MIDI file merged in time order, with times from an exact
// tempo map (64-bit microseconds; each time computed from the start of its tempo segment, so
// no rounding accumulates). Immutable once loaded: the audio thread reads it while the UI
// thread keeps a reference.
class TMidiSequence
{
public:
    // Reads a Standard MIDI File or a RIFF "RMID" file holding one.
    static std::shared_ptr<const TMidiSequence> load(const std::string &path,
                                                     TSequenceLoadResult &result);
    static std::shared_ptr<const TMidiSequence> fromBytes(std::span<const std::uint8_t> bytes,
                                                          TSequenceLoadResult &result);

    // The Standard MIDI File inside a RIFF "RMID" container (its "data" chunk); an empty span
    // when bytes are not such a container.
    static std::span<const std::uint8_t> unwrapRiff(std::span<const std::uint8_t> bytes);

    // Channel and SysEx events only, in time order; events of equal time keep track order.
    std::span<const TSequenceEvent> events() const { return m_events; }
    std::span<const std::uint8_t> sysex(const TSequenceEvent &event) const;
    // Time of the last event of any kind (End of Track included).
    std::int64_t lengthUs() const { return m_lengthUs; }
    // Index of the first event at or after timeUs (events().size() when none).
    std::size_t firstAtOrAfter(std::int64_t timeUs) const;

private:
    std::vector<TSequenceEvent> m_events;
    std::vector<std::uint8_t> m_sysex;
    std::int64_t m_lengthUs = 0;
};
