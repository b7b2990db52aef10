#pragma once

#include <cstdint>
#include <vector>

class TMidiData;

// The tempo changes of a loaded file (tempo meta events of track slot 0, where format 0 and 1
// files keep them) turned into times to the microsecond: ticks to microseconds and back, for
// playback.
// Unlike the duration walk, the tempo keeps its microseconds.
class TTempoMap
{
public:
    // The tempo that holds before the first tempo event: 120 beats a minute.
    static constexpr std::int32_t kStandardTempo = 500000;

    struct Change
    {
        std::int32_t tick;
        std::int64_t microseconds; // time of the change
        std::int32_t tempo;        // microseconds per quarter note from here on
    };

    // std::domain_error when the file's division is 0.
    explicit TTempoMap(const TMidiData &model, std::int32_t initialTempo = kStandardTempo);

    std::int64_t microsecondsAt(std::int64_t tick) const;
    // The last tick at or before the given time.
    std::int64_t tickAt(std::int64_t microseconds) const;
    std::int32_t tempoAt(std::int64_t tick) const;
    const std::vector<Change> &changes() const { return m_changes; }
    std::int32_t division() const { return m_division; }

private:
    const Change &segmentOfTick(std::int64_t tick) const;

    std::int32_t m_division;
    std::vector<Change> m_changes; // never empty; the first at tick 0
};
