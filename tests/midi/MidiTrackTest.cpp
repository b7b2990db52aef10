/*
 * Exercises TMidiTrack's time-ordered event records and the TVirtualMemory store beneath them.
 * Events are inserted by time into a track that already ends with an End of Track meta event; only
 * the first insert into an empty track needs none. The tests then check order, searches by time,
 * bounds errors, copying of data blocks and committed memory. A track with a null owner works on
 * its own, and a track with a TMidiData owner marks that owner modified on insertion.
 */
#include "midi/MidiData.h"
#include "midi/VirtualMemory.h"

#include <gtest/gtest.h>

namespace {

// The one-byte block that, with the meta status, makes an End of Track.
const std::uint8_t kEnd[] = {MidiMeta::kEndOfTrack};

// Event times in storage order.
std::vector<int> times(const TMidiTrack &track)
{
    std::vector<int> out;
    for (const TMidiEvent &e : track.events())
        out.push_back(e.time());
    return out;
}

TEST(Track, FindEventSettlesInRunsOfEqualTimes)
{
    // Insertions need a closing End of Track to place records before it.
    TMidiTrack track(nullptr);
    track.InsertEvent(20, MidiStatus::kMeta, kEnd);
    for (int time : {10, 0, 10, 0, 10})
        track.InsertEvent(time, 0x90, 60, 1);
    ASSERT_EQ(times(track), (std::vector<int>{0, 0, 10, 10, 10, 20}));
    struct Case
    {
        int ticks;
        TFindMode mode;
        int index;
    };
    // Between runs both modes give the next later event: 5 gives 2 and 15 gives 5. Before the
    // first event they give 0, and past the last they give -1.
    const Case cases[] = {
        {-5, TFindMode::FirstOfRun, 0}, {0, TFindMode::FirstOfRun, 0},
        {0, TFindMode::LastOfRun, 1},   {5, TFindMode::FirstOfRun, 2},
        {5, TFindMode::LastOfRun, 2},   {10, TFindMode::FirstOfRun, 2},
        {10, TFindMode::LastOfRun, 4},  {15, TFindMode::LastOfRun, 5},
        {20, TFindMode::LastOfRun, 5},  {21, TFindMode::FirstOfRun, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(track.FindEvent(c.ticks, c.mode), c.index) << c.ticks << " " << int(c.mode);
    // Any-of-run stays where the search met the run.
    const int any = track.FindEvent(10, TFindMode::AnyOfRun);
    EXPECT_GE(any, 2);
    EXPECT_LE(any, 4);
    // An empty track finds nothing.
    EXPECT_EQ(TMidiTrack(nullptr).FindEvent(0, TFindMode::FirstOfRun), -1);
}

TEST(Track, InsertKeepsTheClosingEndOfTrackLast)
{
    TMidiData owner;
    TMidiTrack track(&owner);
    track.InsertEvent(50, MidiStatus::kMeta, kEnd);
    track.InsertEvent(0, 0x90, 60, 100);
    EXPECT_TRUE(owner.modified());

    // At the end's time: before it.
    track.InsertEvent(50, 0x80, 60, 0);
    // After the end's time: the end moves to it and stays last.
    track.InsertEvent(80, 0x90, 62, 100);
    // Among equal times: after the others.
    track.InsertEvent(0, 0xB0, 7, 90);
    ASSERT_EQ(track.EventCount(), 5);
    // The control change lands after the note already at 0. The End of Track, moved from 50 to 80,
    // stays after the new note at 80.
    EXPECT_EQ(times(track), (std::vector<int>{0, 0, 50, 80, 80}));
    EXPECT_EQ(track.GetEvent(1).status(), 0xB0);
    EXPECT_EQ(track.GetEvent(2).status(), 0x80);
    EXPECT_EQ(track.GetEvent(3).data1(), 62);
    EXPECT_EQ(track.GetEvent(4).status(), 0xFF);
    EXPECT_EQ(track.eventData(track.GetEvent(4))[0], MidiMeta::kEndOfTrack);
}

TEST(Track, InsertAfterEveryRecordWithoutEndOfTrackFails)
{
    TMidiTrack track(nullptr);
    // The first insert into an empty track succeeds without an End of Track; the next, later one
    // throws and leaves one event.
    track.InsertEvent(10, 0x90, 60, 100);
    EXPECT_THROW(
        {
            try {
                track.InsertEvent(11, 0x80, 60, 0);
            } catch (const EMidiData &e) {
                EXPECT_STREQ(e.what(), "System error inserting event");
                throw;
            }
        },
        EMidiData);
    EXPECT_EQ(track.EventCount(), 1);
}

TEST(Track, InsertGrowsPastTheFirstThousandRecords)
{
    TMidiTrack track(nullptr);
    track.InsertEvent(5000, MidiStatus::kMeta, kEnd);
    for (int i = 0; i < 3000; ++i)
        track.InsertEvent(i, 0x90, std::uint8_t(i % 128), 1);
    // Each insert lands before the End of Track at 5,000, and the notes keep their insertion
    // order.
    ASSERT_EQ(track.EventCount(), 3001);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(track.GetEvent(i).data1(), i % 128) << i;
    // Whole pages of records: about 11 bytes an event.
    EXPECT_LE(track.committedBytes(), 3 * 11264 + 4096 + 64);
}

TEST(Track, GetEventOutOfRange)
{
    TMidiTrack track(nullptr);
    track.InsertEvent(0, 0x90, 60, 100);
    // Indexes just below and just past a one-event track both throw.
    for (int index : {-1, 1}) {
        try {
            track.GetEvent(index);
            FAIL() << index;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Invalid event no");
        }
    }
}

TEST(Track, InsertedBlocksAreCopied)
{
    TMidiTrack track(nullptr);
    std::uint8_t text[] = {0x01, 'a', 'b'};
    track.InsertEvent(0, MidiStatus::kMeta, text);
    // Changing the caller's buffer afterwards must not reach the stored block.
    text[1] = 'z';
    const auto data = track.eventData(track.GetEvent(0));
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()),
              (std::vector<std::uint8_t>{0x01, 'a', 'b'}));
    EXPECT_EQ(track.GetEvent(0).length(), 3);
    // A meta status inserted without a block has an empty one.
    track.InsertEvent(0, MidiStatus::kMeta);
    EXPECT_TRUE(track.eventData(track.GetEvent(1)).empty());
    // A block with a channel status such as note-on is refused.
    EXPECT_THROW(track.InsertEvent(0, 0x90, text), EMidiData);
}

TEST(VirtualMemory, CommitsAsItGrowsAndRefusesBeyondCapacity)
{
    // 10 bytes in use within a capacity of 100,000 commit one 4,096-byte page.
    TVirtualMemory store(100000, 10);
    EXPECT_EQ(store.size(), 10);
    EXPECT_EQ(store.committedBytes(), 4096u);
    store.base()[9] = 1;
    const std::uint8_t *base = store.base();
    store.setSize(50000);
    EXPECT_EQ(store.base(), base); // never moves
    store.base()[49999] = 2;
    // 50,000 bytes need 13 pages of 4,096 bytes, which is 53,248.
    EXPECT_EQ(store.committedBytes(), 53248u);
    try {
        store.setSize(100001);
        FAIL();
    } catch (const EVirtualMemory &e) {
        EXPECT_STREQ(e.what(), "Size exceeds capacity");
    }
    // The refused resize leaves the size as it was.
    EXPECT_EQ(store.size(), 50000);
    // A range fits only if it lies wholly between base and base plus size; null is refused even
    // with length zero.
    EXPECT_TRUE(store.fits(store.base() + 49990, 10));
    EXPECT_FALSE(store.fits(store.base() + 49990, 11));
    EXPECT_FALSE(store.fits(store.base() - 1, 1));
    EXPECT_FALSE(store.fits(nullptr, 0));
}

} // namespace
