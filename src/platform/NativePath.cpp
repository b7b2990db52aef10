/*
 * Converts file-name bytes to QString and back without losing any byte. fromNative decodes the
 * longest runs of valid UTF-8 and maps each stray byte b to the code unit 0xDC00 + b. toNative
 * reverses this: it encodes ordinary text as UTF-8 and turns each such lone code unit back into
 * its byte. The stat helpers pass every path through toNative, so the exact original bytes reach
 * the system.
 */
#include "platform/NativePath.h"

#include <sys/stat.h>

namespace nativepath {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (at most `left` bytes), 0 when there is none.
int validSequence(const unsigned char *p, qsizetype left)
{
    // Bytes below 0x80 are always accepted here, so a stray byte is always at least 0x80 and its
    // escape falls in U+DC80..U+DCFF.
    const unsigned char c = p[0];
    int length;
    char32_t cp;
    if (c < 0x80)
        return 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4
    // exceed U+10FFFF, so both are rejected.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool isEscape(char16_t c)
{
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

} // namespace

QString fromNative(const QByteArray &bytes)
{
    QString out;
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence gives two), so the byte
    // count is an upper bound.
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype run = at;
        while (run < bytes.size()) {
            const int n = validSequence(p + run, bytes.size() - run);
            if (n == 0)
                break;
            run += n;
        }
        out += QString::fromUtf8(bytes.constData() + at, run - at);
        // The byte at run starts no valid sequence, so it alone is escaped. A Latin-1 0xE9 becomes
        // U+DCE9, and decoding resumes at the next byte.
        if (run < bytes.size())
            out += QChar(char16_t(kEscapeBase + p[run++]));
        at = run;
    }
    return out;
}

QByteArray toNative(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype at = 0;
    while (at < path.size()) {
        qsizetype run = at;
        // An escape is a low surrogate that follows no high surrogate.
        while (run < path.size() &&
               !(isEscape(path[run].unicode()) && (run == 0 || !path[run - 1].isHighSurrogate())))
            ++run;
        out += QStringView(path).mid(at, run - at).toUtf8();
        if (run < path.size())
            out += char(path[run++].unicode() - kEscapeBase);
        at = run;
    }
    return out;
}

QStringList arguments(int argc, char **argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << fromNative(QByteArray(argv[i]));
    return out;
}

bool isFile(const QString &path)
{
    struct stat st;
    return ::stat(toNative(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDir(const QString &path)
{
    struct stat st;
    return ::stat(toNative(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

qint64 fileSize(const QString &path)
{
    struct stat st;
    // Any stat failure gives -1, and a directory still reports its stat size.
    return ::stat(toNative(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace nativepath
