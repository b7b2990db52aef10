#include "playback/Sequencer.h"

#include "playback/FluidSink.h"
#include "playback/ManualSink.h"
#include "playback/MidiSequence.h"
#include "playback/NullSink.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr int kSustain = 64;
constexpr int kSostenuto = 66;
constexpr int kResetAllControllers = 121;
constexpr int kFirstChannelMode = 120;

// Controllers whose meaning depends on the ones before them (parameter numbers and data
// entry): chased in file order rather than by last value.
bool isParameterController(int controller)
{
    switch (controller) {
    case 6:
    case 38:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
        return true;
    default:
        return false;
    }
}

bool mentionsBusy(const std::string &text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("busy") != std::string::npos;
}

} // namespace

// The state of the synthesizer's channels at a point of the file, gathered on the UI thread
// so that the audio thread is held off only while it is applied.
struct TSequencer::Chase
{
    std::vector<TSequenceEvent> ordered;
    std::array<std::array<std::int16_t, 128>, kChannels> controllers;
    std::array<std::int16_t, kChannels> program;
    std::array<std::int16_t, kChannels> pressure;
    std::array<std::int32_t, kChannels> bend;

    Chase(const TMidiSequence &sequence, std::int64_t untilUs)
    {
        for (auto &channel : controllers)
            channel.fill(-1);
        program.fill(-1);
        pressure.fill(-1);
        bend.fill(-1);
        for (const TSequenceEvent &event : sequence.events()) {
            if (event.timeUs >= untilUs)
                break;
            const int channel = event.status & 0x0F;
            switch (event.status & 0xF0) {
            case 0xB0:
                if (event.data1 >= kFirstChannelMode)
                    break;
                if (isParameterController(event.data1))
                    ordered.push_back(event);
                else
                    controllers[channel][event.data1] = event.data2;
                break;
            case 0xC0:
                program[channel] = event.data1;
                break;
            case 0xD0:
                pressure[channel] = event.data1;
                break;
            case 0xE0:
                bend[channel] = event.data1 | event.data2 << 7;
                break;
            case 0xF0:
                ordered.push_back(event);
                break;
            default:
                break;
            }
        }
    }
};

TSequencer::TSequencer(TSequencerSettings settings, const TMixerDevice &mixer)
    : m_settings(std::move(settings)), m_mixer(mixer, kSampleRate)
{
}

TSequencer::~TSequencer()
{
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_fluidSettings)
        delete_fluid_settings(m_fluidSettings);
}

int TSequencer::ensureEngine()
{
    if (m_synth)
        return SequencerError::kNone;
    const std::string soundFont = m_settings.effectiveSoundFont();
    std::error_code error;
    if (!std::filesystem::is_regular_file(soundFont, error))
        return SequencerError::kNoSoundFont;

    m_fluidSettings = new_fluid_settings();
    if (!m_fluidSettings)
        return SequencerError::kOutOfMemory;
    fluid_settings_setnum(m_fluidSettings, "synth.sample-rate", kSampleRate);
    // About 23 ms of output buffering: short enough for a prompt pause, long enough not to
    // underrun on a busy desktop.
    fluid_settings_setint(m_fluidSettings, "audio.period-size", 256);
    fluid_settings_setint(m_fluidSettings, "audio.periods", 4);
    m_synth = new_fluid_synth(m_fluidSettings);
    int result = SequencerError::kNone;
    if (!m_synth)
        result = SequencerError::kSynthesizer;
    else if (fluid_synth_sfload(m_synth, soundFont.c_str(), 1) == FLUID_FAILED)
        result = SequencerError::kNoSoundFont;
    if (result != SequencerError::kNone) {
        if (m_synth)
            delete_fluid_synth(m_synth);
        m_synth = nullptr;
        delete_fluid_settings(m_fluidSettings);
        m_fluidSettings = nullptr;
    }
    return result;
}

