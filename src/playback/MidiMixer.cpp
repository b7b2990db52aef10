/*
 * Opens the mixer belonging to a MIDI output, finds its speakers destination line and the
 * synthesizer source line on it, and keeps six controls with their ranges and last values. open
 * fills the line info, controls and values in that order, and any failure closes the handle again.
 * Values are cached, so readers never touch the device and setters write both channels at once.
 * Device notices arrive through MixerControlChange, which rereads the matching control and reports
 * it.
 */
#include "playback/MidiMixer.h"

#include "playback/MMError.h"

#include <stdexcept>

namespace {

bool validControl(int control)
{
    return control >= 0 && control < MixerControl::kCount;
}

bool onSource(int control)
{
    // MIDI volume and mute sit on the synthesizer source line, the others on the speakers line;
    // this picks whose channel count applies.
    return control == MixerControl::kMidiVolume || control == MixerControl::kMidiMute;
}

} // namespace

TMidiMixer::TMidiMixer(QObject *owner, TMixerSystem &system) : QObject(owner), m_system(system)
{
}

TMidiMixer::~TMidiMixer()
{
    // Set first so that a notice arriving while the handle closes is ignored.
    m_destroying = true;
    close();
}

void TMidiMixer::loaded()
{
    m_loading = false;
    if (m_active) {
        // While loading, m_active only held the wish; clearing it lets setActive see a change and
        // really open.
        m_active = false;
        setActive(true);
    }
}

void TMidiMixer::setActive(bool active)
{
    if (m_loading) {
        m_active = active;
        return;
    }
    // If open throws, the mixer is left closed and inactive.
    if (active == m_active)
        return;
    if (active)
        open();
    else
        close();
}

void TMidiMixer::setMidiDeviceID(int id)
{
    if (id == m_midiDeviceId)
        return;
    // Saved because setActive(false) clears m_active; an active mixer is closed and reopened on
    // the new device, while during loading only the id is stored.
    const bool wasActive = m_active;
    if (!m_loading)
        setActive(false);
    m_midiDeviceId = id;
    if (!m_loading)
        setActive(wasActive);
}

void TMidiMixer::open()
{
    close();
    // -2 opens mixer 0 directly; any other id, -1 included, is treated as a MIDI output whose
    // mixer is opened.
    const TMixerOpenKind kind =
        m_midiDeviceId == -2 ? TMixerOpenKind::Mixer : TMixerOpenKind::MidiOutput;
    const int id = m_midiDeviceId == -2 ? 0 : m_midiDeviceId;
    if (const int result = m_system.open(
            id, kind, this, [this](std::uint32_t controlId) { MixerControlChange(controlId); },
            m_handle))
        throw EMMError(result, "mixerOpen");
    try {
        TMixerDevice &device = m_handle->device();
        m_caps = device.caps();

        // Stops at the first speakers line, so m_destination describes it; the source search below
        // uses its destination index and connection count.
        bool found = false;
        for (int d = 0; d < m_caps.destinations && !found; ++d) {
            if (const int result = device.lineInfoByDestination(d, m_destination))
                throw EMMError(result, "mixerGetLineInfo");
            found = m_destination.componentType == TMixerComponentType::Speakers;
        }
        if (!found)
            throw std::runtime_error("Can't find audio output mixer line for " +
                                     m_caps.productName);
        lookUp(m_destination, MixerControl::kMasterVolume, TMixerControlType::Volume);
        lookUp(m_destination, MixerControl::kMasterMute, TMixerControlType::Mute);
        lookUp(m_destination, MixerControl::kTreble, TMixerControlType::Treble);
        lookUp(m_destination, MixerControl::kBass, TMixerControlType::Bass);
        for (int c : {MixerControl::kMasterVolume, MixerControl::kMasterMute, MixerControl::kTreble,
                      MixerControl::kBass})
            readControl(c);

        found = false;
        for (int s = 0; s < m_destination.connections && !found; ++s) {
            if (const int result = device.lineInfoBySource(m_destination.destination, s, m_source))
                throw EMMError(result, "mixerGetLineInfo");
            found = m_source.componentType == TMixerComponentType::Synthesizer;
        }
        if (!found)
            throw std::runtime_error("Can't find MIDI output source line for " +
                                     m_caps.productName);
        lookUp(m_source, MixerControl::kMidiVolume, TMixerControlType::Volume);
        lookUp(m_source, MixerControl::kMidiMute, TMixerControlType::Mute);
        readControl(MixerControl::kMidiVolume);
        readControl(MixerControl::kMidiMute);
    } catch (...) {
        // Drops the partly opened handle so a failed open leaves the mixer closed and inactive
        // before the error is passed on.
        close();
        throw;
    }
    m_active = true;
}

