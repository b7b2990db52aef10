#pragma once

#include "shell/ShellPaths.h"

#include <QString>
#include <stdexcept>

class TRegistry;

class EShellError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class LaunchAtLogin { On, Off };

// The program's document type, its place as the default MIDI player and its start at log-in.
// Every entry goes into the registry store and, beside it, into the desktop: a desktop entry
// with the shell verbs as actions, the xdg-mime defaults of audio/midi (".mid") and
// audio/x-midi (".rmi"), and an XDG autostart entry.
class TFileAssociation
{
public:
    static inline const QString kDesktopEntry = QStringLiteral("tunevarium.desktop");
    static inline const QString kIconName = QStringLiteral("tunevarium");
    static inline const QString kMidExtension = QStringLiteral(".mid");
    static inline const QString kRmiExtension = QStringLiteral(".rmi");
    static inline const QString kOldMidKey = QStringLiteral("Old_MID_Key");
    static inline const QString kOldRmiKey = QStringLiteral("Old_RMI_Key");

    // `documentClass` is the program title + ".Document".
    TFileAssociation(TRegistry &registry, ShellPaths paths, QString title);

    // Every start: the six document-type entries, the desktop entry and the icon. Files that
    // already hold what would be written are left alone, so a usual start writes nothing.
    void registerDocumentType();
    QString desktopEntryText() const;

    // Both extensions are the program's in the store and both MIME types answer our entry.
    bool isDefaultPlayer();
    // Takes over ".mid" then ".rmi"; answers the result for ".mid". Throws EShellError with
    // "Unable to save key data for " + extension when the previous owner cannot be saved.
    bool makeDefault();
    struct Restored
    {
        bool mid = false;
        bool rmi = false;
    };
    // Gives the saved previous owners back; "Old_MID_Key" stays, "Old_RMI_Key" goes.
    Restored restorePrevious();

    // The start-up entry (store value and autostart file); false when it could not be written.
    bool setLaunchAtLogin(LaunchAtLogin launch);

    // The desktop's default application of a MIME type, "" when none or xdg-mime failed.
    static QString queryDefault(const QString &mimeType);

    const QString &documentClass() const { return m_class; }
    QString lastError() const { return m_error; }

private:
    bool takeOver(const QString &extension, const QString &saveFile);
    bool restore(const QString &extension, const QString &saveFile);
    bool setDesktopDefault(const QString &mimeType, const QString &entry);
    bool removeOurDefault(const QString &mimeType);
    QString command(QChar verb) const;
    void installIcons();

    TRegistry &m_registry;
    ShellPaths m_paths;
    QString m_title;
    QString m_class;
    QString m_error;
};
