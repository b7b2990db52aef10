/*
 * Writes and reads short strings stored as a length byte followed by a fixed capacity of bytes.
 * Writing always stores UTF-8 cut at a character boundary and zero-pads the rest, so equal texts
 * give equal bytes. Reading takes the bytes as UTF-8 when they validate strictly, and otherwise as
 * Windows-1252, one character per byte. formOf and toWindows1252 let callers tell which reading
 * applied and rebuild the stored bytes of a text under the Windows-1252 reading.
 */
#include "store/ShortString.h"

#include <algorithm>
#include <cstring>

namespace shortstr {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes keep their
// C1 code points so that nothing is lost.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

// Strict check: it rejects lead bytes C0, C1 and F5 to FF, stray continuation bytes, overlong
// forms, surrogates and code points above 0x10FFFF. Example: C3 A9 gives cp = (0x03 << 6) | 0x29 =
// 0xE9, which is at least 0x80, so it is valid; E0 80 80 gives 0, below 0x800, so it is rejected.
bool isValidUtf8(const char *bytes, int size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    int i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte would sit at i + extra, so it must be below size: a lone C3
        // with size 1 fails here.
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if (!isContinuation(s[i + k]))
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decode(const char *bytes, int size)
{
    if (isValidUtf8(bytes, size))
        return QString::fromUtf8(bytes, size);
    // Fallback keeps one character per byte: bytes 0x80 to 0x9F take table entry c - 0x80, and
    // every other byte keeps its Latin-1 value, so a lone E9 becomes U+00E9.
    QString out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
    }
    return out;
}

Form formOf(const char *bytes, int size)
{
    return isValidUtf8(bytes, size) ? Form::Utf8 : Form::Windows1252;
}

// Inverse of the fallback in decode, one byte per UTF-16 unit; any character that is neither below
// 0x80, nor in 0xA0 to 0xFF, nor in the table gives nullopt.
std::optional<QByteArray> toWindows1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = char(c);
            continue;
        }
        const auto *high = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
        if (high == std::end(kCp1252High))
            return std::nullopt;
        out[i] = char(0x80 + (high - std::begin(kCp1252High)));
    }
    return out;
}

QByteArray cutUtf8(const QString &text, int maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return utf8;
    int cut = maxBytes;
    // utf8[cut] exists because size exceeds maxBytes; stepping back over continuation bytes drops
    // the partial character. Example: "aé" (61 C3 A9) with maxBytes 2 sees A9, backs up to 1 and
    // keeps "a".
    while (cut > 0 && isContinuation(static_cast<unsigned char>(utf8[cut])))
        --cut;
    utf8.truncate(cut);
    return utf8;
}

void put(std::uint8_t *field, int capacity, const QString &text)
{
    const QByteArray bytes = cutUtf8(text, capacity);
    // Capacities in this program are at most 125, so the length always fits the byte.
    field[0] = std::uint8_t(bytes.size());
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
    std::memset(field + 1 + bytes.size(), 0, size_t(capacity - bytes.size()));
}

QString get(const std::uint8_t *field, int capacity)
{
    // A length byte beyond the capacity comes from a damaged file; never read past the field.
    const int length = std::min<int>(field[0], capacity);
    return decode(reinterpret_cast<const char *>(field + 1), length);
}

void appendUtf8(QByteArray &out, const std::uint8_t *field, int capacity)
{
    const int length = std::min<int>(field[0], capacity);
    const auto *bytes = reinterpret_cast<const char *>(field + 1);
    // Valid UTF-8 is appended as it stands; other bytes go through the Windows-1252 reading and
    // are re-encoded, so `out` always receives UTF-8.
    if (isValidUtf8(bytes, length))
        out.append(bytes, length);
    else
        out.append(decode(bytes, length).toUtf8());
}

} // namespace shortstr
