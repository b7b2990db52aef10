#pragma once

#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

// Result codes of the mixer functions, numbered as the multimedia system's.
namespace MixerCode {
constexpr int kNoError = 0;
constexpr int kError = 1;
constexpr int kBadDeviceId = 2;
constexpr int kInvalidHandle = 5;
constexpr int kInvalidParameter = 11;
constexpr int kInvalidLine = 1024;
constexpr int kInvalidControl = 1025;
constexpr int kInvalidValue = 1026;
} // namespace MixerCode

enum class TMixerComponentType { Speakers, WaveIn, Synthesizer, WaveOut };
enum class TMixerControlType { Volume, Mute, Treble, Bass };

struct TMixerCaps
{
    static constexpr std::size_t kProductNameLength = 32;
    std::string productName; // at most kProductNameLength characters
    int destinations = 0;
};

struct TMixerLine
{
    std::uint32_t lineId = 0;
    int destination = 0;
    int source = -1; // -1 for a destination line
    TMixerComponentType componentType = TMixerComponentType::Speakers;
    int channels = 2;
    int connections = 0; // sources of a destination
    std::string name;
};

struct TMixerControl
{
    std::uint32_t controlId = 0;
    std::uint32_t lineId = 0;
    TMixerControlType type = TMixerControlType::Volume;
    // A uniform control has one value for all of its line's channels.
    bool uniform = false;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::string name;
};

// Which lines and controls a mixer has. The program's own mixer has everything; the other
// layouts stand for the sound cards whose mixers lack a line or a control.
struct TMixerLayout
{
    std::string productName = "Tunevarium software mixer";
    bool speakers = true;    // else the only destination is a recording line
    bool synthesizer = true; // else the speakers' only source is the wave output
    bool treble = true;
    bool bass = true;
};

// The raw values the audio path reads, one snapshot a block. Absent controls read flat.
struct TMixerLevels
{
    std::uint32_t midiLeft = 65535;
    std::uint32_t midiRight = 65535;
    bool midiMute = false;
    std::uint32_t masterLeft = 65535;
    std::uint32_t masterRight = 65535;
    bool masterMute = false;
    std::uint32_t treble = 32768;
    std::uint32_t bass = 32768;
};

// One mixer of the program's own: a "speakers" destination with volume, mute, treble and bass,
// and a "synthesizer" source on it with volume and mute. Values are 0..65535 (mutes 0..1).
//
// Threads: the values are atomics, so the audio thread reads them without waiting for anyone;
// every other call comes from the UI thread (or any thread: the listener list has its own
// lock). Change notices are posted to each listener's callback object and arrive through its
// thread's event loop.
class TMixerDevice
{
public:
    using Listener = std::function<void(std::uint32_t controlId)>;

    explicit TMixerDevice(TMixerLayout layout = {});
    TMixerDevice(const TMixerDevice &) = delete;
    TMixerDevice &operator=(const TMixerDevice &) = delete;

    const TMixerCaps &caps() const { return m_caps; }
    int lineInfoByDestination(int destination, TMixerLine &line) const;
    int lineInfoBySource(int destination, int source, TMixerLine &line) const;
    int lineControlByType(std::uint32_t lineId, TMixerControlType type,
                          TMixerControl &control) const;
    // channels is 1, or the line's channel count for a control that is not uniform.
    int controlDetails(std::uint32_t controlId, int channels, std::uint32_t *values) const;
    // Posts a change notice to every listener but origin (the handle that made the change).
    int setControlDetails(std::uint32_t controlId, int channels, const std::uint32_t *values,
                          const void *origin = nullptr);

    TMixerLevels levels() const;

    // A listener hears of changes while it is registered and its callback object lives.
    void addListener(const void *key, QObject *callbackObject, Listener listener);
    void removeListener(const void *key);

private:
    struct Slot
    {
        TMixerControl control;
        std::array<std::atomic<std::uint32_t>, 2> values;
    };
    struct Registration
    {
        const void *key;
        QPointer<QObject> callbackObject;
        Listener listener;
    };

    const Slot *slot(std::uint32_t controlId) const;
    const TMixerLine *line(std::uint32_t lineId) const;
    void addControl(const TMixerLine &line, TMixerControlType type, std::uint32_t initial);

    TMixerCaps m_caps;
    std::vector<TMixerLine> m_lines;
    // Fixed at construction: the audio thread reads the values while the UI thread writes.
    std::vector<std::unique_ptr<Slot>> m_slots;
    // The slots levels() reads, in the order MIDI volume, master volume, MIDI mute, master
    // mute, treble, bass; null where the control is absent.
    std::array<const Slot *, 6> m_levelSlots{};

    std::mutex m_listenerMutex;
    std::vector<Registration> m_listeners;
};
