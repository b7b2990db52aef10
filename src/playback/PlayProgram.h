#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The 32-bit linear congruential generator the shuffle draws from, kept exact so that a seed
// always gives the same order.
class TProgramRandom
{
public:
    explicit TProgramRandom(std::uint32_t seed) : m_seed(seed) {}
    // The seed taken from the clock: milliseconds since midnight, UTC.
    static std::uint32_t clockSeed();
    // 0 <= result < n; advances the seed first.
    std::uint32_t next(std::uint32_t n);
    std::uint32_t seed() const { return m_seed; }

private:
    std::uint32_t m_seed;
};

// What stepping asks of the player around it. Every member must be set.
struct TProgramHost
{
    // Starts one title; false when it could not. A title that cannot be found or is no MIDI
    // file is dropped from the program (dropKey) before this answers.
    std::function<bool(std::int32_t key)> startTitle;
    std::function<bool()> autoLooping;
    std::function<bool()> applicationClosing;
    std::function<void()> pumpMessages;
    std::function<void(bool on)> setTimer;
    // After a title started: halt it paused (the program wrapped without looping) or wait
    // until it plays.
    std::function<void(bool haltPaused)> settle;
    std::function<void()> refreshViewer;
};

// The play program: an ordered list of title keys (decimal text, duplicates allowed), the
// index of the title playing and the rules by which play moves through it.
class TPlayProgram
{
public:
    enum class Direction { Forward, Backward };

    explicit TPlayProgram(TProgramHost host) : m_host(std::move(host)) {}

    const QStringList &program() const { return m_program; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    std::int32_t currentKey() const { return m_currentKey; }
    void setCurrentKey(std::int32_t key) { m_currentKey = key; }
    const QString &statusText() const { return m_statusText; }
    void setStatusText(const QString &text) { m_statusText = text; }

    int AddToProgramLast(const QStringList &keys);
    int AddToProgramFirst(const QStringList &keys);
    // Removes every entry of the key; the index drops by one for each entry removed at or
    // before it.
    void RemoveFromProgram(std::int32_t key);
    // Removes the key after it failed to start; the program ends when nothing is left.
    void dropKey(std::int32_t key);
    // Removes the entry at a row (the viewer's Delete): stepping forward afterwards starts the
    // title that followed it.
    void removeAt(int index);
    void clear();

    // Reorders at random (the first title never stays first) and plays from the top.
    void ShuffleProgram(std::uint32_t seed = TProgramRandom::clockSeed());
    // Reorders without playing.
    static QStringList shuffled(const QStringList &program, std::uint32_t seed);

    // Moves one title on, wrapping at both ends, and starts it. A title that fails is skipped;
    // once a whole round has failed, play ends with "No program".
    void PlayStep(Direction direction);

    static QString placeText(int index, int count);

private:
    TProgramHost m_host;
    QStringList m_program;
    int m_currentIndex = -1;
    bool m_active = false;
    std::int32_t m_currentKey = 0;
    QString m_statusText;
};
