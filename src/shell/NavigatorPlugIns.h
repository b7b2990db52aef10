#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TRegistry;

// The browser's plug-in folders and what the program does in them: installs and removes its
// own plug-in file, and sets other plug-ins that claim MIDI files aside by renaming them
// ("NPmidi.dll" becomes "TVXNPmidi.dllBAK") and back.
//
// Failures of single files are handed to `report` with their message and do not stop the
// rest. "DisableTempConPI" (conflicting plug-ins are disabled only while the program runs) is
// kept here; the listener hears every change.
class TNavigatorPlugIns
{
public:
    using Report = std::function<void(const QString &message)>;

    static inline const QString kPlugInFile = QStringLiteral("NPtvarium.dll");

    TNavigatorPlugIns(TRegistry &registry, QString programFolder);

    // From the Navigator keys of the store, each with a trailing '/', empty ones left out.
    QStringList plugInFolders() const;
    bool isInstalled() const;

    // Copies the program's plug-in file into every folder; answers the copies made.
    int install(const Report &report);
    // Deletes it from every folder; answers the files deleted.
    int remove();
    // Renames every conflicting plug-in aside and clears "DisableTempConPI".
    int disableConflicting(const Report &report);
    // The same, then sets "DisableTempConPI".
    int disableForThisRun(const Report &report);
    // Renames every plug-in set aside back.
    int reenable(const Report &report);

    // A plug-in file conflicts when its name does not contain "tvarium" and its version
    // information has a "FileExtents" entry that names MID.
    static bool conflicts(const QString &path);
    // Top-level windows on the bus whose title contains "NETSCAPE".
    static int openBrowserWindows();
    static QString disabledName(const QString &fileName);

    bool disableTempConPI() const { return m_disableTempConPI; }
    void setDisableTempConPI(bool on);
    void setDisableTempConPIListener(std::function<void(bool)> listener);

private:
    QStringList filesIn(const QString &pattern) const;

    TRegistry &m_registry;
    QString m_programFolder;
    bool m_disableTempConPI = false;
    std::function<void(bool)> m_listener;
};
