#pragma once

#include "midi/MidiEvent.h"
#include "midi/VirtualMemory.h"

#include <cstdint>
#include <span>
#include <vector>

class TMidiData;

// How FindEvent settles inside a run of records that share the asked time.
enum class TFindMode {
    FirstOfRun = 0, // the first record of the run
    LastOfRun = 1,  // the last record of the run
    AnyOfRun = 2,   // whichever record the search met
};

// One track: its events as packed 11-byte records sorted by absolute time, in a store that
// reserves 1 MiB once and commits pages as records are written (records never move while the
// track is read), and the data blocks of its meta and SysEx events. A track belongs to the
// TMidiData that created it and must not outlive it.
class TMidiTrack
{
public:
    static constexpr std::int32_t kCapacityBytes = 1048576;
    static constexpr std::int32_t kMaxEvents = kCapacityBytes / sizeof(TMidiEvent);
    static constexpr std::int32_t kGrowBytes = 1024 * sizeof(TMidiEvent);

    explicit TMidiTrack(TMidiData *owner);
    TMidiTrack(const TMidiTrack &) = delete;
    TMidiTrack &operator=(const TMidiTrack &) = delete;

    // Fills an empty track from the bytes of one "MTrk" chunk (the chunk's data, without its
    // ID and length). Throws EMidiData, EVirtualMemory or std::runtime_error with the texts the
    // user sees; the track is then to be discarded.
    void readChunk(std::span<const std::uint8_t> chunk);

    std::int32_t EventCount() const { return m_count; }
    // The record at index; std::runtime_error "Invalid event no" outside 0..EventCount-1.
    const TMidiEvent &GetEvent(std::int32_t index) const;
    // Every record in time order, for iteration.
    std::span<const TMidiEvent> events() const;
    // The data block of a meta event (type byte, then data bytes) or of a SysEx event (the
    // bytes after its length, a closing 0xF7 included); empty for every other event. The event
    // must be one of this track's records.
    std::span<const std::uint8_t> eventData(const TMidiEvent &event) const;

    // The first record at or after ticks, moved within a run of equal times by mode; -1 when
    // every record lies before ticks.
    std::int32_t FindEvent(std::int32_t ticks, TFindMode mode) const;
    // Inserts a channel event or a system event without data (the record goes after every
    // record of the same time, before a closing End of Track) and answers it. The reference
    // stays valid until the next insertion.
    const TMidiEvent &InsertEvent(std::int32_t ticks, std::uint8_t status, std::uint8_t data1 = 0,
                                  std::uint8_t data2 = 0);
    // The same for a meta or SysEx event; block is copied (meta: type byte first).
    const TMidiEvent &InsertEvent(std::int32_t ticks, std::uint8_t status,
                                  std::span<const std::uint8_t> block);

    // The last sequence/track name meta event of the track, or nullptr.
    const TMidiEvent *nameEvent() const;
    // First data byte of the track's first program change, or -1.
    int firstProgram() const { return m_firstProgram; }
    // Channel of the track's first channel event, or -1.
    int firstChannel() const { return m_firstChannel; }
    TMidiData *owner() const { return m_owner; }

    // Memory this track holds: whole committed pages of records plus its data blocks.
    std::size_t committedBytes() const;

private:
    TMidiEvent &record(std::int32_t index) const;
    std::uint32_t storeBlock(std::span<const std::uint8_t> block);
    void growStore(std::int64_t needed);
    TMidiEvent &insertRecord(std::int32_t ticks, const TMidiEvent &body);

    TMidiData *m_owner;
    TVirtualMemory m_store;
    std::int32_t m_count = 0;
    std::vector<std::uint8_t> m_blocks;
    std::int32_t m_nameIndex = -1;
    int m_firstProgram = -1;
    int m_firstChannel = -1;
};
