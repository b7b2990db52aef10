/*
 * Plays one MIDI file at a time through FluidSynth, following the
 * open/status/play/pause/stop/close pattern of a multimedia sequencer device. open loads the file,
 * builds the synthesizer on first use, applies any pending settings and starts or retries the
 * audio output. play works out the synthesizer's channel state at the start point into a Chase on
 * the calling thread, then installs it under m_mutex. The output's thread calls renderBlock in
 * 64-frame steps; each step dispatches the events that fall inside it and advances m_framesPlayed,
 * which is the clock that positionUsLocked reads. Every piece of state the two threads share is
 * read or written only under m_mutex.
 */
#include "playback/Sequencer.h"

#include "midi/MidiCodes.h"
#include "playback/DesktopSink.h"
#include "playback/FallbackSink.h"
#include "playback/ManualSink.h"
#include "playback/MidiSequence.h"
#include "playback/NullSink.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kChannels = 16;

// Controllers whose meaning depends on the ones before them (parameter numbers and data
// entry): chased in file order rather than by last value.
bool isParameterController(int controller)
{
    using namespace MidiController;
    switch (controller) {
    case kDataEntry:
    case kDataEntryLsb:
    case kDataIncrement:
    case kDataDecrement:
    case kNonRegisteredLsb:
    case kNonRegisteredMsb:
    case kRegisteredLsb:
    case kRegisteredMsb:
        return true;
    default:
        return false;
    }
}

// Used to tell a busy sound card from other failures by the output's error text alone.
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
    std::array<std::array<std::int16_t, MidiController::kCount>, kChannels> controllers;
    std::array<std::int16_t, kChannels> program;
    std::array<std::int16_t, kChannels> pressure;
    std::array<std::int32_t, kChannels> bend;

    // Each slot starts at -1, meaning no value was seen before untilUs, so applyChaseLocked leaves
    // it alone. The loop breaks at the first event at or after untilUs, so only events strictly
    // before the start point count.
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
            const int channel = MidiStatus::channel(event.status);
            switch (MidiStatus::kind(event.status)) {
            case MidiStatus::kControlChange:
                // Controllers numbered kFirstChannelMode and above are not chased at all.
                if (event.data1 >= MidiController::kFirstChannelMode)
                    break;
                if (isParameterController(event.data1))
                    ordered.push_back(event);
                else
                    controllers[channel][event.data1] = event.data2;
                break;
            case MidiStatus::kProgramChange:
                program[channel] = event.data1;
                break;
            case MidiStatus::kChannelPressure:
                pressure[channel] = event.data1;
                break;
            case MidiStatus::kPitchBend:
                // Pitch bend is a 14-bit value built from two 7-bit bytes, low byte first. For
                // example, data1 0 and data2 64 give 8192.
                bend[channel] = event.data1 | event.data2 << 7;
                break;
            case MidiStatus::kSysEx:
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
    // The output's thread renders through this object: it stops while the state it renders
    // from (declared after the sink) still exists.
    if (m_sink)
        m_sink->stop();
}

int TSequencer::ensureEngine()
{
    // The engine is built once and then reused; later opens return right away.
    if (m_synth)
        return SequencerError::kNone;
    const std::string soundFont = m_settings.effectiveSoundFont();
    std::error_code error;
    if (!std::filesystem::is_regular_file(soundFont, error))
        return SequencerError::kNoSoundFont;

    // Everything is built in local handles and moved into the members only after the SoundFont
    // loads. A failure on the way therefore frees what was made and leaves m_synth empty, so the
    // next open tries again.
    TFluidSettingsHandle settings(new_fluid_settings());
    if (!settings)
        return SequencerError::kOutOfMemory;
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kSampleRate);
    TFluidSynthHandle synth(new_fluid_synth(settings.get()));
    if (!synth)
        return SequencerError::kSynthesizer;
    const int fontId = fluid_synth_sfload(synth.get(), soundFont.c_str(), 1);
    if (fontId == FLUID_FAILED)
        return SequencerError::kNoSoundFont;
    m_fluidSettings = std::move(settings);
    m_synth = std::move(synth);
    m_fontId = fontId;
    m_fontInUse = soundFont;
    applyEffects();
    return SequencerError::kNone;
}

