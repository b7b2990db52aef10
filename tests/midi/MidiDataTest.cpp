/*
 * Tests how TMidiData reads Standard MIDI File bytes. First comes a table of malformed files: each
 * must throw a given exception type and message and leave the model as empty as a fresh one. Then
 * come reader tests that trace exact records, with absolute times, running status and data blocks.
 * They also cover the appended End of Track, the event-store limit, header fields and the longest
 * meta and SysEx events. The last tests check loading through setActive and file-type detection by
 * a file's first bytes.
 */
#include "midi/MidiData.h"
#include "SmfBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Says which of the test's catch clauses must receive the failure. The clauses are tried in order,
// so General means the error was neither of the first two types.
enum class Raised { MidiData, VirtualMemory, General };

// The name becomes the parameterized test's instance name, so it must be unique and made only of
// letters, digits and underscores.
struct BadFile
{
    const char *name;
    Bytes bytes;
    const char *message;
    Raised raised;
};

// A file whose track chunk says it holds `length` bytes but holds `body`.
Bytes lyingTrack(std::uint32_t length, const Bytes &body)
{
    // The declared length is written as given, so it can exceed the body. In
    // ChunkShorterThanItsLength, 100 bytes are declared but only the End of Track follows, so the
    // reader runs off the file and gets "Stream read error".
    return concat({header(1, 1, 96), {'M', 'T', 'r', 'k'}, bigEndian32(length), body});
}

// Gives the MThd chunk any length. With 5 the fixed fields do not fit ("Invalid MIDI header
// size"). With 4000 and six bytes, the extra header reaches past the file end.
Bytes headerOfLength(std::uint32_t length, const Bytes &body)
{
    return concat({{'M', 'T', 'h', 'd'}, bigEndian32(length), body});
}

std::vector<BadFile> badFiles()
{
    // The note is placed after an End of Track or an unterminated SysEx, so bytes remain where the
    // reader must reject them.
    const Bytes note = noteOn(0);
    // The limits here are one past the accepted cases below. 95325 F8 records plus the End of
    // Track make 95326, one more than the 95324 + 1 that fill the store. A 65535-byte meta record,
    // type byte included, is one over 65534 + 1, and a 65536-byte SysEx is one over 65535. Nine
    // deltas of 0x0FFFFFFF add up to 2415919095, which is past INT32_MAX, while eight would make
    // 2147483640. Forty 0xFF bytes make a variable-length number that never ends in time.
    return {
        {"NotMThd", concat({chunk("MThx", {0, 1, 0, 0, 0, 96})}), "Invalid MIDI file ID",
         Raised::MidiData},
        {"HeaderOfFive", headerOfLength(5, {0, 1, 0, 0, 0}), "Invalid MIDI header size",
         Raised::MidiData},
        {"TrackNotMTrk", concat({header(1, 1, 96), chunk("MTrx", endOfTrack())}),
         "Invalid track start ID", Raised::MidiData},
        {"BytesAfterEndOfTrack", smf(96, {concat({endOfTrack(), note})}), "Unexpected end of track",
         Raised::MidiData},
        {"UnterminatedSysExThenNote", smf(96, {concat({{0x00, 0xF0, 0x02, 0x43, 0x12}, note})}),
         "Error in Sysex", Raised::MidiData},
        {"DataByteFirst", smf(96, {{0x00, 0x3C, 0x40}}), "Error in Running Status",
         Raised::MidiData},
        {"DataByteAfterOnlyMeta", smf(96, {concat({tempo(0, 500000), {0x00, 0x3C, 0x40}})}),
         "Error in Running Status", Raised::MidiData},
        {"TooManyEvents", smf(96, {concat({repeat({0x00, 0xF8}, 95325), endOfTrack()})}),
         "Size exceeds capacity", Raised::VirtualMemory},
        {"FullTrackWithoutEndOfTrack", smf(96, {repeat({0x00, 0xF8}, 95325)}),
         "Size exceeds capacity", Raised::VirtualMemory},
        {"MetaPastChunkEnd", smf(96, {{0x00, 0xFF, 0x01, 0x05, 'A', 'B'}}),
         "Error in second parse pass", Raised::General},
        {"FewerChunksThanHeaderSays",
         concat({header(1, 3, 96), track(endOfTrack()), track(endOfTrack())}), "Stream read error",
         Raised::General},
        {"ChunkShorterThanItsLength", lyingTrack(100, endOfTrack()), "Stream read error",
         Raised::General},
        {"ExtraHeaderPastFileEnd", headerOfLength(4000, {0, 1, 0, 0, 0, 96}), "Stream read error",
         Raised::General},
        {"EmptyFile", {}, "Stream read error", Raised::General},
        // Reads past the end of a chunk never leave it.
        {"NoteCutShort", smf(96, {{0x00, 0x90, 0x3C}}), "Track data ends inside an event",
         Raised::MidiData},
        {"DeltaTimeCutShort", smf(96, {concat({note, {0x81}})}), "Track data ends inside an event",
         Raised::MidiData},
        {"StatusMissing", smf(96, {concat({note, {0x00}})}), "Track data ends inside an event",
         Raised::MidiData},
        {"SysExPastChunkEnd", smf(96, {{0x00, 0xF0, 0x05, 0x43, 0xF7}}),
         "Track data ends inside an event", Raised::MidiData},
        {"MetaTypeMissing", smf(96, {{0x00, 0xFF}}), "Track data ends inside an event",
         Raised::MidiData},
        {"TooManyTracks", header(1, 257, 96), "Too many tracks (more than 256)", Raised::MidiData},
        {"MetaTooLong", smf(96, {concat({{0x00, 0xFF, 0x01}, vlq(65535)})}), "Meta event too long",
         Raised::MidiData},
        {"SysExTooLong", smf(96, {concat({{0x00, 0xF0}, vlq(65536)})}), "Sysex event too long",
         Raised::MidiData},
        {"TimePastInt32", smf(96, {repeat(noteOn(0x0FFFFFFF), 9)}), "Event time out of range",
         Raised::MidiData},
        {"EndlessDeltaTime", smf(96, {concat({repeat({0xFF}, 40), {0x7F, 0x90, 0x3C, 0x40}})}),
         "Event time out of range", Raised::MidiData},
        {"EndlessSysExLength", smf(96, {concat({{0x00, 0xF0}, repeat({0xFF}, 40), {0x7F}})}),
         "Sysex event too long", Raised::MidiData},
    };
}