int TSequencer::startOutput()
{
    std::string error;
    const std::string &driver = m_settings.audioDriver;
    if (driver == TSequencerSettings::kManualDriver) {
        m_sink = std::make_unique<TManualSink>();
        m_sink->start(*this, error);
        return SequencerError::kNone;
    }
    if (driver != TSequencerSettings::kNullDriver) {
        std::vector<std::string> candidates;
        if (driver == TSequencerSettings::kAutomaticDriver)
            candidates = {"pulseaudio", "alsa"};
        else
            candidates = {driver};
        std::string reasons;
        for (const std::string &name : candidates) {
            auto sink = std::make_unique<TFluidSink>(m_fluidSettings, name);
            if (sink->start(*this, error)) {
                m_sink = std::move(sink);
                m_outputNotice.clear();
                return SequencerError::kNone;
            }
            if (mentionsBusy(error))
                return SequencerError::kDeviceInUse;
            reasons += (reasons.empty() ? "" : "; ") + name + ": " + error;
        }
        m_outputNotice =
            "No audio output could be opened (" + reasons + "). Playing on without sound.";
    }
    m_sink = std::make_unique<TNullSink>(kSampleRate);
    if (!m_sink->start(*this, error)) {
        m_sink.reset();
        return SequencerError::kNoOutput;
    }
    return SequencerError::kNone;
}

int TSequencer::open(const std::string &path, int &deviceId)
{
    deviceId = -1;
    if (m_deviceId >= 0)
        return SequencerError::kDeviceInUse;
    std::shared_ptr<const TMidiSequence> sequence;
    try {
        TSequenceLoadResult loaded;
        sequence = TMidiSequence::load(path, loaded);
        if (loaded == TSequenceLoadResult::FileNotFound)
            return SequencerError::kFileNotFound;
        if (!sequence)
            return SequencerError::kInvalidFile;
    } catch (const std::bad_alloc &) {
        return SequencerError::kOutOfMemory;
    }
    if (const int result = ensureEngine())
        return result;
    // A busy output is reported by play, as the sound card is needed only then; the open
    // itself succeeds.
    if (!m_sink)
        startOutput();
    {
        std::lock_guard lock(m_mutex);
        m_sequence = std::move(sequence);
        m_mode = TSequencerMode::Stopped;
        m_nextEvent = 0;
        m_originUs = 0;
        m_framesPlayed = 0;
        m_endUs = m_sequence->lengthUs();
        m_heldUs = 0;
    }
    m_deviceId = m_nextDeviceId++;
    deviceId = m_deviceId;
    return SequencerError::kNone;
}

int TSequencer::setTimeFormatMilliseconds(int deviceId)
{
    return validDevice(deviceId) ? SequencerError::kNone : SequencerError::kInvalidDeviceId;
}

int TSequencer::statusLength(int deviceId, std::int64_t &milliseconds)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::lock_guard lock(m_mutex);
    milliseconds = m_sequence->lengthUs() / 1000;
    return SequencerError::kNone;
}

int TSequencer::statusMode(int deviceId, TSequencerMode &mode)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::lock_guard lock(m_mutex);
    mode = m_mode;
    return SequencerError::kNone;
}

int TSequencer::statusPosition(int deviceId, std::int64_t &milliseconds)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::lock_guard lock(m_mutex);
    milliseconds = positionUsLocked() / 1000;
    return SequencerError::kNone;
}

int TSequencer::play(int deviceId, std::optional<std::int64_t> fromMs,
                     std::optional<std::int64_t> toMs)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::shared_ptr<const TMidiSequence> sequence;
    std::int64_t fromUs = 0;
    {
        std::lock_guard lock(m_mutex);
        sequence = m_sequence;
        fromUs = fromMs ? *fromMs * 1000 : positionUsLocked();
    }
    const std::int64_t lengthUs = sequence->lengthUs();
    // Milliseconds are truncated from microseconds: the length itself is a valid target.
    const std::int64_t lengthMs = lengthUs / 1000;
    if ((fromMs && (*fromMs < 0 || *fromMs > lengthMs)) ||
        (toMs && (*toMs < 0 || *toMs > lengthMs)))
        return SequencerError::kOutOfRange;
    const std::int64_t endUs = toMs ? (*toMs == lengthMs ? lengthUs : *toMs * 1000) : lengthUs;
    if (fromMs && *fromMs == lengthMs)
        fromUs = lengthUs;
    if (endUs < fromUs)
        return SequencerError::kOutOfRange;
    if (!m_sink) {
        if (const int result = startOutput())
            return result;
    }

    std::unique_ptr<Chase> chase;
    try {
        chase = std::make_unique<Chase>(*sequence, fromUs);
    } catch (const std::bad_alloc &) {
        return SequencerError::kOutOfMemory;
    }
    std::lock_guard lock(m_mutex);
    silenceLocked();
    applyChaseLocked(*chase);
    m_nextEvent = sequence->firstAtOrAfter(fromUs);
    m_originUs = fromUs;
    m_framesPlayed = 0;
    m_endUs = endUs;
    m_heldUs = fromUs;
    m_mode = TSequencerMode::Playing;
    return SequencerError::kNone;
}

