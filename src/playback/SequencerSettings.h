#pragma once

#include "playback/FallbackSink.h"

#include <string>
#include <vector>

class IniFile;

// Where the sequencer finds its instruments and sends its audio.
struct TSequencerSettings
{
    static constexpr const char *kSection = "Setup";
    static constexpr const char *kSoundFontKey = "SoundFont";
    static constexpr const char *kAudioDriverKey = "AudioDriver";
    static constexpr const char *kReverbKey = "Reverb";
    static constexpr const char *kChorusKey = "Chorus";
    static constexpr const char *kGainKey = "Gain";
    static constexpr double kDefaultGain = 0.2;
    static constexpr double kMaximumGain = 5.0;
    // Audio driver names with a meaning of their own; any other name is a FluidSynth driver
    // ("pulseaudio", "alsa", ...).
    static constexpr const char *kAutomaticDriver = "";
    static constexpr const char *kNullDriver = "null";
    static constexpr const char *kManualDriver = "manual";

    // Path of a SoundFont 2 file; empty means the system's General MIDI SoundFont.
    std::string soundFont;
    std::string audioDriver = kAutomaticDriver;
    bool reverb = true;
    bool chorus = true;
    // The synthesizer's output gain, 0 to kMaximumGain.
    double gain = kDefaultGain;
    // Opens the desktop's output in place of FluidSynth's drivers when set (outputs under test).
    TOutputOpener openDesktop;

    // The system's General MIDI SoundFont: default-GM.sf2 when present, else TimGM6mb.sf2.
    static std::string systemSoundFont();
    // soundFont, or the system's when empty.
    std::string effectiveSoundFont() const;
    // Reads the keys of the "Setup" section; missing keys keep the defaults.
    static TSequencerSettings fromIni(const IniFile &ini);
    // Writes them back; false when the file cannot be written.
    bool write(IniFile &ini) const;

    // Whether `path` holds a SoundFont the synthesizer loads; says why not in `reason`.
    static bool canLoad(const std::string &path, std::string &reason);
    // The General MIDI SoundFonts installed on the system, the default first.
    static std::vector<std::string> installedSoundFonts();
};
