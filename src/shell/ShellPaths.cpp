/*
 * Fills ShellPaths from the running executable and the XDG data and config locations, then builds
 * the desktop entry paths; the autostart entry uses the same file name under configHome/autostart.
 */
#include "shell/ShellPaths.h"

#include "shell/FileAssociation.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// Falls back to the home folder plus `fallback` when Qt reports no location, e.g. "/home/u" +
// "/.local/share".
QString location(QStandardPaths::StandardLocation type, const char *fallback)
{
    const QString path = QStandardPaths::writableLocation(type);
    return path.isEmpty() ? QDir::homePath() + QLatin1String(fallback) : path;
}

} // namespace

ShellPaths ShellPaths::forRunningProgram(const QString &programFolder)
{
    ShellPaths paths;
    paths.executable = QCoreApplication::applicationFilePath();
    // The trailing '/' lets icon file names be appended directly.
    paths.iconFolder = QCoreApplication::applicationDirPath() + '/';
    paths.programFolder = programFolder;
    paths.dataHome = location(QStandardPaths::GenericDataLocation, "/.local/share");
    paths.configHome = location(QStandardPaths::GenericConfigLocation, "/.config");
    return paths;
}

QString ShellPaths::desktopEntryPath() const
{
    return applicationsFolder() + TFileAssociation::kDesktopEntry;
}

QString ShellPaths::autostartEntryPath() const
{
    return configHome + QStringLiteral("/autostart/") + TFileAssociation::kDesktopEntry;
}