void TMidiMixer::close()
{
    m_handle.reset();
    m_active = false;
}

void TMidiMixer::lookUp(const TMixerLine &line, int control, TMixerControlType type)
{
    const int result = m_handle->device().lineControlByType(line.lineId, type, m_controls[control]);
    // The line has no control of this type: it is marked absent with a default-constructed control
    // instead of failing the open.
    if (result == MixerCode::kInvalidControl) {
        m_controls[control] = TMixerControl();
        m_available[control] = false;
        return;
    }
    if (result != MixerCode::kNoError)
        throw EMMError(result, "mixerGetLineControls");
    m_available[control] = true;
}

int TMidiMixer::channelsOf(int control) const
{
    // A uniform control has one value for all channels.
    if (m_controls[control].uniform)
        return 1;
    return onSource(control) ? m_source.channels : m_destination.channels;
}

void TMidiMixer::readControl(int control)
{
    // Cleared first so absent controls read 0.
    m_values[control] = {0, 0};
    if (!m_available[control])
        return;
    std::uint32_t details[2] = {0, 0};
    const int channels = channelsOf(control);
    if (const int result =
            m_handle->device().controlDetails(m_controls[control].controlId, channels, details))
        throw EMMError(result, "mixerGetControlDetails");
    // A one-channel read fills both cached channels with the same value.
    m_values[control] = {details[0], channels == 1 ? details[0] : details[1]};
}

void TMidiMixer::writeControl(int control)
{
    // While closed, or for an absent control, the cached value still changes but nothing is
    // written.
    if (!m_handle || !m_available[control])
        return;
    const int channels = channelsOf(control);
    if (const int result = m_handle->setControlDetails(m_controls[control].controlId, channels,
                                                       m_values[control].data()))
        throw EMMError(result, "mixerSetControlDetails");
}

std::uint32_t TMidiMixer::value(int control, int channel) const
{
    if (!validControl(control) || channel < 0 || channel > 1)
        return 0;
    return m_values[control][channel];
}

void TMidiMixer::setValue(int control, int channel, std::uint32_t value)
{
    // An unchanged value causes no write; for a uniform control the other channel is set too, so
    // both cached channels stay equal.
    if (!validControl(control) || channel < 0 || channel > 1 || m_values[control][channel] == value)
        return;
    m_values[control][channel] = value;
    if (m_controls[control].uniform)
        m_values[control][1 - channel] = value;
    writeControl(control);
}

void TMidiMixer::setValues(int control, std::uint32_t left, std::uint32_t right)
{
    if (!validControl(control))
        return;
    // Unlike setValue, this writes even when the values are unchanged.
    m_values[control] = {left, right};
    writeControl(control);
}

bool TMidiMixer::available(int control) const
{
    return validControl(control) && m_available[control];
}

std::uint32_t TMidiMixer::minimum(int control) const
{
    return validControl(control) ? m_controls[control].minimum : 0;
}

std::uint32_t TMidiMixer::maximum(int control) const
{
    return validControl(control) ? m_controls[control].maximum : 0;
}

void TMidiMixer::MixerControlChange(std::uint32_t controlId)
{
    // Ignores notices after close or during destruction; only the first available control with
    // that id is reread and reported.
    if (!m_handle || m_destroying)
        return;
    for (int control = 0; control < MixerControl::kCount; ++control) {
        if (!m_available[control] || m_controls[control].controlId != controlId)
            continue;
        try {
            readControl(control);
        } catch (const EMMError &) {
            // The notice came from the event loop, where no one could answer the error: the
            // control keeps its last value and the next notice tries again.
            return;
        }
        if (OnControlChange)
            OnControlChange(this, control);
        return;
    }
}