class BadFileTest : public testing::TestWithParam<BadFile>
{
};

// A valid two-note file is loaded first, so a track is in slot 1 that the failed load has to
// clear.
TEST_P(BadFileTest, FailsWithItsMessageAndLeavesTheModelCleared)
{
    const BadFile &bad = GetParam();
    TMidiData model;
    // Something loaded before must not survive the failed load.
    model.loadFromMemory(smf(480, {noteOn(0), noteOn(0)}));
    ASSERT_NE(model.GetTrack(1), nullptr);
    try {
        model.loadFromMemory(bad.bytes);
        // Reached only if loading did not throw.
        FAIL() << "loaded";
    } catch (const EMidiData &error) {
        EXPECT_EQ(bad.raised, Raised::MidiData);
        EXPECT_STREQ(error.what(), bad.message);
    } catch (const EVirtualMemory &error) {
        EXPECT_EQ(bad.raised, Raised::VirtualMemory);
        EXPECT_STREQ(error.what(), bad.message);
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(bad.raised, Raised::General);
        EXPECT_STREQ(error.what(), bad.message);
    }
    // These are the same values a fresh model reports (PPQN 180 is checked in
    // ActiveLoadsAndClears), so a failed load resets to the default state.
    EXPECT_FALSE(model.Active());
    EXPECT_EQ(model.NumTracks(), 0);
    EXPECT_EQ(model.PPQN(), 180);
    EXPECT_EQ(model.format(), 1);
    EXPECT_TRUE(model.extraHeader().empty());
    for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot)
        EXPECT_EQ(model.GetTrack(slot), nullptr) << slot;
}

