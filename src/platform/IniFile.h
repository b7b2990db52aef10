#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A settings file in the Windows INI format with private-profile semantics: every read
// consults the file as it is now, every write changes one key in place and saves at once.
// Sections and keys match without regard to ASCII case. Lines the reader does not
// understand are kept untouched, so a write never loses what another program put there.
// Files are written with CR LF line ends; LF-only files are read as well.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal integer; a missing or malformed value gives the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Stored as an integer: any value other than 0 is true.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Each write answers false when the file could not be saved; the file is then unchanged.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

private:
    QList<QByteArray> loadLines() const;
    QString m_path;
};
