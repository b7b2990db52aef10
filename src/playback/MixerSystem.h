#pragma once

#include "playback/MixerDevice.h"

#include <memory>
#include <vector>

// How a mixer is named when it is opened.
enum class TMixerOpenKind { Mixer, MidiOutput };

// An open mixer: the handle the mixer functions take. It hears of the changes made through
// other handles while it is open; destroying it closes it.
class TMixerHandle
{
public:
    TMixerHandle(TMixerDevice &device, QObject *callbackObject, TMixerDevice::Listener listener);
    ~TMixerHandle();
    TMixerHandle(const TMixerHandle &) = delete;
    TMixerHandle &operator=(const TMixerHandle &) = delete;

    TMixerDevice &device() const { return m_device; }
    int setControlDetails(std::uint32_t controlId, int channels, const std::uint32_t *values);

private:
    TMixerDevice &m_device;
};

// The mixers of the process and the MIDI outputs they serve. The program's own mixer is
// number 0 and serves MIDI output 0, the synthesizer, which is also the default output.
class TMixerSystem
{
public:
    static constexpr int kDefaultMidiOutput = -1;

    // One mixer of the given layout.
    explicit TMixerSystem(TMixerLayout layout = {});
    TMixerSystem(const TMixerSystem &) = delete;
    TMixerSystem &operator=(const TMixerSystem &) = delete;

    // The process's mixers; the sequencer plays through mixer 0 of this one.
    static TMixerSystem &instance();

    int mixerCount() const { return int(m_mixers.size()); }
    TMixerDevice &mixer(int index) const { return *m_mixers.at(std::size_t(index)); }

    // id is a mixer number, or a MIDI output (kDefaultMidiOutput for the default one).
    // Answers kBadDeviceId for a mixer or output that does not exist.
    int open(int id, TMixerOpenKind kind, QObject *callbackObject, TMixerDevice::Listener listener,
             std::unique_ptr<TMixerHandle> &handle) const;

private:
    std::vector<std::unique_ptr<TMixerDevice>> m_mixers;
};
