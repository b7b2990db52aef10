/*
 * Checks that the byte layouts written and read by the record encoders agree with an independent
 * reader in Python's struct module. The checks cover title, category, album and performer records,
 * title and performer bytes built by Python the way the Windows program wrote them, and the
 * helpers for short strings, day counts and duration text. Records are written with writeRecords
 * into a temporary directory, decoded by the Python script into JSON, and compared field by field.
 * Title records are also decoded back in C++ to check the round trip.
 */
#include "DbTestSupport.h"
#include "store/DayCount.h"
#include "store/DurationText.h"
#include "store/Records.h"
#include "store/ShortString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// An independent reader of the record layouts: Python's struct, with 'p' for short strings.
const char *kDecoder = R"PY(
import json, struct, sys
layouts = {
    'title': ('<B3xiIIiiiii9p21p21p21p41p41p126pd', ['live', 'slot', 'offset', 'length',
              'ck', 'pk', 'key', 'duration', 'album', 'durtext', 'catname', 'last', 'first',
              'artist', 'title', 'origin', 'date']),
    'category': ('<iii44p12x', ['key', 'count', 'seconds', 'name']),
    'album': ('<iii44p16x', ['key', 'count', 'seconds', 'name']),
    'performer': ('<i26p26p41p7x', ['key', 'first', 'last', 'full']),
}
fmt, names = layouts[sys.argv[1]]
size = struct.calcsize(fmt)
data = open(sys.argv[2], 'rb').read()
assert len(data) % size == 0, (len(data), size)
def text(v):
    if isinstance(v, bytes):
        try:
            return v.decode('utf-8')
        except UnicodeDecodeError:
            return v.decode('cp1252')
    return v
print(json.dumps([dict(zip(names, map(text, struct.unpack_from(fmt, data, i))))
                  for i in range(0, len(data), size)]))
)PY";

// Runs the embedded script with the layout name and file path and parses its standard output as a
// JSON array with one object per record. In struct, '<' means little-endian with no padding added,
// 'x' is an explicit pad byte, and 'Np' is a length byte followed by N-1 bytes of room. For
// example, 9p holds at most 8 bytes of text. The script fails if the file is not a whole number of
// records, and it decodes strings as UTF-8 with Windows-1252 as the fallback.
QJsonArray decodeWithPython(const char *layout, const QString &path)
{
    return QJsonDocument::fromJson(
               runPython(QLatin1String(kDecoder), {QLatin1String(layout), path}))
        .array();
}

// Records are placed back to back, record i starting at byte i * size. The size must equal the
// record's layout size for the decoder to accept the file.
template <typename Rec, typename Encode>
void writeRecords(const QString &path, const QList<Rec> &recs, int size, Encode encode)
{
    QByteArray bytes(recs.size() * size, '\xEE'); // encoders must overwrite every byte
    for (int i = 0; i < recs.size(); ++i)
        encode(recs[i], reinterpret_cast<std::uint8_t *>(bytes.data()) + i * size);
    writeFile(path, bytes);
}

} // namespace

