/*
 * Keeps the registry in memory as a map from case-folded key path to key, filled by load() from
 * the text file and written back whole by save(). openKey, keyExists and writeValues reload the
 * file first; readString and valueExists read only what the last reload left in memory.
 * writeString and deleteValue change the open key and save at once. Unreadable lines set
 * m_damaged, and the next save copies the file aside before replacing it.
 */
#include "shell/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdio>

namespace {

// Written as the first line of every saved file; load skips it because it starts with ';'.
const char *const kHeader = "; Tunevarium registry\n";

QString rootName(RegRoot root)
{
    switch (root) {
    case RegRoot::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegRoot::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegRoot::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    return {};
}

// Every map key is the case-folded form, so "Shell" and "SHELL" reach the same entry while the
// stored pair keeps the spelling.
QString fold(const QString &s)
{
    return s.toCaseFolded();
}

// Prefixes backslash and quote with a backslash and writes a newline as \n, so each value stays on
// one line: a"b becomes "a\"b".
QString quoted(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + '"';
}

// Reads a quoted string starting at `pos` (on the opening quote); answers the position after
// the closing quote, or -1 when the string is not closed.
qsizetype unquote(const QString &line, qsizetype pos, QString &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return -1;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == '"')
            return i + 1;
        // A backslash followed by n gives a newline and any other character is taken as it is,
        // which undoes quoted(); a backslash at the end of the line leaves the string unclosed.
        if (c == '\\') {
            if (++i >= line.size())
                return -1;
            out += line[i] == 'n' ? QChar('\n') : line[i];
        } else {
            out += c;
        }
    }
    return -1;
}

} // namespace

QString TRegistry::defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tunevarium/registry.reg");
}

TRegistry::TRegistry(QString filePath) : m_path(std::move(filePath))
{
}

// Strips outer backslashes and prefixes the root: with CurrentUser, "\Software\X\" gives
// "HKEY_CURRENT_USER\Software\X", and an empty key gives the root alone.
QString TRegistry::fullPath(const QString &key) const
{
    QString k = key;
    while (k.startsWith('\\'))
        k.remove(0, 1);
    while (k.endsWith('\\'))
        k.chop(1);
    return k.isEmpty() ? rootName(m_root) : rootName(m_root) + '\\' + k;
}

void TRegistry::load()
{
    // A missing or unreadable file leaves an empty registry that is not marked damaged.
    m_keys.clear();
    m_damaged = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Value lines before any section header have no key and count as damaged.
    Key *current = nullptr;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(';'))
            continue;
        // Headers that differ only in case merge into one key, keeping the first spelling.
        if (line.startsWith('[') && line.endsWith(']')) {
            const QString path = line.mid(1, line.size() - 2);
            Key &key = m_keys[fold(path)];
            if (key.path.isEmpty())
                key.path = path;
            current = &key;
            continue;
        }
        QString name;
        qsizetype pos = 0;
        // pos ends on the '=': 1 for the default value, or just past the closing quote of a name;
        // an empty quoted name is refused, since the empty name means the default.
        if (line.startsWith(QStringLiteral("@="))) {
            pos = 1;
        } else {
            pos = unquote(line, 0, name);
            if (name.isEmpty())
                pos = -1;
        }
        QString data;
        // Accepted only when '=' follows the name directly and the quoted data ends exactly at the
        // line's end; a repeated name replaces the earlier value.
        if (current && pos > 0 && pos < line.size() && line[pos] == '=' &&
            unquote(line, pos + 1, data) == line.size()) {
            current->values.insert(fold(name), {name, data});
        } else {
            m_damaged = true;
        }
    }
}

