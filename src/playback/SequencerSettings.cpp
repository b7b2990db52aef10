/*
 * Reads, writes and checks the sequencer's setup: SoundFont path, audio driver, reverb, chorus and
 * gain. fromIni starts from the struct's defaults and replaces a value only when its key gives
 * one, and write stores the same five keys. When no SoundFont is set, effectiveSoundFont falls
 * back to a fixed path in the sf2 folder. installedSoundFonts lists candidates from two folders
 * with the system font moved to the front. canLoad proves a path by loading it into a throwaway
 * FluidSynth synthesizer.
 */
#include "playback/SequencerSettings.h"

#include "platform/IniFile.h"
#include "playback/FluidHandles.h"

#include <algorithm>
#include <filesystem>
#include <fluidsynth.h>

namespace {
// Ends in '/', so file names are joined by plain concatenation; it is also the first folder
// installedSoundFonts searches.
constexpr const char *kSoundFontFolder = "/usr/share/sounds/sf2/";
// Where Debian's packages put SoundFonts.
constexpr const char *kSoundFontFolders[] = {kSoundFontFolder, "/usr/share/soundfonts/"};

// Judges by name only and ignores case: "Piano.SF2" matches, while a name with no extension gives
// "" and fails.
bool isSoundFontName(const std::filesystem::path &path)
{
    std::string extension = path.extension().string();
    // Each char goes through unsigned char so that std::tolower never receives a negative value.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".sf2" || extension == ".sf3";
}
} // namespace

std::string TSequencerSettings::systemSoundFont()
{
    const std::string preferred = std::string(kSoundFontFolder) + "default-GM.sf2";
    // With the error_code overload, a path that cannot be checked counts as absent instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::exists(preferred, error))
        return preferred;
    // Returned without checking that it exists.
    return std::string(kSoundFontFolder) + "TimGM6mb.sf2";
}

std::string TSequencerSettings::effectiveSoundFont() const
{
    // Resolved on each call, so a font installed later is picked up without rereading the
    // settings.
    return soundFont.empty() ? systemSoundFont() : soundFont;
}

TSequencerSettings TSequencerSettings::fromIni(const IniFile &ini)
{
    TSequencerSettings settings;
    settings.soundFont = ini.readString(kSection, kSoundFontKey, QString()).trimmed().toStdString();
    // Lowercased, so "Auto", "AUTOMATIC" and "auto" all become kAutomaticDriver; any other name is
    // kept in lower case.
    settings.audioDriver =
        ini.readString(kSection, kAudioDriverKey, QString()).trimmed().toLower().toStdString();
    if (settings.audioDriver == "auto" || settings.audioDriver == "automatic")
        settings.audioDriver = kAutomaticDriver;
    settings.reverb = ini.readBool(kSection, kReverbKey, settings.reverb);
    settings.chorus = ini.readBool(kSection, kChorusKey, settings.chorus);
    bool number = false;
    // An empty or non-numeric value leaves number false and keeps 0.2; "7" is clamped to 5.0 and
    // "-1" to 0.0.
    const double gain = ini.readString(kSection, kGainKey, QString()).trimmed().toDouble(&number);
    if (number)
        settings.gain = std::clamp(gain, 0.0, kMaximumGain);
    return settings;
}

bool TSequencerSettings::write(IniFile &ini) const
{
    // The && chain stops at the first failed write and skips the later keys. Gain keeps three
    // significant digits, so 1.23456 is stored as "1.23".
    return ini.writeString(kSection, kSoundFontKey, QString::fromStdString(soundFont)) &&
           ini.writeString(kSection, kAudioDriverKey, QString::fromStdString(audioDriver)) &&
           ini.writeBool(kSection, kReverbKey, reverb) &&
           ini.writeBool(kSection, kChorusKey, chorus) &&
           ini.writeString(kSection, kGainKey, QString::number(gain, 'g', 3));
}

bool TSequencerSettings::canLoad(const std::string &path, std::string &reason)
{
    std::error_code error;
    // A directory, a missing path or an unreadable one all fail here with the same reason.
    if (!std::filesystem::is_regular_file(path, error)) {
        reason = "the file does not exist";
        return false;
    }
    // A cheap content check comes before building a synthesizer.
    if (!fluid_is_soundfont(path.c_str())) {
        reason = "it is not a SoundFont file";
        return false;
    }
    TFluidSettingsHandle settings(new_fluid_settings());
    // A synthesizer is made only when the settings were; either failure gives the same reason.
    TFluidSynthHandle synth(settings ? new_fluid_synth(settings.get()) : nullptr);
    if (!synth) {
        reason = "no synthesizer could be made";
        return false;
    }
    // The synthesizer exists only to test the load; nothing from it is returned.
    if (fluid_synth_sfload(synth.get(), path.c_str(), 0) == FLUID_FAILED) {
        reason = "the synthesizer could not read it (it may be damaged)";
        return false;
    }
    return true;
}

std::vector<std::string> TSequencerSettings::installedSoundFonts()
{
    std::vector<std::string> fonts;
    for (const char *folder : kSoundFontFolders) {
        std::error_code error;
        std::vector<std::string> here;
        // A missing folder sets error and yields an empty range, so that folder adds nothing.
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error) && isSoundFontName(entry.path()))
                here.push_back(entry.path().string());
        // Sorting happens per folder, so every font from the sf2 folder comes before those from
        // the second folder.
        std::sort(here.begin(), here.end());
        fonts.insert(fonts.end(), here.begin(), here.end());
    }
    // rotate moves the system font to the front and keeps the others in order: [a, b,
    // default-GM.sf2] becomes [default-GM.sf2, a, b]. When the system font is not in the list, the
    // sorted order stands.
    const auto system = std::find(fonts.begin(), fonts.end(), systemSoundFont());
    if (system != fonts.end())
        std::rotate(fonts.begin(), system, system + 1);
    return fonts;
}