int TSequencer::pause(int deviceId)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::lock_guard lock(m_mutex);
    if (m_mode == TSequencerMode::Playing) {
        m_heldUs = positionUsLocked();
        m_mode = TSequencerMode::Paused;
        silenceLocked();
    }
    return SequencerError::kNone;
}

int TSequencer::stop(int deviceId)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::lock_guard lock(m_mutex);
    if (m_mode == TSequencerMode::Playing)
        m_heldUs = positionUsLocked();
    m_mode = TSequencerMode::Stopped;
    silenceLocked();
    return SequencerError::kNone;
}

int TSequencer::close(int deviceId)
{
    if (!validDevice(deviceId))
        return SequencerError::kInvalidDeviceId;
    std::shared_ptr<const TMidiSequence> released;
    {
        std::lock_guard lock(m_mutex);
        silenceLocked();
        m_mode = TSequencerMode::NotReady;
        released = std::move(m_sequence);
        m_heldUs = 0;
    }
    m_deviceId = -1;
    // The sequence is freed here, outside the lock and off the audio thread.
    return SequencerError::kNone;
}

bool TSequencer::errorText(int code, std::string &text)
{
    switch (code) {
    case SequencerError::kNone:
        text = "The specified command was carried out.";
        return true;
    case SequencerError::kInvalidDeviceId:
        text = "The sequencer identifier given is not the one returned when the file was opened.";
        return true;
    case SequencerError::kOutOfMemory:
        text = "There is not enough memory to play the file.";
        return true;
    case SequencerError::kFileNotFound:
        text = "The file cannot be found. Make sure the path and file name are correct.";
        return true;
    case SequencerError::kOutOfRange:
        text = "The position given is beyond the length of the file.";
        return true;
    case SequencerError::kInvalidFile:
        text = "The file is not a valid MIDI file, or it is damaged.";
        return true;
    case SequencerError::kDeviceInUse:
        text = "The MIDI output device is already in use by another program. Wait until it is "
               "free, and then try again.";
        return true;
    case SequencerError::kNoSoundFont:
        text = "No General MIDI SoundFont could be loaded. Install one (for example the package "
               "timgm6mb-soundfont) or name one with SoundFont in the Setup section of the "
               "settings file.";
        return true;
    case SequencerError::kSynthesizer:
        text = "The software synthesizer could not be started.";
        return true;
    case SequencerError::kNoOutput:
        text = "No audio output could be opened.";
        return true;
    default:
        return false;
    }
}

std::string TSequencer::outputName() const
{
    return m_sink ? m_sink->name() : std::string();
}

std::string TSequencer::outputNotice() const
{
    return m_outputNotice;
}

long long TSequencer::outputUnderruns() const
{
    return m_sink ? m_sink->underruns() : -1;
}

TManualSink *TSequencer::manualSink() const
{
    return dynamic_cast<TManualSink *>(m_sink.get());
}

void TSequencer::inspectSynth(const std::function<void(fluid_synth_t *)> &inspect)
{
    std::lock_guard lock(m_mutex);
    if (m_synth)
        inspect(m_synth);
}

std::int64_t TSequencer::positionUsLocked() const
{
    if (m_mode != TSequencerMode::Playing)
        return m_heldUs;
    return std::min(m_originUs + m_framesPlayed * 1000000 / kSampleRate, m_endUs);
}

