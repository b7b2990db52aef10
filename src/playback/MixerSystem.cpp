/*
 * Opens mixers as TMixerHandle objects. A handle registers itself with its device as a listener
 * key when built and removes itself when destroyed. It also passes itself as origin on writes, so
 * it hears only of other handles' changes.
 */
#include "playback/MixerSystem.h"

TMixerHandle::TMixerHandle(TMixerDevice &device, QObject *callbackObject,
                           TMixerDevice::Listener listener)
    : m_device(device)
{
    m_device.addListener(this, callbackObject, std::move(listener));
}

TMixerHandle::~TMixerHandle()
{
    m_device.removeListener(this);
}

int TMixerHandle::setControlDetails(std::uint32_t controlId, int channels,
                                    const std::uint32_t *values)
{
    return m_device.setControlDetails(controlId, channels, values, this);
}

TMixerSystem::TMixerSystem(TMixerLayout layout)
{
    m_mixers.push_back(std::make_unique<TMixerDevice>(std::move(layout)));
}

TMixerSystem &TMixerSystem::instance()
{
    // Built with the default layout on first use.
    static TMixerSystem system;
    return system;
}

int TMixerSystem::open(int id, TMixerOpenKind kind, QObject *callbackObject,
                       TMixerDevice::Listener listener, std::unique_ptr<TMixerHandle> &handle) const
{
    // A failed open leaves handle empty.
    handle.reset();
    int mixer = -1;
    // A mixer id is taken as it is; a MIDI output maps to mixer 0 only for the default output or
    // output 0, and any other output stays -1 and fails.
    if (kind == TMixerOpenKind::Mixer)
        mixer = id;
    else if (id == kDefaultMidiOutput || id == 0)
        mixer = 0;
    if (mixer < 0 || mixer >= mixerCount())
        return MixerCode::kBadDeviceId;
    handle = std::make_unique<TMixerHandle>(*m_mixers[std::size_t(mixer)], callbackObject,
                                            std::move(listener));
    return MixerCode::kNoError;
}
