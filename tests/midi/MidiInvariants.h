#pragma once

#include "midi/MidiData.h"
#include "midi/MidiPosition.h"
#include "midi/TempoMap.h"

#include <climits>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// Loads bytes as a MIDI file and walks its timeline the way a duration is computed. Expected
// failures (a malformed file, a zero division) pass quietly; a broken invariant of the model
// throws std::logic_error. Shared by the fuzzer and the regression test over its findings.
inline void exerciseMidiBytes(std::span<const std::uint8_t> bytes)
{
    TMidiData model;
    try {
        model.loadFromMemory(bytes);
    } catch (const std::runtime_error &) {
        if (model.Active() || model.GetTrack(0) || model.NumTracks() != 0)
            throw std::logic_error("a failed load left data behind");
        return;
    }
    for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
        const TMidiTrack *track = model.GetTrack(slot);
        if (!track)
            continue;
        if (slot >= model.NumTracks() || track->EventCount() == 0)
            throw std::logic_error("a track where none belongs");
        std::int32_t previous = 0;
        for (const TMidiEvent &event : track->events()) {
            if (event.time() < previous)
                throw std::logic_error("events out of time order");
            previous = event.time();
            if (event.hasBlock() && track->eventData(event).size() != event.length())
                throw std::logic_error("a block that does not match its length");
        }
        const TMidiEvent &last = track->GetEvent(track->EventCount() - 1);
        const auto end = track->eventData(last);
        if (!last.isMeta() || end.empty() || end[0] != MidiMeta::kEndOfTrack)
            throw std::logic_error("a track that does not close with an End of Track");
    }
    try {
        const TTempoMap map(model);
        std::int64_t previous = 0;
        for (std::int64_t tick : {0, 1, 1000, 1 << 20, INT32_MAX}) {
            const std::int64_t microseconds = map.microsecondsAt(tick);
            if (microseconds < previous)
                throw std::logic_error("time running backwards");
            previous = microseconds;
            map.tickAt(microseconds);
        }
        map.tickAt(INT64_MAX);
    } catch (const std::domain_error &) {
        // A zero division.
    }
    try {
        TMidiPosition position;
        position.setModel(&model);
        const std::int64_t milliseconds = position.DurationMs();
        if (milliseconds < 0)
            throw std::logic_error("a negative duration: " + std::to_string(milliseconds));
    } catch (const std::domain_error &) {
        // A zero division, ticks per beat or numerator: no duration.
    }
}