TEST(RecordLayout, TitleRecordsReadBackByAnIndependentDecoder)
{
    QTemporaryDir dir;
    TitleRec a = sampleTitle(7, 3, 9);
    a.live = true;
    a.slot = 12;
    a.dataOffset = 0xC0000000u; // past 2 GiB: stored unsigned
    a.dataLength = 30720;
    a.duration = -1;
    a.durationText = QStringLiteral("?");
    a.albumKey = 4;
    a.categoryName = QStringLiteral("Música");
    a.artist = QStringLiteral("Zoë Keating");
    a.origin = QStringLiteral("http://example.org/a.mid");
    a.dateObtained = 45123.75;
    TitleRec b; // all defaults: a deleted record with empty strings
    const QString path = dir.filePath(QStringLiteral("titles.des"));
    writeRecords<TitleRec>(path, {a, b}, titlelayout::kSize,
                           [](const TitleRec &r, std::uint8_t *out) { encodeTitle(r, out); });
    // Two records of 324 bytes each: the title layout size, which is also the sum of the Python
    // format.
    ASSERT_EQ(readAll(path).size(), 2 * 324);

    const QJsonArray decoded = decodeWithPython("title", path);
    ASSERT_EQ(decoded.size(), 2);
    const QJsonObject first = decoded[0].toObject();
    EXPECT_EQ(first["live"].toInt(), 1);
    EXPECT_EQ(first["slot"].toInt(), 12);
    // The offset is read as a double because 0xC0000000 does not fit in a signed 32-bit int. This
    // confirms the field is stored unsigned, as format code 'I'.
    EXPECT_EQ(first["offset"].toDouble(), double(0xC0000000u));
    EXPECT_EQ(first["length"].toInt(), 30720);
    EXPECT_EQ(first["ck"].toInt(), 3);
    EXPECT_EQ(first["pk"].toInt(), 9);
    EXPECT_EQ(first["key"].toInt(), 7);
    EXPECT_EQ(first["duration"].toInt(), -1);
    EXPECT_EQ(first["album"].toInt(), 4);
    EXPECT_EQ(first["durtext"].toString(), QStringLiteral("?"));
    EXPECT_EQ(first["catname"].toString(), a.categoryName);
    EXPECT_EQ(first["last"].toString(), a.lastName);
    EXPECT_EQ(first["first"].toString(), a.firstName);
    EXPECT_EQ(first["artist"].toString(), a.artist);
    EXPECT_EQ(first["title"].toString(), a.title);
    EXPECT_EQ(first["origin"].toString(), a.origin);
    EXPECT_EQ(first["date"].toDouble(), 45123.75);
    const QJsonObject second = decoded[1].toObject();
    EXPECT_EQ(second["live"].toInt(), 0);
    // An empty string is written as length 0, so the decoder yields an empty text.
    EXPECT_EQ(second["origin"].toString(), QString());

    // And back: what we wrote decodes to what we meant.
    const QByteArray bytes = readAll(path);
    const TitleRec back = decodeTitle(reinterpret_cast<const std::uint8_t *>(bytes.constData()));
    // Round trip: every field of the encoded record, including non-ASCII names, must come back
    // equal.
    EXPECT_EQ(back, a);
}

TEST(RecordLayout, ListRecordsReadBackByAnIndependentDecoder)
{
    QTemporaryDir dir;
    const QString categories = dir.filePath(QStringLiteral("Categories.des"));
    const CategoryRec cat{5, 12, 3725, QStringLiteral("Windows default")};
    // The album layout differs from the category layout only in its trailing padding (16 pad bytes
    // against 12), so a size mistake shows up as a length assert in the script.
    writeRecords<CategoryRec>(categories, {cat}, categorylayout::kSize,
                              [](const CategoryRec &r, std::uint8_t *o) { encodeCategory(r, o); });
    const QString albums = dir.filePath(QStringLiteral("Albums_A.des"));
    const AlbumRec album{2, 3, 61, QStringLiteral("Road trip")};
    writeRecords<AlbumRec>(albums, {album, album}, albumlayout::kSize,
                           [](const AlbumRec &r, std::uint8_t *o) { encodeAlbum(r, o); });
    const QString performers = dir.filePath(QStringLiteral("Artists.des"));
    const PerformerRec perf{8, QStringLiteral("Ludwig van"), QStringLiteral("Beethoven"),
                            QStringLiteral("Ludwig van Beethoven")};
    writeRecords<PerformerRec>(
        performers, {perf}, performerlayout::kSize,
        [](const PerformerRec &r, std::uint8_t *o) { encodePerformer(r, o); });

    const QJsonObject c = decodeWithPython("category", categories)[0].toObject();
    EXPECT_EQ(c["key"].toInt(), 5);
    EXPECT_EQ(c["count"].toInt(), 12);
    EXPECT_EQ(c["seconds"].toInt(), 3725);
    EXPECT_EQ(c["name"].toString(), cat.name);
    const QJsonArray a = decodeWithPython("album", albums);
    ASSERT_EQ(a.size(), 2);
    // The second album record is checked so that an offset error in the record stride would show
    // up.
    EXPECT_EQ(a[1].toObject()["name"].toString(), album.name);
    EXPECT_EQ(a[1].toObject()["seconds"].toInt(), 61);
    const QJsonObject p = decodeWithPython("performer", performers)[0].toObject();
    EXPECT_EQ(p["key"].toInt(), 8);
    EXPECT_EQ(p["first"].toString(), perf.firstName);
    EXPECT_EQ(p["last"].toString(), perf.lastName);
    EXPECT_EQ(p["full"].toString(), perf.fullName);
}

