/*
 * Builds sorted tempo segments from the tempo meta events of slot 0, each holding its start tick,
 * its start time in microseconds and its tempo. A conversion in either direction is then one
 * binary search and one multiply-divide instead of a walk from tick 0.
 */
#include "midi/TempoMap.h"
#include "midi/MidiData.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

TTempoMap::TTempoMap(const TMidiData &model, std::int32_t initialTempo) : m_division(model.PPQN())
{
    if (m_division == 0)
        throw std::domain_error("Division by zero");
    m_changes.push_back({0, 0, initialTempo});
    const TMidiTrack *track = model.GetTrack(0);
    if (!track)
        return;
    for (const TMidiEvent &event : track->events()) {
        if (!event.isMeta())
            continue;
        const auto block = track->eventData(event);
        if (block.size() < 4 || block[0] != MidiMeta::kTempo)
            continue;
        // Three big-endian bytes of microseconds per quarter note.
        const std::int32_t tempo = block[1] << 16 | block[2] << 8 | block[3];
        // Negative event times clamp to 0.
        const std::int32_t tick = std::max(event.time(), 0);
        Change &last = m_changes.back();
        if (tick == last.tick) {
            last.tempo = tempo; // the later of two changes at one tick holds
            continue;
        }
        const std::int64_t at =
            last.microseconds + (std::int64_t(tick) - last.tick) * last.tempo / m_division;
        m_changes.push_back({tick, at, tempo});
    }
}

const TTempoMap::Change &TTempoMap::segmentOfTick(std::int64_t tick) const
{
    const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), tick,
                                        [](std::int64_t t, const Change &c) { return t < c.tick; });
    // Ticks before 0 fall in the first segment and extrapolate backwards.
    return after == m_changes.begin() ? m_changes.front() : *(after - 1);
}

std::int64_t TTempoMap::microsecondsAt(std::int64_t tick) const
{
    const Change &c = segmentOfTick(tick);
    return c.microseconds + (tick - c.tick) * c.tempo / m_division;
}

std::int32_t TTempoMap::tempoAt(std::int64_t tick) const
{
    return segmentOfTick(tick).tempo;
}

std::int64_t TTempoMap::tickAt(std::int64_t microseconds) const
{
    const auto after =
        std::upper_bound(m_changes.begin(), m_changes.end(), microseconds,
                         [](std::int64_t us, const Change &c) { return us < c.microseconds; });
    const Change &c = after == m_changes.begin() ? m_changes.front() : *(after - 1);
    // A zero tempo maps every time in its segment to the segment's start tick.
    if (c.tempo == 0)
        return c.tick;
    // Wide enough for any time asked, not only those the file reaches.
    const __int128 ticks = (__int128(microseconds) - c.microseconds) * m_division / c.tempo;
    // Clamped to half the 64-bit range, so adding c.tick cannot overflow.
    return c.tick +
           static_cast<std::int64_t>(std::clamp<__int128>(ticks, INT64_MIN / 2, INT64_MAX / 2));
}