void TSequencer::silenceLocked()
{
    if (!m_synth)
        return;
    // Pedals first: a note released under a held pedal would keep sounding.
    for (int channel = 0; channel < kChannels; ++channel) {
        fluid_synth_cc(m_synth, channel, kSustain, 0);
        fluid_synth_cc(m_synth, channel, kSostenuto, 0);
        fluid_synth_all_notes_off(m_synth, channel);
    }
}

void TSequencer::applyChaseLocked(const Chase &chase)
{
    for (int channel = 0; channel < kChannels; ++channel)
        fluid_synth_cc(m_synth, channel, kResetAllControllers, 0);
    for (const TSequenceEvent &event : chase.ordered) {
        if (event.status == 0xF0) {
            sendSysExLocked(m_sequence->sysex(event));
        } else {
            fluid_synth_cc(m_synth, event.status & 0x0F, event.data1, event.data2);
        }
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int controller = 0; controller < 128; ++controller) {
            if (chase.controllers[channel][controller] >= 0)
                fluid_synth_cc(m_synth, channel, controller,
                               chase.controllers[channel][controller]);
        }
        if (chase.program[channel] >= 0)
            fluid_synth_program_change(m_synth, channel, chase.program[channel]);
        if (chase.bend[channel] >= 0)
            fluid_synth_pitch_bend(m_synth, channel, chase.bend[channel]);
        if (chase.pressure[channel] >= 0)
            fluid_synth_channel_pressure(m_synth, channel, chase.pressure[channel]);
    }
}

void TSequencer::sendSysExLocked(std::span<const std::uint8_t> data)
{
    fluid_synth_sysex(m_synth, reinterpret_cast<const char *>(data.data()),
                      static_cast<int>(data.size()), nullptr, nullptr, nullptr, 0);
    if (m_sysExObserver)
        m_sysExObserver(data);
}

void TSequencer::setSysExObserver(TSysExObserver observer)
{
    std::lock_guard lock(m_mutex);
    m_sysExObserver = std::move(observer);
}

void TSequencer::dispatchLocked(std::int64_t untilUs, bool inclusive)
{
    const auto events = m_sequence->events();
    while (m_nextEvent < events.size()) {
        const TSequenceEvent &event = events[m_nextEvent];
        if (event.timeUs > untilUs || (!inclusive && event.timeUs == untilUs))
            break;
        ++m_nextEvent;
        const int channel = event.status & 0x0F;
        switch (event.status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(m_synth, channel, event.data1);
            break;
        case 0x90:
            if (event.data2 == 0)
                fluid_synth_noteoff(m_synth, channel, event.data1);
            else
                fluid_synth_noteon(m_synth, channel, event.data1, event.data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, channel, event.data1, event.data2);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, channel, event.data1, event.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, channel, event.data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, channel, event.data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(m_synth, channel, event.data1 | event.data2 << 7);
            break;
        case 0xF0:
            sendSysExLocked(m_sequence->sysex(event));
            break;
        default:
            break;
        }
    }
}

void TSequencer::renderBlock(float *left, float *right, int frames)
{
    for (int done = 0; done < frames;) {
        const int count = std::min(kDispatchFrames, frames - done);
        float *out[2] = {left + done, right + done};
        // Reverb and chorus are mixed into the dry output.
        float *fx[4] = {out[0], out[1], out[0], out[1]};
        std::fill_n(out[0], count, 0.0f);
        std::fill_n(out[1], count, 0.0f);

        std::lock_guard lock(m_mutex);
        if (m_mode == TSequencerMode::Playing) {
            const std::int64_t blockEndUs =
                m_originUs + (m_framesPlayed + count) * 1000000 / kSampleRate;
            if (blockEndUs >= m_endUs) {
                dispatchLocked(m_endUs, true);
                m_heldUs = m_endUs;
                m_mode = TSequencerMode::Stopped;
                silenceLocked();
            } else {
                dispatchLocked(blockEndUs, false);
            }
            m_framesPlayed += count;
        }
        fluid_synth_process(m_synth, count, 4, fx, 2, out);
        done += count;
    }
    m_mixer.process(left, right, frames);
}
