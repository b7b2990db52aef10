#pragma once

#include "playback/MixerSettings.h"

#include <QString>
#include <stdexcept>

class IniFile;

// The settings file lives in the program folder and carries the program's name.
QString settingsFilePath(const QString &programFolder);

class SettingsWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the main window keeps in the settings file. The member defaults are those of a first
// start; colours are Windows colour values (0x00BBGGRR).
struct Settings
{
    // [Setup]
    QString emailAddress = QStringLiteral("NoEMail"); // read only by the main window
    bool fullScanDone = false;
    bool showAllHints = true;
    bool showAlbTabs = true;
    bool showCatTabs = true;
    bool showTools = true;
    bool confirmBeforeExit = true;
    bool remindToScan = true;
    bool autoLooping = true;
    bool gmgsReset = false;
    bool gsgmReset = false;
    bool gmReset = false;
    bool gsReset = false;
    // Whether a desktop notification names each title as it starts.
    bool startNotification = false;
    bool launchOnWinStart = true;
    bool disableTempConPI = false;
    // [Format]
    int albPanelWidth = 200;
    int top = 100; // below 5 reads as 10
    int left = 100;
    int height = 400;
    int width = 585;
    int tabActiveColor = 0xC0C0C0;
    int tabActiveFontColor = 0x008000;
    // [Mixer]
    TMixerSettings mixer;

    // The "None" reset item is checked exactly when none of the four resets is.
    bool noReset() const { return !gmgsReset && !gsgmReset && !gmReset && !gsReset; }

    enum class Geometry { Write, Keep };

    static Settings read(const IniFile &ini);
    // Writes every key the main window owns, in the file's fixed order. With Geometry::Keep
    // (a maximised window) the window rectangle and the album panel width stay as they are
    // in the file. Throws SettingsWriteError when the file cannot be written.
    void write(IniFile &ini, Geometry geometry) const;

    // Written once, at the first start.
    static void markInitialized(IniFile &ini);
};

// The mail window's part of the "Setup" section; the main window never writes it.
struct MailSettings
{
    QString emailAddress; // the mail window's default is empty
    QString server;
    QString name;
    int ras = 0;
    QString logFile;
    int charSet = 0;
    int encoding = 0;
    bool notification = false;
    int security = 0; // 0 none, 1 STARTTLS, 2 TLS from the start
    QString user;     // empty: no login

    static MailSettings read(const IniFile &ini);
    void write(IniFile &ini) const; // throws SettingsWriteError
};

// The splash window reads the saved main-window rectangle with its own width default.
struct SplashPlacement
{
    int top = 100;
    int left = 100;
    int height = 400;
    int width = 500;
    static SplashPlacement read(const IniFile &ini);
};

// How the settings file looked at start-up. A damaged or unreadable file is read as defaults
// and replaced at shutdown; the old file is kept beside it.
enum class SettingsFileState { Missing, Readable, Unreadable, Damaged };
SettingsFileState inspectSettingsFile(const QString &path);
// Renames the file to the first free "<name>.damaged", "<name>.damaged.2", ...; answers the
// new name, or an empty string when it could not be moved.
QString setSettingsFileAside(const QString &path);