TEST(RecordLayout, RecordsWrittenOnWindowsDecode)
{
    // Python writes a title and a performer the way the Windows program did: Windows-1252
    // text, garbage after each string's length, a length byte larger than the field.
    QTemporaryDir dir;
    const QString title = dir.filePath(QStringLiteral("t.des"));
    const QString performer = dir.filePath(QStringLiteral("p.des"));
    // short() writes the text's byte count, the text, then garbage up to the capacity. The origin
    // field gets a length byte of 200 with 125 bytes of room, and the date 36526.25 is 2000-01-01
    // 06:00.
    runPython(QStringLiteral(R"PY(
import struct, sys
def short(text, capacity, garbage=b'\xAA'):
    return bytes([len(text)]) + text + garbage * (capacity - len(text))
rec = struct.pack('<B3xiIIiiiii', 1, 3, 100, 2000, 4, 5, 6, 245, 0)
rec += short(b'4:05', 8) + short(b'Chanson fran\xe7aise', 20) + short(b'Piaf', 20)
rec += short(b'\xc9dith', 20) + short(b'\xc9dith Piaf', 40) + short(b'La vie \x96 en rose', 40)
rec += bytes([200]) + b'C:\\MIDI\\' + b'x' * 117 + struct.pack('<d', 36526.25)
assert len(rec) == 324
open(sys.argv[1], 'wb').write(rec)
perf = struct.pack('<i', 9) + short(b'Ren\xe9', 25) + short(b'Aubry', 25) + short(b'Ren\xe9 Aubry', 40) + b'\0' * 7
assert len(perf) == 104
open(sys.argv[2], 'wb').write(perf)
)PY"),
              {title, performer});
    const QByteArray t = readAll(title);
    ASSERT_EQ(t.size(), 324);
    const TitleRec rec = decodeTitle(reinterpret_cast<const std::uint8_t *>(t.constData()));
    EXPECT_TRUE(rec.live);
    EXPECT_EQ(rec.slot, 3);
    EXPECT_EQ(rec.dataOffset, 100u);
    EXPECT_EQ(rec.dataLength, 2000u);
    EXPECT_EQ(rec.duration, 245);
    EXPECT_EQ(rec.durationText, QStringLiteral("4:05"));
    // The byte 0xE7 is not valid UTF-8 here, so the whole string is read as Windows-1252.
    EXPECT_EQ(rec.categoryName, QStringLiteral("Chanson française"));
    EXPECT_EQ(rec.artist, QStringLiteral("Édith Piaf"));
    // In Windows-1252, 0x96 is the en dash.
    EXPECT_EQ(rec.title, QStringLiteral("La vie – en rose"));
    EXPECT_EQ(rec.origin.size(), 125); // the length byte said 200: cut to the field
    EXPECT_TRUE(rec.origin.startsWith(QStringLiteral("C:\\MIDI\\xxx")));
    EXPECT_EQ(daycount::text(rec.dateObtained), QStringLiteral("2000-01-01 06:00:00"));
    const QByteArray p = readAll(performer);
    const PerformerRec perf =
        decodePerformer(reinterpret_cast<const std::uint8_t *>(p.constData()));
    EXPECT_EQ(perf.key, 9);
    EXPECT_EQ(perf.fullName, QStringLiteral("René Aubry"));
}

