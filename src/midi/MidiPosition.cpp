/*
 * Turns a tick in a borrowed TMidiData into milliseconds and into bar, beat and tick by replaying
 * the tempo and time-signature meta events of track slot 0 from the start. reset() restores the
 * defaults and the model's division. recomputeBeat() derives ticks per beat and per bar from the
 * current signature. move() consumes events up to the target through m_nextEvent[0], so a later
 * forward move resumes where the last one stopped. DurationMs() and MidiFileSeconds() build on
 * move() to measure a whole file.
 */
#include "midi/MidiPosition.h"
#include "midi/MidiData.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// Truncates toward zero like the built-in operator; throwing on a zero divisor turns a zero
// division or signature into an exception instead of undefined behaviour.
std::int64_t divide(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        throw std::domain_error("Division by zero");
    return a / b;
}

std::int64_t remainder(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        throw std::domain_error("Division by zero");
    return a % b;
}

} // namespace

TMidiPosition::TMidiPosition(TMidiData *model) : m_model(model)
{
    reset();
}

void TMidiPosition::setModel(TMidiData *model)
{
    if (model == m_model)
        return;
    m_model = model;
    // The tick is saved before reset() zeroes it; moveNotify then replays the new model's events
    // up to it, so bar, beat and milliseconds follow the new file's signatures and tempos.
    const std::int32_t at = m_tick;
    reset();
    moveNotify(at);
}

void TMidiPosition::reset()
{
    m_division = m_model ? m_model->PPQN() : 180;
    m_tick = 0;
    m_milliseconds = 0;
    m_tempo = 500;
    m_tempoTick = 0;
    m_tempoMilliseconds = 0;
    m_denominatorPower = 2;
    m_numerator = 4;
    m_signatureTick = 0;
    m_signatureBar = 0;
    m_bar = 0;
    m_beat = 0;
    m_tickInBeat = 0;
    // Zeroed cursors make the next move rescan slot 0 from its first event.
    m_nextEvent.fill(0);
    m_empty = true;
    if (m_model) {
        for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
            const TMidiTrack *track = m_model->GetTrack(slot);
            if (track && track->EventCount() > 0) {
                m_empty = false;
                break;
            }
        }
    }
    recomputeBeat();
}

void TMidiPosition::recomputeBeat()
{
    const auto division = static_cast<std::uint32_t>(m_division);
    if (m_denominatorPower > 2) {
        const int shift = m_denominatorPower - 2;
        // Each power above 2 halves the division: division 480 with power 3 gives 240 ticks per
        // beat. Shifts of 32 or more yield 0, after which moves throw.
        m_ticksPerBeat = shift >= 32 ? 0 : static_cast<std::int32_t>(division >> shift);
    } else if (m_denominatorPower < 2) {
        // Powers below 2 multiply instead: power 1 at division 480 gives 960 ticks per beat.
        m_ticksPerBeat = static_cast<std::int32_t>(division << (2 - m_denominatorPower));
    } else {
        m_ticksPerBeat = m_division;
    }
    m_ticksPerBar = std::int64_t(m_ticksPerBeat) * m_numerator;
}