bool TRegistry::save(Durability durability)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The copy keeps the lines load dropped; an old copy is removed first because QFile::copy does
    // not overwrite. If the copy fails, nothing is written; clearing the flag limits this to the
    // first rewrite after a load.
    if (m_damaged) {
        const QString aside = m_path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::copy(m_path, aside)) {
            m_error = QStringLiteral("Cannot keep the damaged registry file aside as ") + aside;
            return false;
        }
        m_damaged = false;
    }
    // Keys come out in folded-path order with their stored spelling, and the default value is
    // written as @.
    QByteArray text = kHeader;
    for (const Key &key : std::as_const(m_keys)) {
        text += "\n[" + key.path.toUtf8() + "]\n";
        for (const auto &[name, data] : key.values) {
            text += (name.isEmpty() ? QStringLiteral("@") : quoted(name)).toUtf8() + '=' +
                    quoted(data).toUtf8() + '\n';
        }
    }
    if (durability == Durability::Unflushed) {
        QFile file(m_path + QStringLiteral(".new"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(text) == text.size() && file.flush()) {
            file.close();
            if (::rename(QFile::encodeName(file.fileName()).constData(),
                         QFile::encodeName(m_path).constData()) == 0)
                return true;
        }
        m_error =
            QStringLiteral("Cannot write ") + m_path + QStringLiteral(": ") + file.errorString();
        file.remove();
        return false;
    }
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failure
    // leaves the previous file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_error =
            QStringLiteral("Cannot write ") + m_path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool TRegistry::openKey(const QString &key, KeyAccess access)
{
    closeKey();
    load();
    const QString path = fullPath(key);
    const QString folded = fold(path);
    // A created key is saved at once; when that fails it is taken out of memory again so the map
    // matches the file.
    if (!m_keys.contains(folded)) {
        if (access != KeyAccess::CreateIfMissing)
            return false;
        m_keys[folded].path = path;
        if (!save()) {
            m_keys.remove(folded);
            return false;
        }
    }
    m_open = folded;
    m_writable = access != KeyAccess::ReadOnly;
    return true;
}

void TRegistry::closeKey()
{
    m_open.clear();
    m_writable = false;
}

bool TRegistry::keyExists(const QString &key)
{
    load();
    return m_keys.contains(fold(fullPath(key)));
}

QString TRegistry::readString(const QString &name) const
{
    const auto key = m_keys.constFind(m_open);
    if (m_open.isEmpty() || key == m_keys.cend())
        return {};
    // A missing value yields a default pair, so its data reads as "".
    return key->values.value(fold(name)).second;
}

bool TRegistry::valueExists(const QString &name) const
{
    const auto key = m_keys.constFind(m_open);
    return !m_open.isEmpty() && key != m_keys.cend() && key->values.contains(fold(name));
}

bool TRegistry::writeString(const QString &name, const QString &data)
{
    if (m_open.isEmpty() || !m_writable)
        return false;
    auto &values = m_keys[m_open].values;
    const auto old = values.constFind(fold(name));
    // An identical name and data skip the rewrite; a change only in the name's case rewrites with
    // the new spelling.
    if (old != values.cend() && old->first == name && old->second == data)
        return true;
    values.insert(fold(name), {name, data});
    return save();
}

bool TRegistry::deleteValue(const QString &name)
{
    if (m_open.isEmpty() || !m_writable)
        return false;
    // remove() counts the entries removed; with none there is nothing to save and false is
    // returned.
    if (m_keys[m_open].values.remove(fold(name)) == 0)
        return false;
    return save();
}

bool TRegistry::writeValues(const QList<Value> &values, Durability durability)
{
    closeKey();
    load();
    bool changed = false;
    for (const Value &v : values) {
        const QString path = fullPath(v.key);
        Key &key = m_keys[fold(path)];
        if (key.path.isEmpty())
            key.path = path;
        const auto old = key.values.constFind(fold(v.name));
        if (old != key.values.cend() && old->first == v.name && old->second == v.data)
            continue;
        key.values.insert(fold(v.name), {v.name, v.data});
        changed = true;
    }
    // Only changed or new values trigger a save, and then just once; with nothing changed the
    // answer is true without writing.
    return !changed || save(durability);
}
