#include "playback/SequencerSettings.h"

#include "platform/IniFile.h"

#include <filesystem>

namespace {
constexpr const char *kSoundFontFolder = "/usr/share/sounds/sf2/";
}

std::string TSequencerSettings::systemSoundFont()
{
    const std::string preferred = std::string(kSoundFontFolder) + "default-GM.sf2";
    std::error_code error;
    if (std::filesystem::exists(preferred, error))
        return preferred;
    return std::string(kSoundFontFolder) + "TimGM6mb.sf2";
}

std::string TSequencerSettings::effectiveSoundFont() const
{
    return soundFont.empty() ? systemSoundFont() : soundFont;
}

TSequencerSettings TSequencerSettings::fromIni(const IniFile &ini)
{
    TSequencerSettings settings;
    settings.soundFont = ini.readString(kSection, kSoundFontKey, QString()).trimmed().toStdString();
    settings.audioDriver =
        ini.readString(kSection, kAudioDriverKey, QString()).trimmed().toLower().toStdString();
    if (settings.audioDriver == "auto" || settings.audioDriver == "automatic")
        settings.audioDriver = kAutomaticDriver;
    return settings;
}