// A later call replaces an earlier pending one; nothing changes until applyPending runs at the
// next open.
void TSequencer::applySettings(TSequencerSettings settings)
{
    // Outputs under test stay what the program was started with.
    settings.openDesktop = m_settings.openDesktop;
    m_pending = std::move(settings);
}

void TSequencer::applyPending()
{
    if (!m_pending)
        return;
    TSequencerSettings next = std::move(*m_pending);
    m_pending.reset();
    const std::string font = next.effectiveSoundFont();
    // The new font is loaded before the old one is unloaded, so a failed load leaves the old font
    // playing. The other new settings still take effect.
    if (font != m_fontInUse) {
        const int fontId = fluid_synth_sfload(m_synth.get(), font.c_str(), 1);
        if (fontId == FLUID_FAILED) {
            std::fprintf(stderr, "The SoundFont %s could not be loaded; %s stays in use.\n",
                         font.c_str(), m_fontInUse.c_str());
            next.soundFont = m_settings.soundFont;
        } else {
            fluid_synth_sfunload(m_synth.get(), m_fontId, 1);
            m_fontId = fontId;
            m_fontInUse = font;
        }
    }
    const bool newOutput = next.audioDriver != m_settings.audioDriver;
    m_settings = std::move(next);
    applyEffects();
    // The old output is dropped here and only rebuilt by open's startOutput, so the new driver
    // takes effect with this title.
    if (newOutput && m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}

void TSequencer::applyEffects()
{
    fluid_synth_reverb_on(m_synth.get(), -1, m_settings.reverb ? 1 : 0);
    fluid_synth_chorus_on(m_synth.get(), -1, m_settings.chorus ? 1 : 0);
    fluid_synth_set_gain(m_synth.get(), float(m_settings.gain));
}

int TSequencer::startOutput()
{
    std::string error;
    const std::string &driver = m_settings.audioDriver;
    // The manual sink's start result is not checked; it always reports success.
    if (driver == TSequencerSettings::kManualDriver) {
        m_sink = std::make_unique<TManualSink>();
        m_sink->start(*this, error);
        return SequencerError::kNone;
    }
    if (driver != TSequencerSettings::kNullDriver) {
        TOutputOpener opener = m_settings.openDesktop;
        if (!opener) {
            // With no opener in the settings, the configured FluidSynth driver is opened at
            // kSampleRate.
            opener = [driver](TRenderSource &source, std::string &reason) {
                return TDesktopSink::open(driver, kSampleRate, source, reason);
            };
        }
        auto output = std::make_unique<TFallbackSink>(std::move(opener), kSampleRate);
        if (!output->start(*this, error)) {
            // A busy device returns before m_sink is set, so play calls startOutput again and can
            // report kDeviceInUse until the device is free.
            if (mentionsBusy(error))
                return SequencerError::kDeviceInUse;
            // Any other failure falls back to a silent, paced output that carries a notice, so
            // time still advances without sound.
            if (!output->startSilent(*this,
                                     "No audio output could be opened (" + error +
                                         "). Playing on without sound.",
                                     error))
                return SequencerError::kNoOutput;
        }
        m_sink = std::move(output);
        return SequencerError::kNone;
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
    // deviceId is -1 whenever an error is returned. A second open without close is refused.
    deviceId = -1;
    if (m_deviceId >= 0)
        return SequencerError::kDeviceInUse;
    std::shared_ptr<const TMidiSequence> sequence;
    // The file is fully loaded into a local before any member changes, so a bad file leaves the
    // device as it was.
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
    // Before the first engine, settings chosen meanwhile are simply the ones to start with.
    if (m_pending && !m_synth) {
        m_settings = std::move(*m_pending);
        m_pending.reset();
    }
    // Both the engine and the output are made here. The result of startOutput is ignored, so a
    // missing output surfaces at play instead.
    if (const int result = ensureEngine())
        return result;
    applyPending();
    // A busy output is reported by play, as the sound card is needed only then; the open
    // itself succeeds. An output that lost its device tries it again with every title.
    if (!m_sink)
        startOutput();
    else
        m_sink->retry();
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
    // Ids only grow, so an id from a closed file is rejected afterwards. For example, opening
    // three times gives ids 1, 2 and 3, and only 3 is valid now.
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
    // The length is truncated to whole milliseconds, for example 61,999,999 µs reads as 61999 ms.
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
        // Without fromMs, play continues from the current position, such as the one pause or stop
        // left in m_heldUs.
        fromUs = fromMs ? *fromMs * 1000 : positionUsLocked();
    }
    const std::int64_t lengthUs = sequence->lengthUs();
    // Milliseconds are truncated from microseconds: the length itself is a valid target.
    const std::int64_t lengthMs = lengthUs / 1000;
    if ((fromMs && (*fromMs < 0 || *fromMs > lengthMs)) ||
        (toMs && (*toMs < 0 || *toMs > lengthMs)))
        return SequencerError::kOutOfRange;
    // A target equal to the truncated length means the true end. With a length of 61,999,999 µs,
    // toMs 61999 maps to 61,999,999 rather than 61,999,000, so the last 999 µs still play.
    const std::int64_t endUs = toMs ? (*toMs == lengthMs ? lengthUs : *toMs * 1000) : lengthUs;
    if (fromMs && *fromMs == lengthMs)
        fromUs = lengthUs;
    // A range of zero length is accepted: the first rendered block reaches m_endUs and stops at
    // once.
    if (endUs < fromUs)
        return SequencerError::kOutOfRange;
    // This is where a busy output, left unset by open, is tried again and reported.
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
    // Old notes are silenced before the chased state is installed, so nothing from the previous
    // position keeps sounding.
    silenceLocked();
    applyChaseLocked(*chase);
    // The chase took only events before fromUs, so events exactly at fromUs are left for normal
    // dispatch.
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
    // Pausing anything other than a playing device does nothing and still reports success.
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
    // When the device is already paused, m_heldUs keeps the pause position, so a later play
    // without fromMs resumes from there.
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
    // The sequence is moved into this local and freed when the function returns, after the lock is
    // released. The audio thread therefore never waits on the deallocation.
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
    // Unknown codes return false and leave text unchanged.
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
    return m_sink ? m_sink->notice() : std::string();
}

long long TSequencer::outputUnderruns() const
{
    // Before the first output exists, -1 is returned.
    return m_sink ? m_sink->underruns() : -1;
}

TManualSink *TSequencer::manualSink() const
{
    // Returns nullptr when there is no sink yet or when the sink is of another kind.
    return dynamic_cast<TManualSink *>(m_sink.get());
}

void TSequencer::inspectSynth(const std::function<void(fluid_synth_t *)> &inspect)
{
    std::lock_guard lock(m_mutex);
    if (m_synth)
        inspect(m_synth.get());
}

std::int64_t TSequencer::positionUsLocked() const
{
    if (m_mode != TSequencerMode::Playing)
        return m_heldUs;
    // The position comes from frames rendered, not wall time. For example, m_originUs 2,000,000
    // plus 44,100 frames gives 3,000,000 µs, capped at m_endUs.
    return std::min(m_originUs + m_framesPlayed * 1000000 / kSampleRate, m_endUs);
}

void TSequencer::silenceLocked()
{
    // There is no synthesizer before the first successful open.
    if (!m_synth)
        return;
    // Pedals first: a note released under a held pedal would keep sounding.
    for (int channel = 0; channel < kChannels; ++channel) {
        fluid_synth_cc(m_synth.get(), channel, MidiController::kSustain, 0);
        fluid_synth_cc(m_synth.get(), channel, MidiController::kSostenuto, 0);
        fluid_synth_all_notes_off(m_synth.get(), channel);
    }
}

void TSequencer::applyChaseLocked(const Chase &chase)
{
    // Every channel is reset first so that controllers left by the previous position do not stay
    // set.
    for (int channel = 0; channel < kChannels; ++channel)
        fluid_synth_cc(m_synth.get(), channel, MidiController::kResetAllControllers, 0);
    for (const TSequenceEvent &event : chase.ordered) {
        if (event.status == MidiStatus::kSysEx) {
            sendSysExLocked(m_sequence->sysex(event));
        } else {
            fluid_synth_cc(m_synth.get(), MidiStatus::channel(event.status), event.data1,
                           event.data2);
        }
    }
    // The last plain values go in after the ordered list, so they take effect over anything a
    // SysEx in that list changed.
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int controller = 0; controller < MidiController::kCount; ++controller) {
            if (chase.controllers[channel][controller] >= 0)
                fluid_synth_cc(m_synth.get(), channel, controller,
                               chase.controllers[channel][controller]);
        }
        if (chase.program[channel] >= 0)
            fluid_synth_program_change(m_synth.get(), channel, chase.program[channel]);
        if (chase.bend[channel] >= 0)
            fluid_synth_pitch_bend(m_synth.get(), channel, chase.bend[channel]);
        if (chase.pressure[channel] >= 0)
            fluid_synth_channel_pressure(m_synth.get(), channel, chase.pressure[channel]);
    }
}

