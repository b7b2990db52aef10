/*
 * Drives TMyMidi over the fixture's sequencer and checks what it reports through OnStatus, what it
 * throws, and which mode and position it reads back. SetUp builds a fresh TMyMidi for each test.
 * Reports reach m_reports only after listen() installs the handler, so tests call it before the
 * steps whose reports they check. openFile writes the given bytes and opens them, so device,
 * length and file size can be compared with what title() built. Play time moves only through
 * renderMs, so positions come out exact; the large-file cases measure wall time with Qt timers
 * instead.
 */
#include "PlaybackFixture.h"

#include "playback/MyMidi.h"

#include <QElapsedTimer>
#include <QTimer>

using testmidi::Track;

namespace {

// One OnStatus call as the handler recorded it: its text and its numeric code, which is 0 in every
// success report checked here.
struct Report
{
    QString message;
    std::int32_t code;
};

// Four seconds of notes; padding after the last track makes the file as large as asked
// (readers ignore bytes after the tracks).
testmidi::Bytes title(std::size_t paddedTo = 0)
{
    Track t;
    // Tempo 500000 with the 500 given to file makes tick 4000 fall at four seconds, the length the
    // open test expects. The notes start every 500 ms, last 400 ms and rise from pitch 60 to 67.
    t.tempo(0, 500000);
    for (int i = 0; i < 8; ++i)
        t.note(i * 500, 400, 0, 60 + i);
    t.end(4000);
    testmidi::Bytes bytes = testmidi::file(500, {t});
    // Padding only grows the file: a size below the built length, or the default 0, leaves the
    // bytes as they are.
    if (bytes.size() < paddedTo)
        bytes.resize(paddedTo, 0);
    return bytes;
}

class MyMidiTest : public ManualSequencerTest
{
protected:
    void SetUp() override
    {
        ManualSequencerTest::SetUp();
        // Built after the base SetUp because it takes the fixture's sequencer by reference, so
        // m_sequencer must already exist.
        m_midi = std::make_unique<TMyMidi>(*m_sequencer);
    }
    void TearDown() override { m_midi.reset(); }

    void listen()
    {
        // The sender check ties every recorded report to this component and not to some other
        // caller of the handler.
        m_midi->OnStatus = [this](QObject *sender, const QString &message, std::int32_t code) {
            EXPECT_EQ(sender, m_midi.get());
            m_reports.push_back({message, code});
        };
    }

    void openFile(const QString &name, const testmidi::Bytes &bytes)
    {
        m_midi->setMidiFile(QString::fromStdString(writeFile(name, bytes)));
        m_midi->open();
    }

    std::unique_ptr<TMyMidi> m_midi;
    std::vector<Report> m_reports;
};

template <typename F> QString thrownText(F f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace

TEST_F(MyMidiTest, WithoutADeviceNothingPlays)
{
    listen();
    // Before any open, queries give neutral values: device -1, no held pause, not ready, position
    // 0 and length 0.
    EXPECT_EQ(m_midi->deviceId(), -1);
    EXPECT_EQ(m_midi->pausedPosition(), -1);
    EXPECT_EQ(m_midi->mode(), mmNotReady);
    EXPECT_EQ(m_midi->position(), 0);
    EXPECT_FALSE(m_midi->play());
    m_midi->playFrom(1000);
    m_midi->resume();
    // pause and stop throw, and their text differs from the one reported. Across play, playFrom
    // and resume together, exactly one report is made.
    EXPECT_EQ(thrownText([&] { m_midi->pause(); }), "No MCI device open");
    EXPECT_EQ(thrownText([&] { m_midi->stop(); }), "No MCI device open");
    EXPECT_EQ(m_midi->queryLength(), 0);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message, "No MIDI device open");
    EXPECT_EQ(m_reports[0].code, 0);
    EXPECT_EQ(m_midi->close(), 0);
}

TEST_F(MyMidiTest, OpenOfAMissingFileReportsAndStaysClosed)
{
    listen();
    // A failed open leaves the component as if it had never been opened. It reports a generic
    // message with the sequencer's file-not-found code.
    m_midi->setMidiFile(path("nothere.mid"));
    m_midi->open();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message, "Error opening MCI device");
    EXPECT_EQ(m_reports[0].code, SequencerError::kFileNotFound);
    EXPECT_EQ(m_midi->deviceId(), -1);
    EXPECT_EQ(m_midi->fileSize(), 0);
    EXPECT_FALSE(m_midi->play());
    EXPECT_EQ(m_midi->mode(), mmNotReady);
}

