/*
 * Checks PeVersionInfo, which reads the StringFileInfo strings out of a PE library's bytes,
 * against real PE32 and PE32+ DLLs linked by buildPlugIn. Its readings are compared with
 * python3-pefile's, its listing order is fixed, and TNavigatorPlugIns::conflicts is checked on
 * libraries that do or do not claim MIDI extensions. Damaged copies are made by locating
 * structures in a good file through Layout and overwriting fields. Every prefix and every
 * single-byte flip is also fed in, to show each read ends with a value or none. A last test
 * replays the fuzzer's kept inputs from the source tree.
 */
#include "shell/PeVersionInfo.h"
#include "PlugInBuilder.h"
#include "shell/NavigatorPlugIns.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which the reader treats as having no version
    // information.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::span<const std::uint8_t> bytesOf(const QByteArray &b)
{
    // The span views the array's own buffer, so it is valid only while that array lives unchanged.
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size())};
}

std::optional<PeVersionInfo> readInfo(const QByteArray &b)
{
    return PeVersionInfo::read(bytesOf(b));
}

// The string table as python3-pefile reads it, key -> value.
QJsonObject pefileStrings(const QString &path)
{
    // Only the table whose language ID matches 040904E4, compared in upper case, is kept; with no
    // such table the script prints an empty object.
    const char *script = R"(
import json, sys, pefile
pe = pefile.PE(sys.argv[1])
out = {}
for info in getattr(pe, "FileInfo", []):
    for block in info:
        if block.Key == b"StringFileInfo":
            for table in block.StringTable:
                if table.LangID.upper() == b"040904E4":
                    out = {k.decode(): v.decode() for k, v in table.entries.items()}
print(json.dumps(out))
)";
    QProcess p;
    // A failing run is recorded as a test failure, and output that does not parse gives an empty
    // object, so the caller's size comparison then fails too.
    p.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Keys are given in an order unlike the listing's, and the product name holds non-ASCII characters
// so UTF-16 decoding is exercised.
const VersionStrings kMidiPlugIn = {
    {"CompanyName", "Example Software"},
    {"FileVersion", "3.1"},
    {"MIMEType", "audio/midi"},
    {"FileExtents", "mid|midi"},
    {"FileDescription", "Plays MIDI files in the browser"},
    {"ProductName", "Ünïcode Player ♫"},
};

class PeVersionInfoTest : public testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString build(const QString &name, const VersionStrings &strings,
                  PeKind kind = PeKind::Pe32Plus, const QString &table = "040904E4")
    {
        // On failure the builder's message is printed, but the path is still returned.
        const QString error = buildPlugIn(m_dir.path(), name, strings, kind, table);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return m_dir.filePath(name);
    }
};

TEST_F(PeVersionInfoTest, ReadsWhatPefileReadsFromPe32AndPe32Plus)
{
    for (const PeKind kind : {PeKind::Pe32, PeKind::Pe32Plus}) {
        const QString path = build("NPmidi.dll", kMidiPlugIn, kind);
        const auto info = readInfo(readFile(path));
        ASSERT_TRUE(info.has_value()) << int(kind);
        const QJsonObject peer = pefileStrings(path);
        // The two readers must agree on the number of strings and on every value.
        ASSERT_EQ(qsizetype(info->strings.size()), peer.size());
        for (const auto &[key, value] : info->strings)
            EXPECT_EQ(QString::fromStdString(value),
                      peer.value(QString::fromStdString(key)).toString())
                << key;
        // The lower-case key still finds FileExtents, so value() lookups ignore case.
        EXPECT_EQ(info->value("fileextents"), "mid|midi");
    }
}

TEST_F(PeVersionInfoTest, ListingFollowsTheStandardOrderWhateverTheFileOrder)
{
    const QByteArray file = readFile(build("NPmidi.dll", kMidiPlugIn));
    // Four keys come first in a fixed order, then the rest; lines are joined by CRLF with no break
    // after the last.
    EXPECT_EQ(PeVersionInfo::listing(bytesOf(file)),
              "CompanyName=Example Software\r\n"
              "FileDescription=Plays MIDI files in the browser\r\n"
              "FileVersion=3.1\r\n"
              "ProductName=Ünïcode Player ♫\r\n"
              "FileExtents=mid|midi\r\n"
              "MIMEType=audio/midi");
    const QByteArray bare = readFile(build("NPbare.dll", {}));
    // A library carrying only a string table and no VERSIONINFO gets the fixed not-found text.
    EXPECT_EQ(PeVersionInfo::listing(bytesOf(bare)), "No FileVersionInfo found");
}

