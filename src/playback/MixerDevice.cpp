/*
 * Builds an in-memory mixer with one destination line and one source line and answers the line,
 * control and value queries over it. Each line gets volume and mute, and the destination can also
 * get treble and bass. Controls live in heap slots numbered from 1 in creation order. Each slot
 * holds two atomic channel values, written by setControlDetails and read by controlDetails and by
 * levels(), which goes through the m_levelSlots pointers fixed in the constructor. A successful
 * write posts a queued notice, under m_listenerMutex, to every registered listener whose key
 * differs from the origin.
 */
#include "playback/MixerDevice.h"

#include <QObject>

namespace {

// Full scale of every volume and tone value, and the start value of both volumes.
constexpr std::uint32_t kLevelMaximum = 65535;
// Middle of the tone range: treble and bass start here and read flat when absent.
constexpr std::uint32_t kToneFlat = 32768;

} // namespace

TMixerDevice::TMixerDevice(TMixerLayout layout)
{
    // Names longer than kProductNameLength are cut to that length; shorter ones are kept whole.
    m_caps.productName = layout.productName.substr(0, TMixerCaps::kProductNameLength);
    m_caps.destinations = 1;
    // Pointers into m_lines are kept: it never grows after this.
    m_lines.reserve(2);

    // The destination must be m_lines[0]: lineInfoByDestination indexes m_lines by destination
    // number.
    TMixerLine destination;
    destination.lineId = 0;
    destination.destination = 0;
    destination.componentType =
        layout.speakers ? TMixerComponentType::Speakers : TMixerComponentType::WaveIn;
    // One source, so lineInfoBySource accepts source 0 only.
    destination.connections = 1;
    destination.name = layout.speakers ? "Speakers" : "Recording";
    m_lines.push_back(destination);

    TMixerLine source;
    // The source id must differ from the destination's 0, as line() and every control lookup match
    // lines by id.
    source.lineId = 0x10000;
    source.destination = 0;
    source.source = 0;
    source.componentType =
        layout.synthesizer ? TMixerComponentType::Synthesizer : TMixerComponentType::WaveOut;
    source.name = layout.synthesizer ? "Synthesizer" : "Wave";
    m_lines.push_back(source);

    const TMixerLine &speakers = m_lines[0];
    const TMixerLine &synthesizer = m_lines[1];
    // Creation order fixes the control ids: with every control present, synthesizer volume is 1,
    // speakers volume 2, synthesizer mute 3, speakers mute 4, treble 5 and bass 6.
    addControl(synthesizer, TMixerControlType::Volume, kLevelMaximum);
    addControl(speakers, TMixerControlType::Volume, kLevelMaximum);
    addControl(synthesizer, TMixerControlType::Mute, 0);
    addControl(speakers, TMixerControlType::Mute, 0);
    if (layout.treble)
        addControl(speakers, TMixerControlType::Treble, kToneFlat);
    if (layout.bass)
        addControl(speakers, TMixerControlType::Bass, kToneFlat);

    // The audio path follows the speakers and the synthesizer only.
    const auto find = [&](const TMixerLine &line, TMixerControlType type) -> const Slot * {
        for (const auto &s : m_slots) {
            if (s->control.lineId == line.lineId && s->control.type == type)
                return s.get();
        }
        return nullptr;
    };
    // Without the synthesizer (or the speakers) these pointers stay null even though the wave line
    // still has its own controls, so levels() reads flat values for them.
    if (layout.synthesizer) {
        m_levelSlots[0] = find(synthesizer, TMixerControlType::Volume);
        m_levelSlots[2] = find(synthesizer, TMixerControlType::Mute);
    }
    if (layout.speakers) {
        m_levelSlots[1] = find(speakers, TMixerControlType::Volume);
        m_levelSlots[3] = find(speakers, TMixerControlType::Mute);
        // find answers null for a treble or bass that was not added.
        m_levelSlots[4] = find(speakers, TMixerControlType::Treble);
        m_levelSlots[5] = find(speakers, TMixerControlType::Bass);
    }
}

void TMixerDevice::addControl(const TMixerLine &line, TMixerControlType type, std::uint32_t initial)
{
    auto s = std::make_unique<Slot>();
    // Ids are the slot index plus one, so slot() maps id n to m_slots[n - 1] and id 0 never names
    // a control.
    s->control.controlId = std::uint32_t(m_slots.size() + 1);
    s->control.lineId = line.lineId;
    s->control.type = type;
    // Only volume keeps separate left and right values.
    s->control.uniform = type != TMixerControlType::Volume;
    s->control.minimum = 0;
    // Mute ranges over 0..1; volume, treble and bass over 0..65535.
    s->control.maximum = type == TMixerControlType::Mute ? 1 : kLevelMaximum;
    switch (type) {
    case TMixerControlType::Volume:
        s->control.name = "Volume";
        break;
    case TMixerControlType::Mute:
        s->control.name = "Mute";
        break;
    case TMixerControlType::Treble:
        s->control.name = "Treble";
        break;
    case TMixerControlType::Bass:
        s->control.name = "Bass";
        break;
    }
    // Both channel values start at initial, whether or not the control is uniform.
    for (auto &v : s->values)
        v.store(initial, std::memory_order_relaxed);
    m_slots.push_back(std::move(s));
}

