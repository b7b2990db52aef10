/*
 * Maps the program's settings to and from an INI file through IniFile. Settings covers the Setup
 * and Format sections plus the mixer; MailSettings and SplashPlacement read their own keys from
 * the same sections. Every write goes through put, which throws SettingsWriteError at the first
 * failed key. inspectSettingsFile and setSettingsFileAside let a caller check the file before use
 * and move a damaged one aside under a free name.
 */
#include "Settings.h"

#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kInitialization = QStringLiteral("Initialization");
const QString kSetup = QStringLiteral("Setup");
const QString kFormat = QStringLiteral("Format");

// Top or Left below 5 becomes 10: −20 gives 10, 4 gives 10, 5 stays 5.
int clampEdge(int v)
{
    return v < 5 ? 10 : v;
}

// The three put overloads stop at the first failed write; keys after it are not attempted.
void put(IniFile &ini, const QString &section, const QString &key, bool value)
{
    if (!ini.writeBool(section, key, value))
        throw SettingsWriteError("Cannot write the settings file " + ini.path().toStdString());
}

void put(IniFile &ini, const QString &section, const QString &key, int value)
{
    if (!ini.writeInteger(section, key, value))
        throw SettingsWriteError("Cannot write the settings file " + ini.path().toStdString());
}

void put(IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    if (!ini.writeString(section, key, value))
        throw SettingsWriteError("Cannot write the settings file " + ini.path().toStdString());
}

} // namespace

QString settingsFilePath(const QString &programFolder)
{
    // The folder is joined as given, so it must already end with a separator.
    return programFolder + QStringLiteral("Tunevarium.ini");
}

Settings Settings::read(const IniFile &ini)
{
    // A default-constructed Settings supplies each key's fallback, so a missing key keeps its
    // default value.
    const Settings d;
    Settings s;
    s.emailAddress = ini.readString(kSetup, "EMail Address", d.emailAddress);
    s.fullScanDone = ini.readBool(kSetup, "FullScanDone", d.fullScanDone);
    s.showAllHints = ini.readBool(kSetup, "ShowAllHints", d.showAllHints);
    s.showAlbTabs = ini.readBool(kSetup, "ShowAlbTabs", d.showAlbTabs);
    s.showCatTabs = ini.readBool(kSetup, "ShowCatTabs", d.showCatTabs);
    s.showTools = ini.readBool(kSetup, "ShowTools", d.showTools);
    s.confirmBeforeExit = ini.readBool(kSetup, "ConfirmBeforeExit", d.confirmBeforeExit);
    s.remindToScan = ini.readBool(kSetup, "RemindToScan", d.remindToScan);
    s.autoLooping = ini.readBool(kSetup, "AutoLooping", d.autoLooping);
    s.startNotification = ini.readBool(kSetup, "StartNotification", d.startNotification);
    s.gmgsReset = ini.readBool(kSetup, "GMGSReset", d.gmgsReset);
    s.gsgmReset = ini.readBool(kSetup, "GSGMReset", d.gsgmReset);
    s.gmReset = ini.readBool(kSetup, "GMReset", d.gmReset);
    s.gsReset = ini.readBool(kSetup, "GSReset", d.gsReset);
    s.launchOnWinStart = ini.readBool(kSetup, "LaunchOnWinStart", d.launchOnWinStart);
    s.disableTempConPI = ini.readBool(kSetup, "DisableTempConPI", d.disableTempConPI);

    s.albPanelWidth = ini.readInteger(kFormat, "AlbPanelWidth", d.albPanelWidth);
    // Only Top and Left are clamped; the panel width and window size are taken as stored.
    s.top = clampEdge(ini.readInteger(kFormat, "Top", d.top));
    s.left = clampEdge(ini.readInteger(kFormat, "Left", d.left));
    s.height = ini.readInteger(kFormat, "Height", d.height);
    s.width = ini.readInteger(kFormat, "Width", d.width);
    s.tabActiveColor = ini.readInteger(kFormat, "TabActiveColor", d.tabActiveColor);
    s.tabActiveFontColor = ini.readInteger(kFormat, "TabActiveFontColor", d.tabActiveFontColor);
    s.mixer = TMixerSettings::fromIni(ini);
    return s;
}

