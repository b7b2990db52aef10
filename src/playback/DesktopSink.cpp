/*
 * Opens a FluidSynth audio driver with settings owned by the sink. open tries each candidate
 * driver in order, gives each attempt fresh settings with the sample rate and buffer layout, and
 * returns the first sink whose start succeeds. start and stop only forward to the wrapped
 * TFluidSink.
 */
#include "playback/DesktopSink.h"

#include <vector>

namespace {

// About 23 ms of output buffering: short enough for a prompt pause, long enough not to
// underrun on a busy desktop.
constexpr int kPeriodFrames = 256;
// 256 × 4 = 1024 frames in all, which at 44100 Hz is about 23 ms.
constexpr int kPeriods = 4;

} // namespace

std::unique_ptr<TAudioSink> TDesktopSink::open(const std::string &driver, double sampleRate,
                                               TRenderSource &source, std::string &error)
{
    // An empty driver name means PulseAudio is tried first and ALSA second.
    const std::vector<std::string> candidates = driver.empty()
                                                    ? std::vector<std::string>{"pulseaudio", "alsa"}
                                                    : std::vector<std::string>{driver};
    std::string reasons;
    for (const std::string &name : candidates) {
        fluid_settings_t *settings = new_fluid_settings();
        if (!settings) {
            error = "out of memory";
            return nullptr;
        }
        fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
        fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
        fluid_settings_setint(settings, "audio.periods", kPeriods);
        // The sink takes ownership of the settings. When start fails, both are destroyed here
        // before the next driver is tried.
        std::unique_ptr<TDesktopSink> sink(new TDesktopSink(settings, name));
        std::string reason;
        if (sink->start(source, reason))
            return sink;
        // The reasons build up as, for example, "pulseaudio: …; alsa: …".
        reasons += (reasons.empty() ? "" : "; ") + name + ": " + reason;
    }
    error = reasons;
    return nullptr;
}

TDesktopSink::TDesktopSink(fluid_settings_t *settings, const std::string &driver)
    : m_settings(settings), m_sink(std::make_unique<TFluidSink>(settings, driver))
{
}

bool TDesktopSink::start(TRenderSource &source, std::string &error)
{
    return m_sink->start(source, error);
}

void TDesktopSink::stop()
{
    m_sink->stop();
}