TEST_F(PeVersionInfoTest, ConflictingPlugInsAreThoseThatClaimMidiFiles)
{
    struct Case
    {
        const char *name;
        VersionStrings strings;
        PeKind kind;
        const char *table;
        bool conflicts;
    };
    // The cases pin down what conflicting means: a mid extent matches regardless of case in both
    // the extents and the table ID, from PE32 or PE32+. The program's own plug-in names are
    // excluded however they claim MIDI. A MIDI MIME type without a MIDI extent does not count, and
    // a table other than 040904E4 is not consulted.
    const Case cases[] = {
        {"NPmidi.dll", {{"FileExtents", "mid|midi"}}, PeKind::Pe32Plus, "040904E4", true},
        {"NPmidi32.dll", {{"FileExtents", "mid|midi"}}, PeKind::Pe32, "040904E4", true},
        {"NPupper.dll", {{"FileExtents", "RMI|MID"}}, PeKind::Pe32, "040904e4", true},
        {"NPtvarium.dll", {{"FileExtents", "mid|midi"}}, PeKind::Pe32Plus, "040904E4", false},
        {"NPTVariumOld.dll", {{"FileExtents", "mid"}}, PeKind::Pe32, "040904E4", false},
        {"NPnoversion.dll", {}, PeKind::Pe32Plus, "040904E4", false},
        {"NPpdf.dll",
         {{"FileExtents", "pdf"}, {"MIMEType", "audio/midi"}},
         PeKind::Pe32Plus,
         "040904E4",
         false},
        {"NPgerman.dll", {{"FileExtents", "mid"}}, PeKind::Pe32Plus, "040704B0", false},
    };
    for (const Case &c : cases) {
        const QString path = build(c.name, c.strings, c.kind, c.table);
        EXPECT_EQ(TNavigatorPlugIns::conflicts(path), c.conflicts) << c.name;
    }
    // A file that does not exist is simply not conflicting.
    EXPECT_FALSE(TNavigatorPlugIns::conflicts(m_dir.filePath("NPmissing.dll")));
}

// Offsets of the structures a damaged file lies about, found by their names.
struct Layout
{
    qsizetype rsrcSectionHeader = -1; // the ".rsrc" section header
    qsizetype resourceRoot = -1;      // file offset of the resource directory
    qsizetype versionInfo = -1;       // the VS_VERSIONINFO block
    qsizetype stringTable = -1;       // the "040904E4" block
    qsizetype firstString = -1;       // the first String block
};

qsizetype findUtf16(const QByteArray &file, const char *text)
{
    // Builds the ASCII text as UTF-16LE by following each byte with a zero, the form in which
    // version resources store their keys.
    QByteArray needle;
    for (const char *c = text; *c; ++c)
        needle += QByteArray(1, *c) + '\0';
    return file.indexOf(needle);
}

