#pragma once

#include <QString>

// Where the desktop integration reads and writes: the running program, the folder it ships
// its icon in, the program folder for the saved associations, and the user's XDG folders.
struct ShellPaths
{
    QString executable;    // absolute path of the running program
    QString iconFolder;    // holds TVicon.svg, TVicon-48.png and TVicon-256.png; ends with '/'
    QString programFolder; // ends with '/'
    QString dataHome;      // $XDG_DATA_HOME
    QString configHome;    // $XDG_CONFIG_HOME

    // The running program's paths and the XDG folders of the environment.
    static ShellPaths forRunningProgram(const QString &programFolder);

    QString applicationsFolder() const { return dataHome + QStringLiteral("/applications/"); }
    QString desktopEntryPath() const;
    QString autostartEntryPath() const;
};
