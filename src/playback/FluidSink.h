#pragma once

#include "playback/AudioSink.h"
#include "playback/FluidHandles.h"

#include <fluidsynth.h>

// The desktop's audio through FluidSynth's callback driver. The driver named in the settings
// (audio.driver) pulls blocks on its own thread.
class TFluidSink : public TAudioSink
{
public:
    // settings are borrowed and must outlive the sink.
    TFluidSink(fluid_settings_t *settings, std::string driver);
    ~TFluidSink() override;

    bool start(TRenderSource &source, std::string &error) override;
    void stop() override;
    std::string name() const override { return m_driverName; }
    // What the driver logged as an error on its own thread: it has given up on the device.
    std::string failure() const override;

private:
    static int callback(void *data, int len, int nfx, float *fx[], int nout, float *out[]);

    fluid_settings_t *m_settings;
    std::string m_driverName;
    TFluidDriverHandle m_driver;
    TRenderSource *m_source = nullptr;
    // Guarded by the log's lock.
    std::string m_failure;
};