// Each instance is named after its BadFile, so a failure shows which malformed file broke.
INSTANTIATE_TEST_SUITE_P(Reader, BadFileTest, testing::ValuesIn(badFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

// The records of a track as (time, status, data0, data1, length) for compact comparison.
struct Row
{
    // For block records, data0 and data1 are zero (see rows()), so block contents are compared
    // separately with blockOf.
    int time, status, data0, data1, length;
    bool operator==(const Row &) const = default;
};

// Lets gtest print rows that differ, with the status in hex.
std::ostream &operator<<(std::ostream &out, const Row &r)
{
    return out << "{" << r.time << ", 0x" << std::hex << r.status << std::dec << ", " << r.data0
               << ", " << r.data1 << ", " << r.length << "}";
}

// Data fields of block records are zeroed, so the expected rows do not depend on them.
std::vector<Row> rows(const TMidiTrack &track)
{
    std::vector<Row> out;
    for (const TMidiEvent &e : track.events()) {
        const bool block = e.hasBlock();
        out.push_back(
            {e.time(), e.status(), block ? 0 : e.data1(), block ? 0 : e.data2(), e.length()});
    }
    return out;
}

// Copies the event's block into a vector so it can be compared with ==.
Bytes blockOf(const TMidiTrack &track, int index)
{
    const auto data = track.eventData(track.GetEvent(index));
    return Bytes(data.begin(), data.end());
}

TEST(Reader, RecordsHoldAbsoluteTimesRunningStatusAndBlocks)
{
    // Running status across a meta event, a one-byte channel message, a system real-time
    // byte, a SysEx split into a continuation, and a tempo meta.
    const Bytes body = {
        0x00, 0x90, 0x3C, 0x40,                   // note on
        0x10, 0xFF, 0x01, 0x02, 'h',  'i',        // text meta
        0x20, 0x3C, 0x00,                         // running status 0x90
        0x00, 0xC5, 0x07,                         // program change: one data byte
        0x08, 0x09,                               // running status 0xC5
        0x00, 0xF8,                               // one byte
        0x00, 0xF0, 0x02, 0x43, 0x12,             // unterminated SysEx
        0x81, 0x00, 0xF7, 0x02, 0x13, 0xF7,       // its continuation, delta 128
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
        0x00, 0xFF, 0x2F, 0x00,
    };
    TMidiData model;
    model.loadFromMemory(smf(96, {body}));
    const TMidiTrack *t = model.GetTrack(0);
    ASSERT_NE(t, nullptr);
    // Times add the deltas: 0, then 16, then 16+32=48, 48, 48+8=56, 56, 56, and delta 0x81 0x00 =
    // 128 gives 184. A meta event does not break running status, and a one-byte F8 has no block. A
    // meta's block starts with its type byte, so the tempo block is 1+3=4 bytes and the End of
    // Track block is 1 byte.
    const std::vector<Row> expected = {
        {0, 0x90, 0x3C, 0x40, 0}, {16, 0xFF, 0, 0, 3},    {48, 0x90, 0x3C, 0x00, 0},
        {48, 0xC5, 0x07, 0, 0},   {56, 0xC5, 0x09, 0, 0}, {56, 0xF8, 0, 0, 0},
        {56, 0xF0, 0, 0, 2},      {184, 0xF7, 0, 0, 2},   {184, 0xFF, 0, 0, 4},
        {184, 0xFF, 0, 0, 1},
    };
    EXPECT_EQ(rows(*t), expected);
    EXPECT_EQ(blockOf(*t, 1), (Bytes{0x01, 'h', 'i'}));
    EXPECT_EQ(blockOf(*t, 6), (Bytes{0x43, 0x12}));
    EXPECT_EQ(blockOf(*t, 7), (Bytes{0x13, 0xF7}));
    EXPECT_EQ(blockOf(*t, 8), (Bytes{0x51, 0x07, 0xA1, 0x20}));
    EXPECT_TRUE(t->eventData(t->GetEvent(0)).empty());
    // The first program change (0xC5 0x07) gives 7, and the first channel message, 0x90, gives
    // channel 0.
    EXPECT_EQ(t->firstProgram(), 7);
    EXPECT_EQ(t->firstChannel(), 0);
    EXPECT_TRUE(model.Active());
    EXPECT_FALSE(model.modified());
}

TEST(Reader, TrackWithoutEndOfTrackGetsOneAfterItsLastEvent)
{
    TMidiData model;
    // The three notes land at 0, 96 and 96. The appended End of Track takes the last event's time,
    // 96.
    model.loadFromMemory(smf(96, {concat({noteOn(0), noteOn(96), noteOn(0)})}));
    const TMidiTrack *t = model.GetTrack(0);
    ASSERT_EQ(t->EventCount(), 4);
    EXPECT_EQ(t->GetEvent(3).time(), 96);
    EXPECT_EQ(t->GetEvent(3).status(), 0xFF);
    EXPECT_EQ(blockOf(*t, 3), Bytes{0x2F});
    // Loading is not a modification, even though the reader inserted the record.
    EXPECT_FALSE(model.modified());
}

TEST(Reader, TrackFillingTheWholeStoreLoads)
{
    TMidiData model;
    // 95324 records plus the End of Track make exactly kMaxEvents, which the next line asserts.
    model.loadFromMemory(smf(96, {concat({repeat({0x00, 0xF8}, 95324), endOfTrack()})}));
    EXPECT_EQ(model.GetTrack(0)->EventCount(), TMidiTrack::kMaxEvents);
    // Committed memory follows the records, a page at most beyond them.
    EXPECT_LE(model.committedBytes(), std::size_t(TMidiTrack::kCapacityBytes) + 4096);
}

TEST(Reader, HeaderFieldsExtraHeaderAndEmptyChunks)
{
    for (std::uint16_t format : {0, 1, 2}) {
        // The header length is 8, so the two bytes after the six standard ones (0xAB 0xCD) are
        // kept as the extra header. 0x01E0 is a division of 480, and all three formats accept
        // three tracks.
        const Bytes bytes = concat({{'M', 'T', 'h', 'd'},
                                    bigEndian32(8),
                                    {0, std::uint8_t(format), 0, 3, 0x01, 0xE0, 0xAB, 0xCD},
                                    track(endOfTrack()),
                                    track({}),
                                    track(noteOn(5))});
        TMidiData model;
        model.loadFromMemory(bytes);
        EXPECT_EQ(model.format(), format);
        EXPECT_EQ(model.NumTracks(), 3);
        EXPECT_EQ(model.PPQN(), 480);
        EXPECT_EQ(Bytes(model.extraHeader().begin(), model.extraHeader().end()),
                  (Bytes{0xAB, 0xCD}));
        ASSERT_NE(model.GetTrack(0), nullptr);
        EXPECT_EQ(model.GetTrack(1), nullptr); // a chunk of length 0
        ASSERT_NE(model.GetTrack(2), nullptr);
        EXPECT_EQ(model.GetTrack(2)->GetEvent(0).time(), 5);
        // Only three tracks are declared, and -1 and 256 are outside the slots, so each gives
        // null.
        EXPECT_EQ(model.GetTrack(3), nullptr);
        EXPECT_EQ(model.GetTrack(-1), nullptr);
        EXPECT_EQ(model.GetTrack(256), nullptr);
    }
}

TEST(Reader, DivisionWithTopBitSetIsTakenAsTicks)
{
    TMidiData model;
    // The division's top bit is set, yet PPQN reports the 16-bit value unchanged.
    model.loadFromMemory(smf(0xE728, {endOfTrack()}));
    EXPECT_EQ(model.PPQN(), 0xE728);
}

TEST(Reader, LongestMetaAndSysExFitTheLengthField)
{
    // The meta record length counts the type byte: 65534 + 1 = 65535. The SysEx's declared 65535
    // bytes include its closing F7, which stays as the block's last byte.
    const Bytes meta = concat({{0x00, 0xFF, 0x01}, vlq(65534), Bytes(65534, 'x')});
    const Bytes sysEx = concat({{0x00, 0xF0}, vlq(65535), Bytes(65534, 0x11), {0xF7}});
    TMidiData model;
    model.loadFromMemory(smf(96, {concat({meta, sysEx, endOfTrack()})}));
    const TMidiTrack *t = model.GetTrack(0);
    EXPECT_EQ(t->GetEvent(0).length(), 65535);
    EXPECT_EQ(t->eventData(t->GetEvent(0)).size(), 65535u);
    EXPECT_EQ(t->GetEvent(1).length(), 65535);
    EXPECT_EQ(t->eventData(t->GetEvent(1)).back(), 0xF7);
}

TEST(Reader, NameEventIsTheLastTrackNameAndFollowsInsertions)
{
    // Two track-name metas, A then B, and a note on channel 1, with no program change.
    const Bytes body = {0x00, 0xFF, 0x03, 0x01, 'A',  0x10, 0xFF, 0x03, 0x01,
                        'B',  0x10, 0x91, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    TMidiData model;
    model.loadFromMemory(smf(96, {body}));
    TMidiTrack *t = model.GetTrack(0);
    ASSERT_NE(t->nameEvent(), nullptr);
    // The event's index comes from subtracting the start of the event array from the name-event
    // pointer.
    EXPECT_EQ(blockOf(*t, int(t->nameEvent() - t->events().data())), (Bytes{0x03, 'B'}));
    EXPECT_EQ(t->firstChannel(), 1);
    EXPECT_EQ(t->firstProgram(), -1);
    // Inserting at time 0 moves the records. The name event must still resolve to B afterward, and
    // the insertion marks the model modified.
    t->InsertEvent(0, 0xB1, 7, 100);
    EXPECT_EQ(blockOf(*t, int(t->nameEvent() - t->events().data())), (Bytes{0x03, 'B'}));
    EXPECT_TRUE(model.modified());
}

TEST(Model, ActiveLoadsAndClears)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("song.mid");
    const Bytes bytes = smf(240, {noteOn(0)});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    file.close();

    TMidiData model;
    EXPECT_FALSE(model.Active());
    EXPECT_EQ(model.PPQN(), 180);
    // setActive(true) loads the named file. The PPQN becomes 240 from the file, and deactivating
    // restores the default 180.
    model.setFileName(path.toStdString());
    model.setActive(true);
    EXPECT_TRUE(model.Active());
    EXPECT_EQ(model.PPQN(), 240);
    model.setActive(true); // the same value: nothing happens
    EXPECT_NE(model.GetTrack(0), nullptr);
    model.setActive(false);
    EXPECT_EQ(model.GetTrack(0), nullptr);
    EXPECT_EQ(model.PPQN(), 180);

    // With no file name, activation gives an empty model with no tracks, and a later setPPQN
    // counts as a modification.
    model.setFileName("");
    model.setActive(true);
    EXPECT_TRUE(model.Active());
    EXPECT_EQ(model.NumTracks(), 0);
    model.setPPQN(96);
    EXPECT_TRUE(model.modified());

    model.setActive(false);
    // A missing file and a directory must both throw an error starting with Cannot open file and a
    // quote, and leave the model inactive.
    for (const QString &unreadable : {dir.filePath("missing.mid"), dir.path()}) {
        model.setFileName(unreadable.toStdString());
        try {
            model.setActive(true);
            FAIL() << "loaded " << unreadable.toStdString();
        } catch (const std::runtime_error &error) {
            // rfind with position 0 matches only at the start, so this checks a prefix.
            EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"", 0), 0u)
                << error.what();
        }
        EXPECT_FALSE(model.Active());
    }
}

TEST(Model, FileKindByFirstBytes)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int kind;
        std::int64_t size;
    };
    // The expected kinds: 1 for MThd, 2 for RIFF with RMID, 0 for another readable file, and -1
    // for three bytes or an empty file. The size is reported for the first three, and -1 gives
    // size 0.
    const Case cases[] = {
        {"a.mid", QByteArray("MThd\0\0\0\6", 8), 1, 8},
        {"b.rmi", QByteArray("RIFF....RMIDdata"), 2, 16},
        {"c.txt", QByteArray("hello"), 0, 5},
        {"d.mid", QByteArray("MTh"), -1, 0},
        {"e.mid", QByteArray(), -1, 0},
    };
    for (const Case &c : cases) {
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // The 77 shows whether MidiFileKind wrote the size out.
        std::int64_t size = 77;
        EXPECT_EQ(MidiFileKind(dir.filePath(c.name).toStdString(), size), c.kind) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
    }
    std::int64_t size = 77;
    // A path that does not exist gives -1 and resets the size to 0. A directory also gives -1.
    EXPECT_EQ(MidiFileKind(dir.filePath("none").toStdString(), size), -1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(MidiFileKind(dir.path().toStdString(), size), -1);
}

} // namespace