// The capacity counts UTF-8 bytes. A character whose bytes would end past the capacity is dropped
// whole. For example, "abcdef€" needs 6 + 3 = 9 bytes, so the € is cut, leaving 6.
TEST(ShortString, CutsToCapacityOnACharacterBoundary)
{
    struct Case
    {
        QString text;
        int capacity;
        QString stored;
    };
    const Case cases[] = {
        {QString(), 8, QString()},
        {QStringLiteral("12345678"), 8, QStringLiteral("12345678")},
        {QStringLiteral("123456789"), 8, QStringLiteral("12345678")},
        {QStringLiteral("abcdefgé"), 8, QStringLiteral("abcdefg")}, // é needs 2 bytes
        {QStringLiteral("abcdeé"), 8, QStringLiteral("abcdeé")},    // 7 bytes fit
        {QStringLiteral("abcde€"), 8, QStringLiteral("abcde€")},    // 3-byte char ends at 8
        {QStringLiteral("abcdef€"), 8, QStringLiteral("abcdef")},   // would end at 9
        {QStringLiteral("abcde🎵"), 8, QStringLiteral("abcde")},     // 4-byte char
        {QStringLiteral("ab🎵xy"), 8, QStringLiteral("ab🎵xy")},
    };
    for (const Case &c : cases) {
        // Room for the largest field used by the layouts: a length byte plus 125 bytes.
        std::uint8_t field[1 + 125];
        // Prefilled with 0xEE so that any byte put() leaves unwritten would fail the zeroing
        // check.
        std::memset(field, 0xEE, sizeof field);
        shortstr::put(field, c.capacity, c.text);
        EXPECT_LE(field[0], c.capacity) << qPrintable(c.text);
        EXPECT_EQ(shortstr::get(field, c.capacity), c.stored) << qPrintable(c.text);
        // Every byte from just after the stored text up to the capacity must be written as 0.
        for (int i = 1 + field[0]; i <= c.capacity; ++i)
            EXPECT_EQ(field[i], 0) << "unused room is zeroed";
    }
}

// decode keeps the bytes as UTF-8 only when the whole string is valid UTF-8. Otherwise every byte
// is mapped through Windows-1252, which is why truncated, overlong and surrogate forms turn into
// one character per byte.
TEST(ShortString, InvalidUtf8ReadsAsWindows1252)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("plain"), QStringLiteral("plain")},
        {QByteArray("caf\xc3\xa9"), QStringLiteral("café")},                      // valid UTF-8
        {QByteArray("caf\xe9"), QStringLiteral("café")},                          // Latin range
        {QByteArray("\x80 \x93quoted\x94 \x85"), QStringLiteral("€ “quoted” …")}, // 0x80..0x9F
        {QByteArray("\xc3"), QStringLiteral("Ã")},                // truncated sequence
        {QByteArray("\xc0\xaf"), QStringLiteral("À¯")},           // overlong form
        {QByteArray("\xed\xa0\x80"), QStringLiteral("í\u00a0€")}, // encoded surrogate
        {QByteArray("\x81\x8d"), QStringLiteral("\u0081\u008d")}, // unassigned kept
    };
    // Bytes 0x81 and 0x8D have no Windows-1252 character and come back as the code point of the
    // same value.
    for (const Case &c : cases)
        EXPECT_EQ(shortstr::decode(c.bytes.constData(), int(c.bytes.size())), c.text)
            << c.bytes.toHex().constData();
}

TEST(DayCount, ConvertsBothWays)
{
    struct Case
    {
        double days;
        const char *text;
    };
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00"},      {1.5, "1899-12-31 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},    {36526.25, "2000-01-01 06:00:00"},
        {45000.75, "2023-03-15 18:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(daycount::text(c.days), QLatin1String(c.text)) << c.days;
        const QDateTime when =
            QDateTime::fromString(QLatin1String(c.text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Converting the text back must yield the same count, so the two directions agree.
        EXPECT_DOUBLE_EQ(daycount::fromDateTime(when), c.days) << c.text;
    }
    EXPECT_EQ(daycount::text(std::nan("")), QStringLiteral("?"));
    EXPECT_EQ(daycount::text(1e300), QStringLiteral("?"));
    // The text is rounded to the nearest second, so a count just short of 1 reads as midnight of
    // the next day. NaN and values too large for a date give "?".
    EXPECT_EQ(daycount::text(0.9999999999), QStringLiteral("1899-12-31 00:00:00"));
}

// Zero and negative seconds give "?". Below an hour the text is minutes:seconds, and from 3600 on
// it is hours:minutes:seconds, with the hours not padded (10:00:00, 1:00:00).
TEST(DurationText, FormatsSeconds)
{
    const std::pair<int, const char *> cases[] = {
        {-5, "?"},     {0, "?"},        {7, "0:07"},       {59, "0:59"},      {60, "1:00"},
        {245, "4:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), QLatin1String(text)) << seconds;
}
