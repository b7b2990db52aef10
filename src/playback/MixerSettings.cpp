/*
 * Moves the eight mixer values between a TMixerSettings, the settings file's Mixer section and a
 * TMixerDevice, all driven by one table giving each value's key, field, line, control type and
 * channel. fromIni and write go through the IniFile. fromDevice and applyTo look up each control
 * on the device's first destination or first source and then read or set its values.
 */
#include "playback/MixerSettings.h"

#include "platform/IniFile.h"
#include "playback/MixerDevice.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

enum class Line { Source, Destination };

struct Key
{
    const char *name;
    std::uint32_t TMixerSettings::*field;
    Line line;
    TMixerControlType type;
    int channel;
};

// Each right-channel key must come right after its left one, because applyTo sends the pair from
// the left key's row.
const std::array<Key, 8> kKeys = {{
    {"MidiLeft", &TMixerSettings::midiLeft, Line::Source, TMixerControlType::Volume, 0},
    {"MidiRight", &TMixerSettings::midiRight, Line::Source, TMixerControlType::Volume, 1},
    {"MidiMute", &TMixerSettings::midiMute, Line::Source, TMixerControlType::Mute, 0},
    {"MasterLeft", &TMixerSettings::masterLeft, Line::Destination, TMixerControlType::Volume, 0},
    {"MasterRight", &TMixerSettings::masterRight, Line::Destination, TMixerControlType::Volume, 1},
    {"MasterMute", &TMixerSettings::masterMute, Line::Destination, TMixerControlType::Mute, 0},
    {"Treble", &TMixerSettings::treble, Line::Destination, TMixerControlType::Treble, 0},
    {"Bass", &TMixerSettings::bass, Line::Destination, TMixerControlType::Bass, 0},
}};

// Mirrors the ranges the device gives its controls: 1 for a mute, 65535 for the rest.
std::uint32_t maximumOf(TMixerControlType type)
{
    return type == TMixerControlType::Mute ? 1 : 65535;
}

// The control of a key on the device's first destination or its first source.
bool findControl(const TMixerDevice &device, Line line, TMixerControlType type,
                 TMixerControl &control)
{
    TMixerLine info;
    const int result = line == Line::Destination ? device.lineInfoByDestination(0, info)
                                                 : device.lineInfoBySource(0, 0, info);
    return result == MixerCode::kNoError &&
           device.lineControlByType(info.lineId, type, control) == MixerCode::kNoError;
}

} // namespace

TMixerSettings TMixerSettings::fromIni(const IniFile &ini)
{
    TMixerSettings s;
    for (const Key &key : kKeys) {
        // The default is the field's current value, so a missing key keeps it.
        const int value = ini.readInteger(kSection, key.name, int(s.*key.field));
        // Out-of-range values are clamped; for example, -5 becomes 0 and 70000 a volume of 65535,
        // while a mute of 3 becomes 1.
        s.*key.field = std::uint32_t(std::clamp(value, 0, int(maximumOf(key.type))));
    }
    return s;
}

bool TMixerSettings::write(IniFile &ini) const
{
    // Stops at the first failed write, leaving the keys before it already written.
    for (const Key &key : kKeys) {
        if (!ini.writeInteger(kSection, key.name, int(this->*key.field)))
            return false;
    }
    return true;
}

TMixerSettings TMixerSettings::fromDevice(const TMixerDevice &device)
{
    TMixerSettings s;
    for (const Key &key : kKeys) {
        TMixerControl control;
        std::uint32_t values[2] = {0, 0};
        // A control the device lacks leaves the field at its default.
        if (!findControl(device, key.line, key.type, control))
            continue;
        const int channels = control.uniform ? 1 : 2;
        if (device.controlDetails(control.controlId, channels, values) == MixerCode::kNoError)
            s.*key.field = values[std::min(key.channel, channels - 1)];
    }
    return s;
}

void TMixerSettings::applyTo(TMixerDevice &device) const
{
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const Key &key = kKeys[i];
        TMixerControl control;
        if (!findControl(device, key.line, key.type, control))
            continue;
        // The right channel's key follows its left one.
        if (key.channel == 1)
            continue;
        if (control.uniform) {
            const std::uint32_t value = this->*key.field;
            device.setControlDetails(control.controlId, 1, &value);
        } else {
            // The next row is the matching right key. The results of these calls are not checked.
            const std::uint32_t values[2] = {this->*key.field, this->*kKeys[i + 1].field};
            device.setControlDetails(control.controlId, 2, values);
        }
    }
}
