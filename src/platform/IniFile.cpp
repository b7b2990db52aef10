/*
 * Reads and writes single keys of an INI file, reloading it as raw lines on every call. Reads look
 * for the first key line in the first section with the wanted name. Writes edit the line list and
 * save it whole. Only headers and key lines are parsed, so every other line passes through a write
 * unchanged.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool sameName(const QByteArray &a, const QString &b)
{
    // Both sides are trimmed and compared ignoring case, so " Main " matches "main".
    return QString::fromUtf8(a).trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// "[name]" (surrounding blanks allowed) gives name; anything else gives a null array.
QByteArray sectionName(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2);
    return {};
}

bool isKeyLine(const QByteArray &line, const QString &key, QByteArray *value)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    const qsizetype eq = t.indexOf('=');
    // eq <= 0 rejects lines with no '=' or an empty name.
    if (eq <= 0 || !sameName(t.left(eq), key))
        return false;
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

// Index range [begin, end) of the body of the first section named `section`; begin is -1 when
// there is no such section.
std::pair<qsizetype, qsizetype> sectionBody(const QList<QByteArray> &lines, const QString &section)
{
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray name = sectionName(lines[i]);
        if (name.isNull())
            continue;
        // Any header after the wanted one ends its body, so a later section with the same name is
        // never reached.
        if (begin >= 0)
            return {begin, i};
        if (sameName(name, section))
            begin = i + 1;
    }
    return {begin, lines.size()};
}

QString unquote(const QByteArray &v)
{
    // Only a matching pair is removed: 'abc' gives abc, while 'abc" keeps both marks.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return QString::fromUtf8(v.mid(1, v.size() - 2));
    return QString::fromUtf8(v);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
}

QList<QByteArray> IniFile::loadLines() const
{
    QFile f(m_path);
    // A missing or unreadable file reads as empty, so reads give their defaults and a write
    // creates the file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // A final newline leaves one empty element after the split. Dropping it keeps each save from
    // adding a blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const QList<QByteArray> lines = loadLines();
    const auto [begin, end] = sectionBody(lines, section);
    for (qsizetype i = begin; begin >= 0 && i < end; ++i) {
        if (isKeyLine(lines[i], key, nullptr))
            return true;
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QList<QByteArray> lines = loadLines();
    const auto [begin, end] = sectionBody(lines, section);
    QByteArray value;
    for (qsizetype i = begin; begin >= 0 && i < end; ++i) {
        if (isKeyLine(lines[i], key, &value))
            return unquote(value);
    }
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = readString(section, key, QString()).toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QList<QByteArray> lines = loadLines();
    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    auto [begin, end] = sectionBody(lines, section);
    if (begin < 0) {
        // A new section gets a blank line before it unless the file is empty or already ends in a
        // blank line.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append('[' + section.toUtf8() + ']');
        lines.append(entry);
    } else {
        qsizetype found = -1;
        for (qsizetype i = begin; i < end && found < 0; ++i) {
            if (isKeyLine(lines[i], key, nullptr))
                found = i;
        }
        if (found >= 0) {
            // The whole line is replaced, using the caller's spelling of the key.
            lines[found] = entry;
        } else {
            // After the section's last non-blank line, so a blank separator stays in place.
            qsizetype at = end;
            // Example: with [A], x=1, a blank line, then [B], the body is indexes 1 to 3. at stops
            // at 2, so the entry lands before the blank line.
            while (at > begin && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &l : lines) {
        f.write(l);
        f.write("\r\n");
    }
    // QSaveFile writes to a temporary file, and commit replaces the target only on success, so a
    // failed write leaves the file untouched.
    return f.commit();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