void Settings::write(IniFile &ini, Geometry geometry) const
{
    // The e-mail address is read above but written only by MailSettings::write, which owns that
    // key.
    put(ini, kSetup, "ShowTools", showTools);
    put(ini, kSetup, "FullScanDone", fullScanDone);
    put(ini, kSetup, "ShowAllHints", showAllHints);
    put(ini, kSetup, "ShowAlbTabs", showAlbTabs);
    put(ini, kSetup, "ShowCatTabs", showCatTabs);
    put(ini, kSetup, "ConfirmBeforeExit", confirmBeforeExit);
    put(ini, kSetup, "RemindToScan", remindToScan);
    put(ini, kSetup, "AutoLooping", autoLooping);
    put(ini, kSetup, "GMGSReset", gmgsReset);
    put(ini, kSetup, "GSGMReset", gsgmReset);
    put(ini, kSetup, "GMReset", gmReset);
    put(ini, kSetup, "GSReset", gsReset);
    put(ini, kSetup, "StartNotification", startNotification);
    put(ini, kSetup, "LaunchOnWinStart", launchOnWinStart);
    put(ini, kSetup, "DisableTempConPI", disableTempConPI);
    // With any other Geometry value, the panel width and window placement stored in the file are
    // left untouched.
    if (geometry == Geometry::Write) {
        put(ini, kFormat, "AlbPanelWidth", albPanelWidth);
        put(ini, kFormat, "Top", top);
        put(ini, kFormat, "Left", left);
        put(ini, kFormat, "Height", height);
        put(ini, kFormat, "Width", width);
    }
    put(ini, kFormat, "TabActiveColor", tabActiveColor);
    put(ini, kFormat, "TabActiveFontColor", tabActiveFontColor);
    // The mixer reports a failure through its return value, which becomes the same exception.
    if (!mixer.write(ini))
        throw SettingsWriteError("Cannot write the settings file " + ini.path().toStdString());
}

void Settings::markInitialized(IniFile &ini)
{
    // Written only once: an existing key keeps whatever value it has.
    if (!ini.hasKey(kInitialization, kInitialization))
        put(ini, kInitialization, kInitialization, true);
}

MailSettings MailSettings::read(const IniFile &ini)
{
    MailSettings m;
    // Missing keys read as an empty string, 0 or false.
    m.emailAddress = ini.readString(kSetup, "EMail Address", QString());
    m.server = ini.readString(kSetup, "Server", QString());
    m.name = ini.readString(kSetup, "Name", QString());
    m.ras = ini.readInteger(kSetup, "RAS", 0);
    m.logFile = ini.readString(kSetup, "Log File", QString());
    m.charSet = ini.readInteger(kSetup, "CharSet", 0);
    m.encoding = ini.readInteger(kSetup, "Encoding", 0);
    m.notification = ini.readBool(kSetup, "Notification", false);
    m.security = ini.readInteger(kSetup, "Security", 0);
    m.user = ini.readString(kSetup, "User", QString());
    return m;
}

void MailSettings::write(IniFile &ini) const
{
    put(ini, kSetup, "EMail Address", emailAddress);
    put(ini, kSetup, "Server", server);
    put(ini, kSetup, "Name", name);
    put(ini, kSetup, "RAS", ras);
    put(ini, kSetup, "Log File", logFile);
    put(ini, kSetup, "CharSet", charSet);
    put(ini, kSetup, "Encoding", encoding);
    put(ini, kSetup, "Notification", notification);
    put(ini, kSetup, "Security", security);
    put(ini, kSetup, "User", user);
}

SplashPlacement SplashPlacement::read(const IniFile &ini)
{
    SplashPlacement p;
    // Reads the same Format keys as the main window's placement, without clampEdge; the struct's
    // initial values are the defaults.
    p.top = ini.readInteger(kFormat, "Top", p.top);
    p.left = ini.readInteger(kFormat, "Left", p.left);
    p.height = ini.readInteger(kFormat, "Height", p.height);
    p.width = ini.readInteger(kFormat, "Width", p.width);
    return p;
}

SettingsFileState inspectSettingsFile(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return SettingsFileState::Missing;
    // A directory, or a file that cannot be opened, counts as Unreadable rather than Missing.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return SettingsFileState::Unreadable;
    // A text file never holds a NUL byte; one that does was overwritten with something else.
    return f.readAll().contains('\0') ? SettingsFileState::Damaged : SettingsFileState::Readable;
}

QString setSettingsFileAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    // Takes the first free name: path.damaged, then path.damaged.2, path.damaged.3 and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged.") + QString::number(n);
    // An empty string means the rename failed, and the file is still at path.
    return QFile::rename(path, aside) ? aside : QString();
}
