#pragma once

#include <cstdint>

class IniFile;
class TMixerDevice;

// The mixer's values as the settings file keeps them between runs, in the "Mixer" section.
struct TMixerSettings
{
    static constexpr const char *kSection = "Mixer";

    std::uint32_t midiLeft = 65535;
    std::uint32_t midiRight = 65535;
    std::uint32_t midiMute = 0;
    std::uint32_t masterLeft = 65535;
    std::uint32_t masterRight = 65535;
    std::uint32_t masterMute = 0;
    std::uint32_t treble = 32768;
    std::uint32_t bass = 32768;

    bool operator==(const TMixerSettings &) const = default;

    // Missing keys keep the defaults; values out of a control's range are brought into it.
    static TMixerSettings fromIni(const IniFile &ini);
    // Answers false when the file cannot be written.
    bool write(IniFile &ini) const;

    // The device's current values, and the values set on it (absent controls are skipped).
    static TMixerSettings fromDevice(const TMixerDevice &device);
    void applyTo(TMixerDevice &device) const;
};