void TMidiPosition::move(std::int32_t target)
{
    // There is no backward walk; going back means replaying from tick 0.
    if (target < m_tick)
        reset();
    std::int64_t offset = std::int64_t(target) - m_signatureTick;
    if (offset < 0)
        return;
    const TMidiTrack *track = m_model ? m_model->GetTrack(0) : nullptr;
    if (track) {
        std::int32_t &next = m_nextEvent[0];
        while (next < track->EventCount()) {
            const TMidiEvent &event = track->GetEvent(next);
            // Events at exactly the target are applied, so a change placed there is already in
            // effect at it.
            if (event.time() > target)
                break;
            // The cursor advances before the kind check, so each event is consumed once across all
            // moves.
            ++next;
            if (!event.isMeta())
                continue;
            // Events too short for their kind are passed over rather than read beyond.
            const auto block = track->eventData(event);
            if (block.size() >= 3 && block[0] == MidiMeta::kTimeSignature) {
                const std::int64_t span = std::int64_t(event.time()) - m_signatureTick;
                // Bars elapsed under the previous signature, rounded up: in 3/4 at 480 ticks per
                // beat, a span of 2000 ticks is 1 bar remainder 560, counted as 2.
                std::int64_t bars = divide(span, m_ticksPerBar);
                if (remainder(span, m_ticksPerBar) > 0)
                    ++bars; // a partial bar counts as a whole one
                offset = std::int64_t(target) - event.time();
                m_signatureTick = event.time();
                m_signatureBar += bars;
                m_numerator = block[1];
                m_denominatorPower = block[2];
                recomputeBeat();
            } else if (block.size() >= 4 && block[0] == MidiMeta::kTempo) {
                // Closes the previous tempo segment: 960 ticks at 500 ms per quarter with division
                // 480 add 1000 ms.
                m_tempoMilliseconds +=
                    divide((std::int64_t(event.time()) - m_tempoTick) * m_tempo, m_division);
                m_tempoTick = event.time();
                m_tempo = (block[1] * 65536 + block[2] * 256 + block[3]) / 1000;
            }
        }
    }
    m_tick = static_cast<std::int32_t>(m_signatureTick + offset);
    // With 3/4 at 480 ticks per beat, an offset of 3000 gives 6 beats and 120 ticks, which is beat
    // 0 of the bar two after the signature's first bar.
    const std::int64_t beats = divide(offset, m_ticksPerBeat);
    m_tickInBeat = remainder(offset, m_ticksPerBeat);
    m_bar = divide(beats, m_numerator) + m_signatureBar;
    m_beat = remainder(beats, m_numerator);
    m_milliseconds =
        divide((std::int64_t(m_tick) - m_tempoTick) * m_tempo, m_division) + m_tempoMilliseconds;
}

void TMidiPosition::moveNotify(std::int32_t tick)
{
    move(tick);
    changed();
}

std::int32_t TMidiPosition::lastEventTick() const
{
    std::int32_t last = 0;
    if (!m_model)
        return last;
    for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
        const TMidiTrack *track = m_model->GetTrack(slot);
        if (!track || track->EventCount() == 0)
            continue;
        std::int32_t index = track->EventCount() - 1;
        // The walk stops at index 0 without checking it, so a track with no channel event
        // contributes its first event's time.
        while (index > 0 && !track->GetEvent(index).isChannel())
            --index;
        last = std::max(last, track->GetEvent(index).time());
    }
    return last;
}

std::int64_t TMidiPosition::DurationMs()
{
    // Either move may replay from tick 0 when it goes backwards; the position ends where it began,
    // and changed() is not called.
    const std::int32_t at = m_tick;
    move(lastEventTick());
    const std::int64_t milliseconds = m_milliseconds;
    move(at);
    return milliseconds;
}

std::int32_t MidiFileSeconds(TMidiData &model, const std::string &path)
{
    std::int32_t result = 0;
    model.setActive(false);
    model.setFileName(path);
    try {
        model.setActive(true);
    } catch (const std::exception &) {
        return -1;
    }
    try {
        // Declared inside the try, so it is destroyed before the model is deactivated; any
        // exception while walking, such as a zero division, gives 0.
        TMidiPosition position;
        position.setModel(&model);
        const std::int64_t seconds = position.DurationMs() / 1000;
        // Negative durations become 0, and durations beyond 32 bits become INT32_MAX.
        result = static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, INT32_MAX));
    } catch (const std::exception &) {
        result = 0;
    }
    model.setActive(false);
    return result;
}

std::int32_t MidiFileSeconds(const std::string &path)
{
    TMidiData model;
    return MidiFileSeconds(model, path);
}
