#pragma once

#include "playback/FluidSink.h"

#include <memory>

// The desktop's audio with FluidSynth settings of its own: an output can be opened on one
// thread and given up on from another without touching anything its opener owns.
class TDesktopSink : public TAudioSink
{
public:
    // Opens and starts the driver named (a FluidSynth driver name), or PulseAudio and then ALSA
    // when it is empty. Answers nullptr with the reasons of every driver tried.
    static std::unique_ptr<TAudioSink> open(const std::string &driver, double sampleRate,
                                            TRenderSource &source, std::string &error);

    bool start(TRenderSource &source, std::string &error) override;
    void stop() override;
    std::string name() const override { return m_sink->name(); }
    std::string failure() const override { return m_sink->failure(); }

private:
    struct SettingsDeleter
    {
        void operator()(fluid_settings_t *settings) const { delete_fluid_settings(settings); }
    };

    TDesktopSink(fluid_settings_t *settings, const std::string &driver);

    // Declared first: the driver is closed before its settings go.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> m_settings;
    std::unique_ptr<TFluidSink> m_sink;
};
