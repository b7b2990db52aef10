/*
 * Tests TPlayProgram: a list of title keys held as strings, with a current index, driven through a
 * TProgramHost of callbacks. ProgramHarness fills the callbacks with fakes that log each start,
 * halt request, timer switch and refresh. Each test sets flags, adds keys, places the current
 * index, steps or edits, then checks the log and the list. Stepping wraps at both ends, passes
 * over titles that fail to start in the direction of travel, and ends the program once no title
 * can start. Shuffles are seeded through TProgramRandom, so each seed gives a fixed order.
 */
#include "playback/PlayProgram.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The program holds keys as decimal strings, so expected lists are built the same way.
QStringList keys(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

// Records what stepping asked of the player; titles in `failing` cannot start, those in
// `missing` are dropped as a library without them would.
class ProgramHarness
{
public:
    ProgramHarness()
        : program(TProgramHost{[this](std::int32_t key) {
                                   started.push_back(key);
                                   if (missing.count(key)) {
                                       program.dropKey(key);
                                       return false;
                                   }
                                   return !failing.count(key);
                               },
                               [this] { return looping; }, [this] { return closing; }, [] {},
                               [this](bool on) { timerOn = on; },
                               [this](bool haltPaused) { halts.push_back(haltPaused); },
                               [this] { ++refreshes; }})
    {
    }

    TPlayProgram program;
    // Every key that start was asked for, in order, including attempts that failed.
    std::vector<std::int32_t> started;
    // One entry per halt request; true means play halts paused.
    std::vector<bool> halts;
    std::set<std::int32_t> failing;
    std::set<std::int32_t> missing;
    bool looping = true;
    bool closing = false;
    // The last value the program passed to the timer callback.
    bool timerOn = false;
    int refreshes = 0;
};

TEST(PlayProgramTest, StepsWrapAtBothEnds)
{
    struct Case
    {
        const char *name;
        int startIndex;
        TPlayProgram::Direction direction;
        bool looping;
        int expectedIndex;
        bool expectedHalt;
    };
    using D = TPlayProgram::Direction;
    // For example, index 2 of three stepping forward without looping wraps to index 0 and asks for
    // a paused halt, while with looping it asks for an unpaused one. An index past the end, such
    // as 5, also wraps to 0.
    const Case cases[] = {
        {"first step", -1, D::Forward, true, 0, false},
        {"middle forward", 0, D::Forward, false, 1, false},
        {"past the last, looping", 2, D::Forward, true, 0, false},
        {"past the last, no looping halts paused", 2, D::Forward, false, 0, true},
        {"back from the first goes to the last", 0, D::Backward, false, 2, false},
        {"back from before the start", -1, D::Backward, true, 2, false},
        {"back in the middle", 2, D::Backward, true, 1, false},
        {"index beyond the end (viewer deleted the last)", 5, D::Forward, true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        h.looping = c.looping;
        h.program.AddToProgramLast(keys({11, 22, 33}));
        h.program.setCurrentIndex(c.startIndex);
        h.program.PlayStep(c.direction);
        EXPECT_EQ(h.program.currentIndex(), c.expectedIndex);
        // The keys are 11, 22 and 33, so the key at index i is (i + 1) * 11.
        EXPECT_EQ(h.program.currentKey(), (c.expectedIndex + 1) * 11);
        // Every step makes exactly one halt request, switches the timer on, refreshes once and
        // names the title number.
        ASSERT_EQ(h.halts.size(), 1u);
        EXPECT_EQ(h.halts[0], c.expectedHalt);
        EXPECT_TRUE(h.program.active());
        EXPECT_TRUE(h.timerOn);
        EXPECT_EQ(h.program.statusText(),
                  QStringLiteral("Title %1 of 3 in program").arg(c.expectedIndex + 1));
        EXPECT_EQ(h.refreshes, 1);
    }
}

TEST(PlayProgramTest, AddingKeepsOrderAndDuplicates)
{
    ProgramHarness h;
    // Each call returns the new count: 2, then 5, then 6. Adding first puts the whole batch ahead
    // in its own order, and duplicates are kept.
    EXPECT_EQ(h.program.AddToProgramLast(keys({1, 2})), 2);
    EXPECT_EQ(h.program.AddToProgramFirst(keys({7, 8, 1})), 5);
    EXPECT_EQ(h.program.AddToProgramLast(keys({2})), 6);
    EXPECT_EQ(h.program.program(), keys({7, 8, 1, 1, 2, 2}));
}

TEST(PlayProgramTest, RemoveFromProgramKeepsTheCurrentTitle)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> program;
        int current;
        int removed;
        std::initializer_list<int> expected;
        int expectedIndex;
    };
    // Every copy of the key goes, and the index moves so it still points at the same title. For
    // example, {5,1,5,2,5} at index 3 (key 2) becomes {1,2} at index 1. When the current title
    // itself goes, the index lands on the entry before it, or on -1 if none precedes.
    const Case cases[] = {
        {"after the current", {1, 2, 3, 4}, 1, 4, {1, 2, 3}, 1},
        {"before the current", {1, 2, 3, 4}, 2, 1, {2, 3, 4}, 1},
        {"the current itself", {1, 2, 3, 4}, 2, 3, {1, 2, 4}, 1},
        {"duplicates on both sides", {5, 1, 5, 2, 5}, 3, 5, {1, 2}, 1},
        {"the first while current", {5, 1}, 0, 5, {1}, -1},
        {"absent key", {1, 2}, 1, 9, {1, 2}, 1},
        {"everything", {3, 3, 3}, 2, 3, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        h.program.AddToProgramLast(keys(c.program));
        h.program.setCurrentIndex(c.current);
        h.program.RemoveFromProgram(c.removed);
        EXPECT_EQ(h.program.program(), keys(c.expected));
        EXPECT_EQ(h.program.currentIndex(), c.expectedIndex);
    }
}

TEST(PlayProgramTest, RemovingARowThenSteppingStartsTheFollowingTitle)
{
    struct Case
    {
        const char *name;
        int current;
        int row;
        int expectedKey;
    };
    // removeAt takes a row position. After it, a forward step plays what followed the current
    // title. Removing the playing key 2 and stepping plays 3; removing the playing last title
    // wraps to 1.
    const Case cases[] = {
        {"the playing title", 1, 1, 3},
        {"the playing title, last", 3, 3, 1},
        {"a row before it", 2, 0, 4},
        {"a row after it", 1, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        h.program.AddToProgramLast(keys({1, 2, 3, 4}));
        h.program.setCurrentIndex(c.current);
        h.program.removeAt(c.row);
        h.program.PlayStep(TPlayProgram::Direction::Forward);
        EXPECT_EQ(h.program.currentKey(), c.expectedKey);
    }
}

TEST(PlayProgramTest, RandomGeneratorFollowsItsSequence)
{
    // seed' = seed * 134775813 + 1 (mod 2^32); random(n) = seed' * n >> 32.
    TProgramRandom random(12345);
    const struct
    {
        std::uint32_t n, value, seed;
    } steps[] = {{10, 3, 1655067934u},
                 {10, 2, 1242767767u},
                 {10, 0, 342459380u},
                 {100, 55, 2377737157u},
                 {7, 4, 2721613530u}};
    for (const auto &s : steps) {
        EXPECT_EQ(random.next(s.n), s.value);
        EXPECT_EQ(random.seed(), s.seed);
    }
}

TEST(PlayProgramTest, ShuffleOrders)
{
    const struct
    {
        std::initializer_list<int> program;
        std::uint32_t seed;
        std::initializer_list<int> expected;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 12345, {4, 3, 5, 1, 2}},
        {{1, 2, 3, 4, 5}, 0, {5, 4, 1, 3, 2}},
        {{9}, 77, {9}},
    };
    // Fixed seeds give fixed orders, and a single key stays where it is.
    for (const auto &c : cases)
        EXPECT_EQ(TPlayProgram::shuffled(keys(c.program), c.seed), keys(c.expected));

    // Over many seeds: two keys always swap, four keys never keep 1 first, and each result is a
    // permutation. With a duplicate, a result that starts with 1 is the unchanged list.
    for (std::uint32_t seed = 0; seed < 2000; seed += 7) {
        EXPECT_EQ(TPlayProgram::shuffled(keys({1, 2}), seed), keys({2, 1}));
        const QStringList dup = TPlayProgram::shuffled(keys({1, 1, 2}), seed);
        if (dup.first() == QStringLiteral("1")) {
            EXPECT_EQ(dup, keys({1, 1, 2}));
        }
        const QStringList four = TPlayProgram::shuffled(keys({1, 2, 3, 4}), seed);
        EXPECT_NE(four.first(), QStringLiteral("1"));
        QStringList sorted = four;
        sorted.sort();
        EXPECT_EQ(sorted, keys({1, 2, 3, 4}));
    }
}

TEST(PlayProgramTest, ShufflePlaysFromTheTopOnlyWhenActive)
{
    ProgramHarness h;
    h.program.AddToProgramLast(keys({1, 2}));
    h.program.ShuffleProgram(5);
    // While inactive, a shuffle leaves the list as it is and starts nothing. Any shuffle of two
    // keys swaps them, so the unchanged list shows that no shuffle took place.
    EXPECT_TRUE(h.started.empty());
    EXPECT_EQ(h.program.program(), keys({1, 2}));

    h.program.setActive(true);
    h.program.setCurrentIndex(1);
    // Once active, the shuffle restarts from the top: index 0, with the new first key started.
    h.program.ShuffleProgram(5);
    EXPECT_EQ(h.program.program(), keys({2, 1}));
    EXPECT_EQ(h.started, std::vector<std::int32_t>{2});
    EXPECT_EQ(h.program.currentIndex(), 0);
}

TEST(PlayProgramTest, FailingTitlesAreSkippedInTheDirectionOfTravel)
{
    struct Case
    {
        const char *name;
        TPlayProgram::Direction direction;
        std::set<std::int32_t> missing;
        std::set<std::int32_t> failing;
        std::vector<std::int32_t> expectedStarts;
        std::initializer_list<int> expectedProgram;
        int expectedKey;
    };
    using D = TPlayProgram::Direction;
    // Forward from index 0, missing key 2 is tried, dropped, and then 3 plays. Backward from index
    // 1, missing key 1 is dropped and the step wraps to the last key, 4. A failing key that is not
    // dropped stays in the list but is passed over.
    const Case cases[] = {
        {"missing title dropped, neighbour plays", D::Forward, {2}, {}, {2, 3}, {1, 3, 4}, 3},
        {"missing title dropped going back", D::Backward, {1}, {}, {1, 4}, {2, 3, 4}, 4},
        {"undropped failure skipped", D::Forward, {}, {2}, {2, 3}, {1, 2, 3, 4}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        h.missing = c.missing;
        h.failing = c.failing;
        h.program.AddToProgramLast(keys({1, 2, 3, 4}));
        h.program.setCurrentIndex(c.direction == D::Forward ? 0 : 1);
        h.program.PlayStep(c.direction);
        EXPECT_EQ(h.started, c.expectedStarts);
        EXPECT_EQ(h.program.program(), keys(c.expectedProgram));
        EXPECT_EQ(h.program.currentKey(), c.expectedKey);
        EXPECT_TRUE(h.program.active());
    }
}

TEST(PlayProgramTest, WhenNoTitleCanStartPlayEndsAfterOneRound)
{
    const struct
    {
        const char *name;
        std::set<std::int32_t> missing;
        std::set<std::int32_t> failing;
        // Each title is tried exactly once. The list then ends empty, even for failing titles that
        // were never dropped, and the program goes inactive with no halt request.
        std::size_t expectedAttempts;
    } cases[] = {
        {"all kept", {}, {1, 2, 3}, 3},
        {"all dropped", {1, 2, 3}, {}, 3},
        {"mixed", {2}, {1, 3}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness h;
        h.missing = c.missing;
        h.failing = c.failing;
        h.program.AddToProgramLast(keys({1, 2, 3}));
        h.program.PlayStep(TPlayProgram::Direction::Forward);
        EXPECT_EQ(h.started.size(), c.expectedAttempts);
        EXPECT_TRUE(h.program.program().isEmpty());
        EXPECT_FALSE(h.program.active());
        EXPECT_EQ(h.program.statusText(), QStringLiteral("No program"));
        EXPECT_TRUE(h.halts.empty());
    }
}

TEST(PlayProgramTest, ClosingApplicationEndsTheProgram)
{
    ProgramHarness h;
    // With the application closing, a step starts nothing, empties the program and switches the
    // timer off.
    h.closing = true;
    h.program.AddToProgramLast(keys({1, 2}));
    h.program.setActive(true);
    h.program.PlayStep(TPlayProgram::Direction::Forward);
    EXPECT_TRUE(h.started.empty());
    EXPECT_TRUE(h.program.program().isEmpty());
    EXPECT_FALSE(h.program.active());
    EXPECT_FALSE(h.timerOn);
}

TEST(PlayProgramTest, EmptyProgramDoesNothing)
{
    ProgramHarness h;
    // With nothing added, a step starts nothing and stays inactive, and the status text stays
    // empty rather than reading No program.
    h.program.PlayStep(TPlayProgram::Direction::Forward);
    EXPECT_TRUE(h.started.empty());
    EXPECT_FALSE(h.program.active());
    EXPECT_EQ(h.program.statusText(), QString());
}

} // namespace