quint32 u32At(const QByteArray &b, qsizetype at)
{
    // Little-endian; the top byte is widened to quint32 before shifting, so the shift by 24 stays
    // unsigned.
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

void putU16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(QByteArray &b, qsizetype at, quint32 v)
{
    // Low half first, matching the file's little-endian order.
    putU16(b, at, quint16(v & 0xFFFF));
    putU16(b, at + 2, quint16(v >> 16));
}

Layout layoutOf(const QByteArray &file)
{
    Layout l;
    // Section names are zero-padded to eight bytes in a section header, so the search includes the
    // padding.
    l.rsrcSectionHeader = file.indexOf(QByteArray(".rsrc\0\0\0", 8));
    if (l.rsrcSectionHeader >= 0)
        l.resourceRoot = u32At(file, l.rsrcSectionHeader + 20);
    // Each version block begins with three 16-bit fields (length, value length, type) before its
    // key, so stepping back 6 bytes from the key reaches the block.
    l.versionInfo = findUtf16(file, "VS_VERSION_INFO") - 6;
    l.stringTable = findUtf16(file, "040904E4") - 6;
    l.firstString = findUtf16(file, "CompanyName") - 6;
    return l;
}

TEST_F(PeVersionInfoTest, DamagedFilesHaveNoVersionInformationAndNeverCrash)
{
    for (const PeKind kind : {PeKind::Pe32, PeKind::Pe32Plus}) {
        const QByteArray good = readFile(build("NPmidi.dll", kMidiPlugIn, kind));
        const Layout at = layoutOf(good);
        // A name that was not found gives -1 - 6 = -7, so these asserts fail unless every
        // structure was found, in nesting order.
        ASSERT_GT(at.resourceRoot, 0);
        ASSERT_GT(at.versionInfo, at.resourceRoot);
        ASSERT_GT(at.stringTable, at.versionInfo);
        ASSERT_GT(at.firstString, at.stringTable);
        // Offset 0x3C holds the offset of the PE signature, the base for the header fields patched
        // below.
        const qsizetype peHeader = u32At(good, 0x3C);

        struct Damage
        {
            const char *what;
            std::function<void(QByteArray &)> apply;
        };
        // Relative to the PE signature, +6 is the section count, +20 the optional header's size
        // and +24 its magic; in the section header, +16 is the raw size and +20 the raw offset.
        const Damage damages[] = {
            {"empty", [](QByteArray &b) { b.clear(); }},
            {"not MZ", [](QByteArray &b) { b[0] = 'X'; }},
            {"PE header beyond the end", [](QByteArray &b) { putU32(b, 0x3C, 0xFFFFFFF0); }},
            {"PE header at the last bytes",
             [](QByteArray &b) { putU32(b, 0x3C, quint32(b.size() - 2)); }},
            {"unknown optional header",
             [peHeader](QByteArray &b) { putU16(b, peHeader + 24, 0x1234); }},
            {"optional header claims too little room",
             [peHeader](QByteArray &b) { putU16(b, peHeader + 20, 8); }},
            {"a million sections", [peHeader](QByteArray &b) { putU16(b, peHeader + 6, 0xFFFF); }},
            {"resource section beyond the end",
             [at](QByteArray &b) { putU32(b, at.rsrcSectionHeader + 20, 0x7FFFFFF0); }},
            {"resource section longer than the file",
             [at](QByteArray &b) { putU32(b, at.rsrcSectionHeader + 16, 0xFFFFFFF0); }},
            {"directory claiming 65535 entries, none of them the version",
             [at](QByteArray &b) {
                 // The root's id-entry count at offset 14 claims 65535 entries, while the first
                 // entry at offset 16 gets an id that is not the version type.
                 putU16(b, at.resourceRoot + 14, 0xFFFF);
                 putU32(b, at.resourceRoot + 16, 17);
             }},
            {"directory entry pointing at itself",
             [at](QByteArray &b) { putU32(b, at.resourceRoot + 20, 0x80000000); }},
            {"directory entry pointing beyond the section",
             [at](QByteArray &b) { putU32(b, at.resourceRoot + 20, 0x8FFFFFF0); }},
            {"version block longer than its resource",
             [at](QByteArray &b) { putU16(b, at.versionInfo, 0xFFFF); }},
            {"version block shorter than its header",
             [at](QByteArray &b) { putU16(b, at.versionInfo, 2); }},
            {"fixed information longer than the block",
             [at](QByteArray &b) { putU16(b, at.versionInfo + 2, 0xFFFF); }},
            {"string table longer than its parent",
             [at](QByteArray &b) { putU16(b, at.stringTable, 0xFFFF); }},
            {"string of zero length", [at](QByteArray &b) { putU16(b, at.firstString, 0); }},
            {"key without terminator",
             [at](QByteArray &b) {
                 // Every 16-bit unit from the key to the block's end becomes 'A', so no zero ends
                 // the key inside the block.
                 const qsizetype key = at.versionInfo + 6;
                 const quint16 length = quint8(b[at.versionInfo]) | quint8(b[at.versionInfo + 1])
                                                                        << 8;
                 for (qsizetype i = key; i < at.versionInfo + length; i += 2)
                     putU16(b, i, 'A');
             }},
            {"truncated inside the version block",
             [at](QByteArray &b) { b.truncate(at.stringTable + 10); }},
        };
        for (const Damage &d : damages) {
            // Each damage starts from a fresh copy of the good file.
            QByteArray file = good;
            d.apply(file);
            // Both the structured read and the listing must report nothing.
            EXPECT_FALSE(readInfo(file).has_value()) << d.what << " " << int(kind);
            EXPECT_EQ(PeVersionInfo::listing(bytesOf(file)), "No FileVersionInfo found") << d.what;
        }

        // Every cut and every single byte overwritten: a clean answer each time, and a cut
        // file never invents strings.
        const auto full = readInfo(good);
        // Every prefix of the file yields either no information or exactly as many strings as the
        // whole file.
        for (qsizetype cut = 0; cut < good.size(); ++cut) {
            const auto info = readInfo(good.left(cut));
            if (info) {
                EXPECT_EQ(info->strings.size(), full->strings.size()) << cut;
            }
        }
        // Each byte is inverted in turn; only finishing without a crash is required.
        for (qsizetype i = 0; i < good.size(); ++i) {
            QByteArray file = good;
            file[i] = char(~quint8(file[i]));
            (void)readInfo(file);
        }
    }
}

// Inputs the version reader's fuzzer kept, and those it once found troublesome.
TEST(PeVersionFuzzFindings, EveryKeptInputIsHandledCleanly)
{
    // The folders are located relative to TV_SOURCE_DIR from the environment.
    const QString source = qEnvironmentVariable("TV_SOURCE_DIR");
    int seen = 0;
    for (const QString folder :
         {"/tests/shell/fuzz-regressions", "/fuzz/pe-seeds", "/fuzz/pe-corpus"}) {
        const QDir dir(source + folder);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            const QByteArray bytes = readFile(dir.filePath(name));
            const auto info = readInfo(bytes);
            // lines() is called too, so formatting whatever was read is exercised.
            if (info)
                (void)info->lines();
            ++seen;
        }
    }
    // At least one input must have been read, so missing or empty folders cannot let the test pass
    // silently.
    EXPECT_GT(seen, 0);
}

} // namespace
