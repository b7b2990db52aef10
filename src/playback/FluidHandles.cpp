/*
 * Each deleter overload hands its FluidSynth object to the matching FluidSynth delete function, so
 * only this file needs fluidsynth.h.
 */
#include "playback/FluidHandles.h"

#include <fluidsynth.h>

void TFluidDelete::operator()(fluid_settings_t *settings) const
{
    delete_fluid_settings(settings);
}

void TFluidDelete::operator()(fluid_synth_t *synth) const
{
    delete_fluid_synth(synth);
}

void TFluidDelete::operator()(fluid_audio_driver_t *driver) const
{
    delete_fluid_audio_driver(driver);
}