const TMixerDevice::Slot *TMixerDevice::slot(std::uint32_t controlId) const
{
    if (controlId == 0 || controlId > m_slots.size())
        return nullptr;
    return m_slots[controlId - 1].get();
}

const TMixerLine *TMixerDevice::line(std::uint32_t lineId) const
{
    for (const TMixerLine &l : m_lines) {
        if (l.lineId == lineId)
            return &l;
    }
    return nullptr;
}

int TMixerDevice::lineInfoByDestination(int destination, TMixerLine &out) const
{
    // Only destination 0 exists, as m_caps.destinations is 1.
    if (destination < 0 || destination >= m_caps.destinations)
        return MixerCode::kInvalidLine;
    out = m_lines[std::size_t(destination)];
    return MixerCode::kNoError;
}

int TMixerDevice::lineInfoBySource(int destination, int source, TMixerLine &out) const
{
    if (destination < 0 || destination >= m_caps.destinations || source < 0 ||
        source >= m_lines[std::size_t(destination)].connections)
        return MixerCode::kInvalidLine;
    // Sources follow the single destination in m_lines, so source 0 is m_lines[1].
    out = m_lines[1 + std::size_t(source)];
    return MixerCode::kNoError;
}

int TMixerDevice::lineControlByType(std::uint32_t lineId, TMixerControlType type,
                                    TMixerControl &control) const
{
    // An unknown line answers kInvalidLine; a known line with no control of that type answers
    // kInvalidControl.
    if (!line(lineId))
        return MixerCode::kInvalidLine;
    for (const auto &s : m_slots) {
        if (s->control.lineId == lineId && s->control.type == type) {
            control = s->control;
            return MixerCode::kNoError;
        }
    }
    return MixerCode::kInvalidControl;
}

int TMixerDevice::controlDetails(std::uint32_t controlId, int channels, std::uint32_t *values) const
{
    const Slot *s = slot(controlId);
    if (!s)
        return MixerCode::kInvalidControl;
    // One channel is always accepted and reads channel 0 only. More channels are accepted only for
    // a non-uniform control, and their count must equal the line's channels, which is 2.
    if (channels != 1 && (s->control.uniform || channels != line(s->control.lineId)->channels))
        return MixerCode::kInvalidParameter;
    for (int c = 0; c < channels; ++c)
        values[c] = s->values[std::size_t(c)].load(std::memory_order_relaxed);
    return MixerCode::kNoError;
}

int TMixerDevice::setControlDetails(std::uint32_t controlId, int channels,
                                    const std::uint32_t *values, const void *origin)
{
    const Slot *found = slot(controlId);
    if (!found)
        return MixerCode::kInvalidControl;
    // A non-const pointer to the slot just found, needed for the stores below.
    Slot *s = m_slots[controlId - 1].get();
    if (channels != 1 && (s->control.uniform || channels != line(s->control.lineId)->channels))
        return MixerCode::kInvalidParameter;
    for (int c = 0; c < channels; ++c) {
        // Every value is checked before any store, so a rejected call changes nothing and notifies
        // no one.
        if (values[c] < s->control.minimum || values[c] > s->control.maximum)
            return MixerCode::kInvalidValue;
    }
    // One value sets every channel.
    s->values[0].store(values[0], std::memory_order_relaxed);
    // With one channel, values[channels - 1] is values[0], so both channels get the single value;
    // with two, each gets its own.
    s->values[1].store(values[channels - 1], std::memory_order_relaxed);

    std::lock_guard lock(m_listenerMutex);
    for (const Registration &r : m_listeners) {
        // Skips the handle that made the change and any listener whose callback object has been
        // destroyed.
        if (r.key == origin || !r.callbackObject)
            continue;
        // Queued, so the listener runs later on the callback object's thread, with its own copy of
        // the function, and never inside this call.
        QMetaObject::invokeMethod(
            r.callbackObject.data(), [listener = r.listener, controlId] { listener(controlId); },
            Qt::QueuedConnection);
    }
    return MixerCode::kNoError;
}

TMixerLevels TMixerDevice::levels() const
{
    TMixerLevels l;
    // An absent control (null slot) reads as the given flat value instead.
    const auto read = [this](int index, int channel, std::uint32_t flat) {
        const Slot *s = m_levelSlots[std::size_t(index)];
        return s ? s->values[std::size_t(channel)].load(std::memory_order_relaxed) : flat;
    };
    l.midiLeft = read(0, 0, kLevelMaximum);
    l.midiRight = read(0, 1, kLevelMaximum);
    l.masterLeft = read(1, 0, kLevelMaximum);
    l.masterRight = read(1, 1, kLevelMaximum);
    // A mute counts as on for any nonzero value.
    l.midiMute = read(2, 0, 0) != 0;
    l.masterMute = read(3, 0, 0) != 0;
    l.treble = read(4, 0, kToneFlat);
    l.bass = read(5, 0, kToneFlat);
    return l;
}

void TMixerDevice::addListener(const void *key, QObject *callbackObject, Listener listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listeners.push_back({key, callbackObject, std::move(listener)});
}

void TMixerDevice::removeListener(const void *key)
{
    std::lock_guard lock(m_listenerMutex);
    // Removes every registration made with this key.
    std::erase_if(m_listeners, [key](const Registration &r) { return r.key == key; });
}
