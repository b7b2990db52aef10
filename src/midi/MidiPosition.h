#pragma once

#include <array>
#include <cstdint>
#include <string>

class TMidiData;

// Walks the timeline of a TMidiData forward: a position in ticks becomes milliseconds (tempo
// changes) and bar, beat and tick (time signatures). Tempo and time signatures come from track
// slot 0 only; the tempo is kept in whole milliseconds per quarter note (500, the standard
// 120 beats a minute, until the first tempo event) and milliseconds accumulate per tempo segment,
// each segment truncated. Arithmetic is 64-bit, so long files and slow tempos do not wrap.
//
// The model is borrowed and must outlive the position (or be replaced first). A move backwards
// restarts from the beginning of the file. A division, ticks per beat or numerator of 0 makes
// a move throw std::domain_error.
class TMidiPosition
{
public:
    explicit TMidiPosition(TMidiData *model = nullptr);
    TMidiPosition(const TMidiPosition &source) = default;
    TMidiPosition &operator=(const TMidiPosition &source) = default;
    virtual ~TMidiPosition() = default;

    TMidiData *model() const { return m_model; }
    // Switches to another model and moves (with notification) to the tick it was at.
    void setModel(TMidiData *model);

    void reset();
    void move(std::int32_t tick);
    // move, then changed().
    void moveNotify(std::int32_t tick);

    // The tick of the last sounding event: per track, trailing meta and SysEx events are not
    // counted; the largest over all tracks, 0 when none.
    std::int32_t lastEventTick() const;
    // Milliseconds at lastEventTick(); the current position is kept.
    std::int64_t DurationMs();

    bool empty() const { return m_empty; }
    std::int32_t tick() const { return m_tick; }
    std::int64_t milliseconds() const { return m_milliseconds; }
    std::int32_t division() const { return m_division; }
    std::int32_t tempo() const { return m_tempo; }
    std::int32_t numerator() const { return m_numerator; }
    std::int32_t denominatorPower() const { return m_denominatorPower; }
    std::int32_t ticksPerBeat() const { return m_ticksPerBeat; }
    std::int64_t ticksPerBar() const { return m_ticksPerBar; }
    std::int64_t bar() const { return m_bar; }
    std::int64_t beat() const { return m_beat; }
    std::int64_t tickInBeat() const { return m_tickInBeat; }

protected:
    // Called after every notifying move; does nothing here.
    virtual void changed() {}

private:
    void recomputeBeat();

    TMidiData *m_model = nullptr;
    bool m_empty = true;
    std::int32_t m_tick = 0;
    std::int64_t m_milliseconds = 0;
    std::int32_t m_division = 180;
    std::int32_t m_tempo = 500;
    std::int32_t m_tempoTick = 0;
    std::int64_t m_tempoMilliseconds = 0;
    std::int32_t m_denominatorPower = 2;
    std::int32_t m_numerator = 4;
    std::int32_t m_signatureTick = 0;
    std::int64_t m_signatureBar = 0;
    std::int64_t m_ticksPerBar = 0;
    std::int32_t m_ticksPerBeat = 0;
    std::int64_t m_bar = 0;
    std::int64_t m_beat = 0;
    std::int64_t m_tickInBeat = 0;
    // Per track slot, the next event not yet applied; only slot 0 carries tempo and signatures.
    std::array<std::int32_t, 256> m_nextEvent{};
};

// Whole seconds of a MIDI file: -1 when it cannot be loaded, 0 when its timeline cannot be
// walked. The model is reused: made inactive, loaded, read and made inactive again.
std::int32_t MidiFileSeconds(TMidiData &model, const std::string &path);
std::int32_t MidiFileSeconds(const std::string &path);
