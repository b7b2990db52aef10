#pragma once

#include "playback/MixerSystem.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The six controls, numbered as OnControlChange reports them.
namespace MixerControl {
constexpr int kMidiVolume = 0;
constexpr int kMasterVolume = 1;
constexpr int kMidiMute = 2;
constexpr int kMasterMute = 3;
constexpr int kTreble = 4;
constexpr int kBass = 5;
constexpr int kCount = 6;
} // namespace MixerControl

// The MIDI synthesizer's volume and mute and the speakers' volume, mute, treble and bass on
// the mixer of a MIDI output. Mixer failures raise EMMError; a mixer without a speakers line
// or without a synthesizer on it raises std::runtime_error ("Can't find ...").
//
// Like a component read from a window's design, a new mixer only stores Active and
// MidiDeviceID until loaded() runs; an active mixer then opens. A change made through another
// mixer object reaches OnControlChange through the event loop of this object's thread.
// The mixer system must outlive the component.
class TMidiMixer : public QObject
{
    Q_OBJECT

public:
    using TControlChangeEvent = std::function<void(TMidiMixer *sender, int control)>;

    explicit TMidiMixer(QObject *owner = nullptr, TMixerSystem &system = TMixerSystem::instance());
    ~TMidiMixer() override;

    void loaded();

    bool Active() const { return m_active; }
    void setActive(bool active);
    // -2 is mixer 0, -1 the default MIDI output's mixer, else a MIDI output device.
    int MidiDeviceID() const { return m_midiDeviceId; }
    void setMidiDeviceID(int id);
    TControlChangeEvent OnControlChange;

    // Last values read or set; absent controls read 0.
    std::uint32_t value(int control, int channel) const;
    // A changed value is written to the mixer at once, with both channels.
    void setValue(int control, int channel, std::uint32_t value);
    void setValues(int control, std::uint32_t left, std::uint32_t right);
    bool available(int control) const;
    std::uint32_t minimum(int control) const;
    std::uint32_t maximum(int control) const;
    const TMixerCaps &caps() const { return m_caps; }

private:
    void open();
    void close();
    void lookUp(const TMixerLine &line, int control, TMixerControlType type);
    void readControl(int control);
    void writeControl(int control);
    int channelsOf(int control) const;
    void MixerControlChange(std::uint32_t controlId);

    TMixerSystem &m_system;
    bool m_loading = true;
    bool m_destroying = false;
    bool m_active = true;
    int m_midiDeviceId = TMixerSystem::kDefaultMidiOutput;
    std::unique_ptr<TMixerHandle> m_handle;
    TMixerCaps m_caps;
    TMixerLine m_destination;
    TMixerLine m_source;
    std::array<TMixerControl, MixerControl::kCount> m_controls{};
    std::array<bool, MixerControl::kCount> m_available{};
    std::array<std::array<std::uint32_t, 2>, MixerControl::kCount> m_values{};
};