TEST_F(MyMidiTest, OpenPlayPauseAndResume)
{
    listen();
    const auto bytes = title();
    openFile("a.mid", bytes);
    ASSERT_GE(m_midi->deviceId(), 0);
    ASSERT_EQ(m_reports.size(), 1u);
    // The single report made by a successful open carries the new device id.
    EXPECT_EQ(m_reports[0].message, "Device ID is " + QString::number(m_midi->deviceId()));
    EXPECT_EQ(m_reports[0].code, 0);
    EXPECT_EQ(m_midi->length(), 4000);
    EXPECT_EQ(m_midi->fileSize(), std::int32_t(bytes.size()));
    EXPECT_EQ(m_midi->mode(), mmStopped);

    EXPECT_TRUE(m_midi->play());
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    renderMs(1500);
    EXPECT_EQ(m_midi->position(), 1500);

    // pause returns the position it holds, and rendering 500 ms more does not move play from 1500.
    EXPECT_EQ(m_midi->pause(), 1500);
    EXPECT_EQ(m_midi->pausedPosition(), 1500);
    EXPECT_EQ(m_midi->mode(), mmPaused);
    renderMs(500);
    EXPECT_EQ(m_midi->position(), 1500);

    m_reports.clear();
    // resume clears the held position and makes exactly one report; 100 ms later play is at 1600.
    m_midi->resume();
    EXPECT_EQ(m_midi->pausedPosition(), -1);
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    renderMs(100);
    EXPECT_EQ(m_midi->position(), 1600);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message, "No apparent problem setting position");
    EXPECT_EQ(m_reports[0].code, 0);

    // A play from the start drops a held pause.
    m_midi->pause();
    EXPECT_TRUE(m_midi->play());
    EXPECT_EQ(m_midi->pausedPosition(), -1);
    EXPECT_EQ(m_midi->position(), 0);

    m_midi->stop();
    EXPECT_EQ(m_midi->mode(), mmStopped);
    renderMs(5000);
    // Starting at 3990 and rendering 100 ms runs past the 4000 ms end, so play stops by itself and
    // the position rests at the length.
    m_midi->playFrom(3990);
    renderMs(100);
    EXPECT_EQ(m_midi->mode(), mmStopped);
    EXPECT_EQ(m_midi->position(), 4000);
}

TEST_F(MyMidiTest, PlayFromBeyondTheEndIsReported)
{
    listen();
    openFile("a.mid", title());
    m_reports.clear();
    // 5000 lies beyond the 4000 ms length: the component reports the out-of-range code and is not
    // left busy.
    m_midi->playFrom(5000);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message, "Error setting new play position");
    EXPECT_EQ(m_reports[0].code, SequencerError::kOutOfRange);
    EXPECT_FALSE(m_midi->busy());
}

TEST_F(MyMidiTest, FailuresOfALostDeviceSurfaceWithTheirTexts)
{
    openFile("a.mid", title());
    ASSERT_GE(m_midi->deviceId(), 0);
    // The device goes away under the component: every query now fails.
    m_sequencer->close(m_midi->deviceId());
    std::string invalid;
    // Fills invalid with the sequencer's own text for that code, so the expectations do not
    // hard-code it.
    TSequencer::errorText(SequencerError::kInvalidDeviceId, invalid);

    // Without a handler, mode() throws its own text while lastError keeps the sequencer's text.
    // play and pause throw that sequencer text, and position and queryLength fall back to 0.
    EXPECT_EQ(thrownText([&] { m_midi->mode(); }), "could not get mode information");
    EXPECT_EQ(m_midi->lastError().toStdString(), invalid);
    EXPECT_EQ(thrownText([&] { m_midi->play(); }).toStdString(), invalid);
    EXPECT_EQ(thrownText([&] { m_midi->pause(); }).toStdString(), invalid);
    EXPECT_EQ(m_midi->position(), 0);
    EXPECT_EQ(m_midi->queryLength(), 0);

    listen();
    // With a handler installed, mode() no longer throws. It reports the sequencer text with its
    // code and returns mmError.
    EXPECT_EQ(m_midi->mode(), mmError);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message.toStdString(), invalid);
    EXPECT_EQ(m_reports[0].code, SequencerError::kInvalidDeviceId);
}

