#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The program's registry: keys under three roots with a default and named string values, kept
// in one text file in the registry export format:
//
//   [HKEY_CLASSES_ROOT\Tunevarium.Document\Shell\Play\Command]
//   @="\"/opt/Tunevarium/Tunevarium\" P\"%1\""
//   "PlugIns Directory"="/home/me/.netscape/plugins"
//
// Key and value names compare without regard to case. Every change rewrites the whole file
// atomically, so a crash leaves the old file or the new one. Lines that cannot be read are
// kept aside in "<file>.damaged" before the first rewrite, never dropped silently.
enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };
enum class KeyAccess { ReadOnly, OpenExisting, CreateIfMissing };

class TRegistry
{
public:
    // The file under $XDG_CONFIG_HOME/Tunevarium/.
    static QString defaultPath();

    explicit TRegistry(QString filePath = defaultPath());

    void setRootKey(RegRoot root) { m_root = root; }
    // Reads the file again and opens the key; false when it does not exist and access does
    // not create it, or when creating it could not be written.
    bool openKey(const QString &key, KeyAccess access);
    void closeKey();
    bool keyExists(const QString &key);

    // An empty name is the key's default value. Missing values read as "".
    QString readString(const QString &name) const;
    bool valueExists(const QString &name) const;
    // False when no key is open for writing or the file cannot be written.
    bool writeString(const QString &name, const QString &data);
    bool deleteValue(const QString &name);

    struct Value
    {
        QString key;
        QString name; // empty: the key's default value
        QString data;
    };
    // Creates the keys and writes the values under the current root with one rewrite of the
    // file, none when every value is already there; closes any open key. Unflushed suits
    // values that are written again at every start: the rewrite is still whole or absent
    // after a crash of the program, but is not waited onto the disk.
    enum class Durability { Flushed, Unflushed };
    bool writeValues(const QList<Value> &values, Durability durability = Durability::Flushed);

    const QString &filePath() const { return m_path; }
    QString lastError() const { return m_error; }

private:
    struct Key
    {
        QString path;                                      // as first written, "HKEY_...\a\b"
        QMap<QString, std::pair<QString, QString>> values; // folded name -> (name, data)
    };

    QString fullPath(const QString &key) const;
    void load();
    bool save(Durability durability = Durability::Flushed);

    QString m_path;
    RegRoot m_root = RegRoot::CurrentUser;
    QMap<QString, Key> m_keys; // folded path -> key
    QString m_open;            // folded path of the open key, empty when none
    bool m_writable = false;
    bool m_damaged = false;
    QString m_error;
};
