#pragma once

#include <QString>

// The folder that holds the settings file, the library and the working folders: the folder of
// the running executable when it can be written (a portable install), otherwise the per-user
// data folder. Always ends with '/'.
struct ProgramFolder
{
    QString path;
    bool isExecutableFolder = true; // false: fell back to the per-user data folder

    static ProgramFolder locate();
    // The per-user data folder ($XDG_DATA_HOME/Tunevarium/), created when missing.
    static QString userDataFolder();
};
