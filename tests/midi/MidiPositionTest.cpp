/*
 * Checks TMidiPosition against small Standard MIDI Files built in memory. It covers the whole-file
 * duration in milliseconds, whole seconds read from files on disk by MidiFileSeconds, and bar,
 * beat and tick positions under time signatures. Each case loads bytes into a TMidiData and
 * attaches a position to it, by setModel or the constructor, before querying it, so the model must
 * outlive the position. One table of Timing cases drives a parameterised test. The other tests
 * walk a position forward, backward, across a model switch and into a copy.
 */
#include "midi/MidiPosition.h"
#include "SmfBuilder.h"
#include "midi/MidiData.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A time-signature meta event after delta ticks; power is the denominator as a power of two, and
// the last two bytes are fixed.
Bytes timeSignature(std::uint32_t delta, std::uint8_t numerator, std::uint8_t power)
{
    return concat({vlq(delta), {0xFF, 0x58, 0x04, numerator, power, 24, 8}});
}

// A short text meta event, used as an event that is neither a note nor a tempo.
Bytes text(std::uint32_t delta)
{
    return concat({vlq(delta), {0xFF, 0x01, 0x02, 'h', 'i'}});
}

// The model lives only inside this call; the position is attached, asked for the duration and
// discarded.
std::int64_t durationMs(const Bytes &bytes)
{
    TMidiData model;
    model.loadFromMemory(bytes);
    TMidiPosition position;
    position.setModel(&model);
    return position.DurationMs();
}

struct Timing
{
    const char *name;
    Bytes bytes;
    std::int64_t milliseconds;
};