void TSequencer::sendSysExLocked(std::span<const std::uint8_t> data)
{
    fluid_synth_sysex(m_synth.get(), reinterpret_cast<const char *>(data.data()),
                      static_cast<int>(data.size()), nullptr, nullptr, nullptr, 0);
    // The observer runs on whichever thread holds the lock: the audio thread while dispatching, or
    // play's thread while a chase is applied.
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
        // With inclusive false, an event exactly at untilUs waits for the next block. That block's
        // dispatch covers it, so no event is sent twice.
        if (event.timeUs > untilUs || (!inclusive && event.timeUs == untilUs))
            break;
        ++m_nextEvent;
        const int channel = MidiStatus::channel(event.status);
        switch (MidiStatus::kind(event.status)) {
        case MidiStatus::kNoteOff:
            fluid_synth_noteoff(m_synth.get(), channel, event.data1);
            break;
        case MidiStatus::kNoteOn:
            // A note-on with velocity 0 counts as a note-off.
            if (event.data2 == 0)
                fluid_synth_noteoff(m_synth.get(), channel, event.data1);
            else
                fluid_synth_noteon(m_synth.get(), channel, event.data1, event.data2);
            break;
        case MidiStatus::kKeyPressure:
            fluid_synth_key_pressure(m_synth.get(), channel, event.data1, event.data2);
            break;
        case MidiStatus::kControlChange:
            fluid_synth_cc(m_synth.get(), channel, event.data1, event.data2);
            break;
        case MidiStatus::kProgramChange:
            fluid_synth_program_change(m_synth.get(), channel, event.data1);
            break;
        case MidiStatus::kChannelPressure:
            fluid_synth_channel_pressure(m_synth.get(), channel, event.data1);
            break;
        case MidiStatus::kPitchBend:
            fluid_synth_pitch_bend(m_synth.get(), channel, event.data1 | event.data2 << 7);
            break;
        case MidiStatus::kSysEx:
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
        // Each step is at most kDispatchFrames long, and the lock is taken once per step, so UI
        // commands wait for no more than one block.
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
            // A block that reaches the end flushes every event up to m_endUs, including events
            // exactly at it, and then stops. The position reads exactly m_endUs afterwards.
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
        // Rendering goes on when not playing, so released notes and effect tails fade out rather
        // than cutting off.
        fluid_synth_process(m_synth.get(), count, 4, fx, 2, out);
        done += count;
    }
    // The mixer stage runs once over the whole buffer, outside the lock.
    m_mixer.process(left, right, frames);
}
