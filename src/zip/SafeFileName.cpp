/*
 * Turns a title into a file name in passes: forbidden characters become underscores, leading
 * blanks and dots are skipped, characters are copied while their UTF-8 size fits the limit, and
 * trailing blanks and dots are cut last.
 */
#include "zip/SafeFileName.h"

#include <QList>

namespace {

bool isReplaced(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        // C0, DEL and C1 controls; a lone surrogate is no character at all.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF);
    }
}

bool isTrimmed(char32_t c)
{
    return c == U'.' || QChar::isSpace(c);
}

} // namespace

QString safeFileName(const QString &title)
{
    QList<uint> chars = title.toUcs4();
    for (uint &c : chars) {
        if (isReplaced(c))
            c = U'_';
    }
    qsizetype first = 0;
    while (first < chars.size() && isTrimmed(chars[first]))
        ++first;
    QString name;
    int bytes = 0;
    for (qsizetype i = first; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // UTF-8 length of the code point: "Été" counts 2 + 1 + 2 = 5 bytes.
        const int size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + size > kMaxSafeNameBytes)
            break;
        bytes += size;
        name += QString::fromUcs4(&c, 1);
    }
    // Trimmed after the cut, which may end the name on a blank or dot.
    qsizetype end = name.size();
    while (end > 0 && isTrimmed(name[end - 1].unicode()))
        --end;
    name.truncate(end);
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}
