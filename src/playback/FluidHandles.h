#pragma once

#include <memory>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

// FluidSynth's objects, each owned by one handle that deletes it the FluidSynth way. Callers
// need not include fluidsynth.h.
struct TFluidDelete
{
    void operator()(fluid_settings_t *settings) const;
    void operator()(fluid_synth_t *synth) const;
    void operator()(fluid_audio_driver_t *driver) const;
};

using TFluidSettingsHandle = std::unique_ptr<fluid_settings_t, TFluidDelete>;
using TFluidSynthHandle = std::unique_ptr<fluid_synth_t, TFluidDelete>;
using TFluidDriverHandle = std::unique_ptr<fluid_audio_driver_t, TFluidDelete>;
