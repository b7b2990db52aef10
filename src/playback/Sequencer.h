#pragma once

#include "playback/AudioSink.h"
#include "playback/FluidHandles.h"
#include "playback/MixerStage.h"
#include "playback/MixerSystem.h"
#include "playback/SequencerSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class TMidiSequence;
class TManualSink;

// What the device is doing, numbered as the multimedia sequencer's modes.
enum class TSequencerMode : int {
    NotReady = 524,
    Stopped = 525,
    Playing = 526,
    Recording = 527,
    Seeking = 528,
    Paused = 529,
    Open = 530,
};

// Result codes of the device; 0 is success. Every code has a text (TSequencer::errorText).
namespace SequencerError {
constexpr int kNone = 0;
constexpr int kInvalidDeviceId = 257;
constexpr int kOutOfMemory = 258;
constexpr int kFileNotFound = 275;
constexpr int kOutOfRange = 282;
constexpr int kInvalidFile = 296;
constexpr int kDeviceInUse = 334;
constexpr int kNoSoundFont = 340;
constexpr int kSynthesizer = 341;
constexpr int kNoOutput = 342;
} // namespace SequencerError

// A MIDI sequencer device with the semantics of the multimedia command interface: open a file
// and get a device id, ask for its length, mode and position in milliseconds, play from/to,
// pause, stop, close. Files are played through FluidSynth; the audio stream is the clock.
//
// One file is open at a time. The synthesizer and the audio output are made at the first open
// and kept until the device is destroyed, so that a title starts without reopening the sound
// card; synthesizer state (such as a reset sent by a previous file) carries over between files.
// An output that is busy does not fail the open: play tries it again and answers kDeviceInUse.
// An output that stops taking audio while in use is replaced by the paced null sink at the same
// position, so that time and automatic advance go on.
//
// Threads: every public call comes from one thread (the UI thread). The output's thread
// renders; both meet only under m_mutex, which each side holds for one short step (a command,
// or the dispatch and rendering of one 64-frame block).
class TSequencer : private TRenderSource
{
public:
    static constexpr int kSampleRate = 44100;
    // Events are sent at the start of the block they fall in: at most 1.5 ms early.
    static constexpr int kDispatchFrames = 64;

    // Every block passes through the mixer's stage on its way to whichever sink plays it.
    explicit TSequencer(TSequencerSettings settings,
                        const TMixerDevice &mixer = TMixerSystem::instance().mixer(0));
    ~TSequencer() override;
    TSequencer(const TSequencer &) = delete;
    TSequencer &operator=(const TSequencer &) = delete;

    int open(const std::string &path, int &deviceId);
    // Times are always milliseconds here; the call validates the device as the command would.
    int setTimeFormatMilliseconds(int deviceId);
    int statusLength(int deviceId, std::int64_t &milliseconds);
    int statusMode(int deviceId, TSequencerMode &mode);
    int statusPosition(int deviceId, std::int64_t &milliseconds);
    // Plays from fromMs (else from the current position) to toMs (else to the end).
    int play(int deviceId, std::optional<std::int64_t> fromMs = std::nullopt,
             std::optional<std::int64_t> toMs = std::nullopt);
    int pause(int deviceId);
    int stop(int deviceId);
    int close(int deviceId);

    // The text of a result code; false for a code that has none.
    static bool errorText(int code, std::string &text);

    // Settings chosen while the program runs take effect when the next file opens: the
    // SoundFont, the output, reverb, chorus and gain. A SoundFont that does not load there
    // leaves the one in use playing.
    void applySettings(TSequencerSettings settings);
    // The SoundFont file the synthesizer plays with; empty before the first open.
    std::string soundFontInUse() const { return m_fontInUse; }

    // The output that renders: a FluidSynth driver name, "null" or "manual"; empty before the
    // first open.
    std::string outputName() const;
    // Set while the paced null sink plays silently in place of the desktop's audio (it could
    // not open, or it was lost while playing); says why. The desktop's audio is tried again
    // with every title and every few seconds.
    std::string outputNotice() const;
    // Underruns the output has counted, -1 when it cannot tell.
    long long outputUnderruns() const;
    // The manual sink when the settings asked for it (tests), else nullptr. Valid after the
    // first successful open.
    TManualSink *manualSink() const;
    // Called with every SysEx message sent to the synthesizer (without F0 and F7), on the
    // audio thread while the device is locked: it must be quick and must not call the device.
    using TSysExObserver = std::function<void(std::span<const std::uint8_t>)>;
    void setSysExObserver(TSysExObserver observer);
    // Runs inspect with the synthesizer while the audio thread is held off (tests, the mixer).
    void inspectSynth(const std::function<void(fluid_synth_t *)> &inspect);

private:
    struct Chase;

    int ensureEngine();
    void applyPending();
    void applyEffects();
    int startOutput();
    bool validDevice(int deviceId) const { return m_deviceId >= 0 && deviceId == m_deviceId; }
    std::int64_t positionUsLocked() const;
    void silenceLocked();
    void applyChaseLocked(const Chase &chase);
    void renderBlock(float *left, float *right, int frames) override;
    void dispatchLocked(std::int64_t untilUs, bool inclusive);
    void sendSysExLocked(std::span<const std::uint8_t> data);

    TSequencerSettings m_settings;
    std::optional<TSequencerSettings> m_pending;
    int m_fontId = -1;
    std::string m_fontInUse;
    // Destroyed in reverse: the output before the synthesizer before its settings.
    TFluidSettingsHandle m_fluidSettings;
    TFluidSynthHandle m_synth;
    std::unique_ptr<TAudioSink> m_sink;
    // The audio thread's own: the mixer's gains and filters.
    TMixerStage m_mixer;
    int m_nextDeviceId = 1;
    int m_deviceId = -1;

    // Shared with the audio thread.
    mutable std::mutex m_mutex;
    std::shared_ptr<const TMidiSequence> m_sequence;
    TSysExObserver m_sysExObserver;
    TSequencerMode m_mode = TSequencerMode::NotReady;
    std::size_t m_nextEvent = 0;
    // Play started at m_originUs of the file; m_framesPlayed frames have been rendered since.
    std::int64_t m_originUs = 0;
    std::int64_t m_framesPlayed = 0;
    std::int64_t m_endUs = 0;
    // Position while not playing.
    std::int64_t m_heldUs = 0;
};
