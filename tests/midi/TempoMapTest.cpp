/*
 * Checks TTempoMap's conversions between ticks, microseconds and tempo, with changes counted from
 * the first track only. It also checks the initial-tempo argument and the refusal of a zero
 * division.
 */
#include "midi/TempoMap.h"
#include "SmfBuilder.h"
#include "midi/MidiData.h"

#include <gtest/gtest.h>

namespace {

TEST(TempoMap, TicksToMicrosecondsAndBack)
{
    TMidiData model;
    model.loadFromMemory(smf(480, {concat({tempo(960, 250000), tempo(0, 300000), tempo(480, 1)}),
                                   concat({tempo(0, 100), noteOn(5000)})}));
    const TTempoMap map(model);
    ASSERT_EQ(map.changes().size(), 3u);
    struct Case
    {
        std::int64_t tick;
        std::int64_t microseconds;
        std::int32_t tempo;
    };
    // Tick 1,200 is 240 ticks past 960 at 300,000 us a quarter, 150,000 us more. Tick 1,920 is 480
    // ticks past 1,440 at 1 us a quarter, one microsecond more.
    const Case cases[] = {
        {0, 0, 500000},          {480, 500000, 500000},
        {960, 1000000, 300000}, // of two changes at one tick, the later holds
        {1200, 1150000, 300000}, {1440, 1300000, 1},
        {1920, 1300001, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(map.microsecondsAt(c.tick), c.microseconds) << c.tick;
        EXPECT_EQ(map.tempoAt(c.tick), c.tempo) << c.tick;
    }
    EXPECT_EQ(map.tickAt(0), 0);
    // Times map back to the last tick reached: 999,999 us falls just short of tick 960.
    EXPECT_EQ(map.tickAt(999999), 959);
    EXPECT_EQ(map.tickAt(1150000), 1200);
    EXPECT_EQ(map.tickAt(1300001), 1920);
}

TEST(TempoMap, InitialTempoAndZeroDivision)
{
    TMidiData model;
    model.loadFromMemory(smf(96, {noteOn(96)}));
    EXPECT_EQ(TTempoMap(model).microsecondsAt(96), 500000);
    // The second argument replaces the 500,000 us starting tempo.
    EXPECT_EQ(TTempoMap(model, 600000).microsecondsAt(96), 600000);
    model.loadFromMemory(smf(0, {noteOn(96)}));
    EXPECT_THROW(TTempoMap{model}, std::domain_error);
}

} // namespace
