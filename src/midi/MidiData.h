#pragma once

#include "midi/MidiErrors.h"
#include "midi/MidiTrack.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A Standard MIDI File held in memory: the header, any header bytes beyond the standard six,
// and up to 256 tracks. Slot i holds the track of the (i+1)-th "MTrk" chunk; a chunk of length
// 0 leaves its slot empty.
//
// The model is inactive (cleared) or active (loaded). Setting Active to true loads FileName
// (an empty name makes an empty active model); setting it false clears. A failed load throws
// (EMidiData, EVirtualMemory or std::runtime_error, each with a text for the user) and leaves
// the model cleared and inactive.
class TMidiData
{
public:
    static constexpr int kMaxTracks = 256;
    static constexpr std::uint16_t kDefaultPPQN = 180;

    TMidiData();
    ~TMidiData();
    TMidiData(const TMidiData &) = delete;
    TMidiData &operator=(const TMidiData &) = delete;

    const std::string &FileName() const { return m_fileName; }
    void setFileName(const std::string &fileName) { m_fileName = fileName; }

    bool Active() const { return m_active; }
    void setActive(bool active);
    // Loads a whole file's bytes as a load of FileName would, and becomes active.
    void loadFromMemory(std::span<const std::uint8_t> bytes);

    // Set by an insertion and by a change of PPQN; cleared by a successful load.
    bool modified() const { return m_modified; }

    std::uint16_t format() const { return headerWord(0); }
    std::uint16_t NumTracks() const { return headerWord(2); }
    // Ticks per quarter note, whatever the top bit of the header's division.
    std::uint16_t PPQN() const { return headerWord(4); }
    void setPPQN(std::uint16_t ppqn);
    // Header bytes beyond the first six, as read.
    std::span<const std::uint8_t> extraHeader() const { return m_extraHeader; }

    // The track in slot 0..255, or nullptr.
    TMidiTrack *GetTrack(int slot) const;
    // Records of every track together.
    std::int64_t totalEvents() const;
    // Memory the tracks hold (see TMidiTrack::committedBytes).
    std::size_t committedBytes() const;

    // Frees every track and the extra header; format 1, no tracks, division 180; inactive.
    void clear();

private:
    friend class TMidiTrack;
    class Source;

    std::uint16_t headerWord(int at) const;
    void setHeaderWord(int at, std::uint16_t value);
    void load(Source &source);
    void markModified() { m_modified = true; }

    std::string m_fileName;
    bool m_active = false;
    bool m_modified = false;
    std::array<std::uint8_t, 6> m_header{};
    std::vector<std::uint8_t> m_extraHeader;
    std::array<std::unique_ptr<TMidiTrack>, kMaxTracks> m_tracks;
};

// What a file is by its first four bytes: 1 "MThd" (a Standard MIDI File), 2 "RIFF" (a MIDI
// file in a RIFF container), 0 anything else, -1 unreadable or shorter than four bytes (size
// then stays 0). size receives the file's length in bytes.
std::int32_t MidiFileKind(const std::string &path, std::int64_t &size);