TEST_F(MyMidiTest, TextsOfModesAndCodes)
{
    // The modes with no word of their own (not ready, open and other) all read Idle.
    const std::pair<TMidiMode, const char *> words[] = {
        {mmNotReady, "Idle"},    {mmPaused, "Paused"}, {mmPlaying, "Playing"},
        {mmStopped, "Stopped"},  {mmOpen, "Idle"},     {mmSeeking, "Seeking"},
        {mmError, "MIDI Error"}, {mmOther, "Idle"}};
    for (const auto &[mode, word] : words)
        EXPECT_EQ(midiModeText(mode), word);
    // A code the sequencer does not know gets a fixed text.
    EXPECT_EQ(m_midi->errorText(4242), "Undefined error code");
    EXPECT_TRUE(m_midi->errorText(SequencerError::kDeviceInUse).contains("device"));
}

// Large files are given time to settle: a stop, 500 ms, the play, 2,500 ms, with events
// processed throughout and the mode reading "seeking".
TEST_F(MyMidiTest, LargeFilesSettleWhileEventsAreProcessed)
{
    struct Case
    {
        std::size_t size;
        bool settles;
    };
    // Both files hold the same four seconds of notes, so only the padded size decides whether the
    // repositioning waits.
    for (const Case &c : {Case{300000, true}, Case{200000, false}}) {
        SCOPED_TRACE(c.size);
        listen();
        openFile(QString("big%1.mid").arg(c.size), title(c.size));
        EXPECT_EQ(m_midi->fileSize(), std::int32_t(c.size));
        ASSERT_TRUE(m_midi->play());
        // Play runs for 200 ms first, so the repositioning starts from a playing state.
        renderMs(200);
        m_reports.clear();

        std::vector<TMidiMode> modes;
        std::vector<std::int32_t> positions;
        // The timer can fire only if playFrom processes events while it waits, so any samples at
        // all show that events get through.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            modes.push_back(m_midi->mode());
            positions.push_back(m_midi->position());
        });
        poll.start(100);
        QElapsedTimer clock;
        clock.start();
        m_midi->playFrom(1000);
        const qint64 elapsed = clock.elapsed();
        poll.stop();

        if (c.settles) {
            // The two waits add up to at least 3000 ms; polling every 100 ms over that time gives
            // at least 20 samples, and each one reads seeking at position 0.
            EXPECT_GE(elapsed, 3000);
            EXPECT_GE(modes.size(), 20u);
            for (std::size_t i = 0; i < modes.size(); ++i) {
                EXPECT_EQ(modes[i], mmSeeking);
                EXPECT_EQ(positions[i], 0);
            }
        } else {
            // The smaller file returns without processing events, so the poll never fired.
            EXPECT_TRUE(modes.empty());
        }
        EXPECT_FALSE(m_midi->busy());
        EXPECT_EQ(m_midi->mode(), mmPlaying);
        EXPECT_EQ(m_midi->position(), 1000);
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_EQ(m_reports[0].message, "No apparent problem setting position");
        // Closes so that the next case opens its own file on a fresh device.
        m_midi->close();
    }
}

// While a large file settles, events may start a newer repositioning or close the device; the
// older repositioning then gives way.
TEST_F(MyMidiTest, ASettlingRepositioningGivesWayToNewerCommands)
{
    listen();
    openFile("big.mid", title(300000));
    ASSERT_TRUE(m_midi->play());

    m_reports.clear();
    // This fires during the wait of playFrom(1000). The newer target 2000 wins, and both calls
    // together give a single success report.
    QTimer::singleShot(200, [&] { m_midi->playFrom(2000); });
    m_midi->playFrom(1000);
    EXPECT_FALSE(m_midi->busy());
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_midi->position(), 2000);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].message, "No apparent problem setting position");

    m_reports.clear();
    // A close during the wait ends it with no report at all and leaves the component not ready.
    QTimer::singleShot(200, [&] { m_midi->close(); });
    m_midi->playFrom(1000);
    EXPECT_EQ(m_midi->deviceId(), -1);
    EXPECT_FALSE(m_midi->busy());
    EXPECT_EQ(m_midi->mode(), mmNotReady);
    EXPECT_TRUE(m_reports.empty());
}