std::vector<Timing> timings()
{
    // Expected values are ticks over division times milliseconds a quarter. For example, 9,600
    // ticks at 96 a quarter are 100 quarters of 500 ms, 50,000. In EachTempoSegmentTruncates each
    // one-tick segment of 500/3 ms counts as 166, so three give 498 rather than 500. In
    // TempoMapReachesPastTrackZeroEnd the tempo set at tick 96 still times the second track's note
    // at 192: 500 + 100.
    return {
        {"NoTempoIs500PerQuarter", smf(96, {noteOn(9600)}), 50000},
        {"Tempo500000Is500", smf(480, {concat({tempo(0, 500000), noteOn(480)})}), 500},
        {"Tempo468750Truncates", smf(480, {concat({tempo(0, 468750), noteOn(480)})}), 468},
        {"TempoChangeMidway", smf(480, {concat({tempo(960, 250000), noteOn(960)})}), 1500},
        {"TrailingMetaAfterRestNotCounted",
         smf(96, {concat({noteOn(96), text(9600), endOfTrack(960)})}), 500},
        {"TempoInSecondTrackIgnored", smf(96, {noteOn(96), concat({tempo(0, 250000), noteOn(96)})}),
         500},
        {"LongestTrackCounts", smf(96, {noteOn(96), concat({noteOn(0), noteOn(192)})}), 1000},
        {"MetaOnlyTrackCountsItsFirstEvent", smf(96, {concat({noteOn(96)}), concat({text(480)})}),
         2500},
        {"EachTempoSegmentTruncates",
         smf(3, {concat({tempo(0, 500000), tempo(1, 500000), tempo(1, 500000), noteOn(1)})}), 498},
        {"TempoMapReachesPastTrackZeroEnd",
         smf(96, {concat({noteOn(96), tempo(0, 100000), endOfTrack()}), noteOn(192)}), 500 + 100},
        {"ShortTempoSkipped", smf(96, {concat({{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, noteOn(96)})}),
         500},
        {"SysExAtEndNotCounted",
         smf(96, {concat({noteOn(96), {0x60, 0xF0, 0x02, 0x7E, 0xF7}, endOfTrack()})}), 500},
        {"NoEvents", concat({header(1, 1, 96), track({})}), 0},
        // 16,777 ms per quarter at one tick per quarter: beyond 32-bit milliseconds.
        {"LongFileDoesNotWrap", smf(1, {concat({tempo(0, 0xFFFFFF), noteOn(200000)})}), 3355400000},
    };
}

class TimingTest : public testing::TestWithParam<Timing>
{
};

TEST_P(TimingTest, DurationMs)
{
    EXPECT_EQ(durationMs(GetParam().bytes), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Timeline, TimingTest, testing::ValuesIn(timings()),
                         [](const auto &info) { return std::string(info.param.name); });

class MidiFileSecondsTest : public testing::Test
{
protected:
    // Returns the full path even if opening fails; the failure is only recorded.
    std::string write(const char *name, const Bytes &bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return file.fileName().toStdString();
    }
    QTemporaryDir m_dir;
};

TEST_F(MidiFileSecondsTest, WholeSecondsOrFailureValues)
{
    struct Case
    {
        const char *name;
        Bytes bytes;
        int seconds;
    };
    // Unreadable files give -1, while a zero division, a zero numerator or an oversized
    // denominator power gives 0. long.mid is 3,355,400,000 ms, which is 3,355,400 whole seconds.
    const Case cases[] = {
        // 99,833 ticks at 1,000 a quarter and 500 ms: 49,916 ms.
        {"truncated.mid", smf(1000, {noteOn(99833)}), 49},
        {"fifty.mid", smf(96, {noteOn(9600)}), 50},
        {"zero-division.mid", smf(0, {noteOn(96)}), 0},
        {"zero-numerator.mid", smf(96, {concat({timeSignature(0, 0, 2), noteOn(9600)})}), 0},
        {"zero-ticks-per-beat.mid", smf(96, {concat({timeSignature(0, 4, 40), noteOn(9600)})}), 0},
        {"long.mid", smf(1, {concat({tempo(0, 0xFFFFFF), noteOn(200000)})}), 3355400},
        {"broken.mid", smf(96, {{0x00, 0x3C}}), -1},
        {"riff.rmi", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, -1},
    };
    // One model serves every file, so after each call it must be inactive and hold no track 0,
    // whatever the outcome.
    TMidiData model;
    for (const Case &c : cases) {
        EXPECT_EQ(MidiFileSeconds(model, write(c.name, c.bytes)), c.seconds) << c.name;
        EXPECT_FALSE(model.Active()) << c.name;
        EXPECT_EQ(model.GetTrack(0), nullptr) << c.name;
    }
    // The overload without a model reads a missing path as -1 and a readable file like the model
    // form.
    EXPECT_EQ(MidiFileSeconds(m_dir.filePath("missing.mid").toStdString()), -1);
    EXPECT_EQ(MidiFileSeconds(write("own-model.mid", smf(96, {noteOn(9600)}))), 50);
}

TEST(Timeline, BarsAndBeatsFollowTimeSignatures)
{
    TMidiData model;
    // 3/4 from the start, 6/8 at tick 2880 (two bars of 3/4 at 480 a quarter).
    model.loadFromMemory(
        smf(480, {concat({timeSignature(0, 3, 2), timeSignature(2880, 6, 3), noteOn(9600)})}));
    // At 480 a quarter, 3/4 is 1,440 ticks a bar. Tick 1,927 is one whole bar plus 487, so it is
    // zero-based bar 1, beat 1 of 480 ticks, tick 7.
    TMidiPosition position(&model);
    position.move(480 * 4 + 7);
    EXPECT_EQ(position.bar(), 1);
    EXPECT_EQ(position.beat(), 1);
    EXPECT_EQ(position.tickInBeat(), 7);
    EXPECT_EQ(position.ticksPerBar(), 1440);

    // Under 6/8 a beat is 240 ticks and a bar 1,440. Tick 4,560 is 1,680 past bar 2's start: one
    // more bar and 240 ticks, so bar 3, beat 1, and 4,750 ms.
    position.move(2880 + 240 * 7);
    EXPECT_EQ(position.numerator(), 6);
    EXPECT_EQ(position.ticksPerBeat(), 240);
    EXPECT_EQ(position.bar(), 3);
    EXPECT_EQ(position.beat(), 1);
    EXPECT_EQ(position.milliseconds(), (2880 + 240 * 7) * 500 / 480);

    // Backwards: the walk restarts and lands on the same values as a fresh one.
    position.move(480 * 4 + 7);
    EXPECT_EQ(position.bar(), 1);
    EXPECT_EQ(position.numerator(), 3);
    EXPECT_EQ(position.milliseconds(), (480 * 4 + 7) * 500 / 480);
}

TEST(Timeline, PartialBarBeforeASignatureCountsWhole)
{
    TMidiData model;
    // 240 a quarter, 4/4: 960 a bar; the signature at tick 1,000 starts bar 2.
    model.loadFromMemory(smf(240, {concat({timeSignature(1000, 3, 2), noteOn(0)})}));
    // Ticks 960 to 1,000 form bar 1. Under 3/4 a bar is 720 ticks, so tick 1,720 opens bar 3.
    TMidiPosition position(&model);
    position.move(1000);
    EXPECT_EQ(position.bar(), 2);
    EXPECT_EQ(position.beat(), 0);
    position.move(1000 + 720);
    EXPECT_EQ(position.bar(), 3);
}

TEST(Timeline, DenominatorSetsTicksPerBeat)
{
    struct Case
    {
        std::uint8_t power;
        int ticksPerBeat;
    };
    // Four quarters of 480 are halved once per power step: 1,920, 960, 480, 240, and 60 at power
    // 5.
    for (const Case c : {Case{0, 1920}, Case{1, 960}, Case{2, 480}, Case{3, 240}, Case{5, 60}}) {
        TMidiData model;
        model.loadFromMemory(smf(480, {concat({timeSignature(0, 4, c.power), noteOn(10)})}));
        TMidiPosition position(&model);
        position.move(10);
        EXPECT_EQ(position.ticksPerBeat(), c.ticksPerBeat) << int(c.power);
    }
}

// Counts calls to the changed() hook so tests can tell which operations notify.
class CountingPosition : public TMidiPosition
{
public:
    using TMidiPosition::TMidiPosition;
    int changes = 0;

protected:
    void changed() override { ++changes; }
};

TEST(Timeline, ModelSwitchKeepsTheTickAndDurationKeepsThePosition)
{
    // Without a model the position is empty and uses division 180; moving does not notify, and 960
    // ticks at 500 ms a quarter give 2,666 ms.
    CountingPosition position;
    EXPECT_TRUE(position.empty());
    EXPECT_EQ(position.division(), 180);
    position.move(960);
    EXPECT_EQ(position.milliseconds(), 960 * 500 / 180);
    EXPECT_EQ(position.changes, 0);

    TMidiData model;
    model.loadFromMemory(smf(480, {concat({tempo(480, 250000), noteOn(4800)})}));
    // Attaching a model notifies once and keeps tick 960, which is now 480 ticks at 500 ms plus
    // 480 at 250 ms.
    position.setModel(&model);
    EXPECT_EQ(position.changes, 1);
    EXPECT_FALSE(position.empty());
    EXPECT_EQ(position.tick(), 960);
    EXPECT_EQ(position.milliseconds(), 500 + 250);

    EXPECT_EQ(position.DurationMs(), 500 + (5280 - 480) * 250 / 480); // the note at 5,280
    // Computing the duration leaves the tick, time and change count untouched.
    EXPECT_EQ(position.tick(), 960);
    EXPECT_EQ(position.milliseconds(), 750);
    EXPECT_EQ(position.changes, 1);

    // A copy walks on from where the source stood.
    CountingPosition copy(position);
    // 500 ms plus 960 ticks at 250 ms a quarter give 1,000 ms.
    copy.move(1440);
    EXPECT_EQ(copy.milliseconds(), 1000);
    EXPECT_EQ(position.tick(), 960);
}

} // namespace
