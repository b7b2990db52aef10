/*
 * Drives TPlayer end to end on a hand-stepped sequencer: titles are written as MIDI, zipped and
 * appended to a real TMyDB, then played through TMyMidi while renderMs advances the synthesizer
 * and tick() runs the player's timer handler. StoreLibrary and RecordingView stand in for the main
 * window's wiring, so tests read the player's errors, questions and progress directly. The
 * transport tests cover starting, pausing, seeking, stopping, stepping through a program and
 * dropping titles that cannot play; ViewerTest puts the program viewer on the same fixture and
 * checks its grid, buttons and placement.
 */
#include "PlaybackFixture.h"
#include "QuietZipSink.h"

#include "gridmodel/MyStringGrid.h"
#include "playback/MyMidi.h"
#include "playback/Player.h"
#include "playwindows/ViewProgFrm.h"
#include "store/MyDB.h"
#include "zip/ZipOperations.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using testmidi::Track;

namespace {

// The title store and the ZIP operations, as the main window hands them to the player.
class StoreLibrary : public TPlayLibrary
{
public:
    StoreLibrary(TMyDB &store, TZipOperations &zip) : m_store(store), m_zip(zip) {}
    // Builds the player's view of a record; the artist is the trimmed first and last names joined
    // by one space, so "Ann" and "Player" give "Ann Player".
    bool extractData(std::int32_t key, TPlayTitle &title, const QString &packedFile) override
    {
        TitleRec rec;
        if (!m_store.extractData(key, rec, packedFile))
            return false;
        title = {rec.title, rec.firstName.trimmed() + ' ' + rec.lastName.trimmed(),
                 rec.categoryName};
        return true;
    }
    bool unzipTitleFile(const QString &packed, const QString &folder, QString &out) override
    {
        return m_zip.UnzipTitleFile(packed, folder, out);
    }
    bool setDuration(int seconds, std::int32_t key) override
    {
        return m_store.setDuration(seconds, key);
    }
    // The store deletes by position, so the key is mapped to its position first, and no view
    // update is requested.
    bool deleteTitle(std::int32_t key) override
    {
        return m_store.deleteAt(m_store.positionOfKey(key), ViewUpdate::None);
    }

private:
    TMyDB &m_store;
    TZipOperations &m_zip;
};

// Records what the player would show the user instead of opening dialogs; askYesNo answers with
// `answer`, which starts true, so questions are accepted unless a test changes it.
class RecordingView : public TPlayerView
{
public:
    void showError(const QString &text) override { errors << text; }
    bool askYesNo(const QString &text) override
    {
        questions << text;
        return answer;
    }
    void playPercent(int permille) override { percents.push_back(permille); }
    QStringList errors;
    QStringList questions;
    std::vector<int> percents;
    bool answer = true;
};

// A title of `seconds` seconds: one note per second at 120 beats per minute.
testmidi::Bytes titleBytes(int seconds)
{
    // A tempo of 500000 microseconds per quarter note with 480 ticks per quarter makes 960 ticks
    // one second, so note i starts at second i and the track ends at `seconds`; 3 seconds ends at
    // tick 2880.
    Track t;
    t.tempo(0, 500000);
    for (int i = 0; i < seconds; ++i)
        t.note(std::uint32_t(i * 960), 400, 0, 60 + i % 12);
    t.end(std::uint32_t(seconds * 960));
    return testmidi::file(480, {t});
}

class TransportTest : public ManualSequencerTest
{
protected:
    // The player is handed the root, TempTune and TempTrash folders, so all of them must exist
    // before it is built; its cancel callback never cancels.
    void SetUp() override
    {
        ManualSequencerTest::SetUp();
        const QString root = m_dir.path() + '/';
        for (const char *folder : {"TempTune", "TempTrash", "Source"})
            ASSERT_TRUE(QDir().mkpath(root + folder));
        ASSERT_EQ(m_store.open(root + QStringLiteral("Music")), TMyDB::OpenResult::Opened);
        m_midi = std::make_unique<TMyMidi>(*m_sequencer);
        m_player =
            std::make_unique<TPlayer>(*m_midi, m_library, m_view, m_timer,
                                      TPlayer::Folders{root, root + QStringLiteral("TempTune/"),
                                                       root + QStringLiteral("TempTrash/")},
                                      [] { return false; });
    }
    // The player holds a reference to the MIDI wrapper, so it is destroyed first; the store is
    // released last.
    void TearDown() override
    {
        m_player.reset();
        m_midi.reset();
        m_store.release();
    }

    // Stores a title made of `bytes` under `key`.
    void addTitle(std::int32_t key, const testmidi::Bytes &bytes, int seconds = 0)
    {
        // The title is stored zipped: the MIDI bytes go into Source, are packed next to
        // themselves, and the record points at the packed file. `seconds` only sets the stored
        // duration, which playing the title rewrites with the real length.
        const QString source = path(QStringLiteral("Source/%1.mid").arg(key));
        ASSERT_TRUE(testmidi::write(source, bytes));
        const QString packed = path(QStringLiteral("Source/%1.zip").arg(key));
        ASSERT_TRUE(m_zip.ZipTitleFile(source, packed));
        TitleRec rec;
        rec.titleKey = key;
        rec.categoryKey = 1;
        rec.performerKey = 1;
        rec.title = QStringLiteral("Song %1").arg(key);
        rec.firstName = QStringLiteral("Ann");
        rec.lastName = QStringLiteral("Player");
        rec.categoryName = QStringLiteral("Waltzes");
        rec.artist = QStringLiteral("Ann Player");
        rec.duration = seconds;
        ASSERT_TRUE(m_store.append(rec, packed, AppendMode::Quiet))
            << m_store.errorText().toStdString();
    }

    // The pending program is a list of keys as text, so {1, 2} gives {"1", "2"}.
    QStringList program(std::initializer_list<int> keys)
    {
        QStringList out;
        for (int k : keys)
            out << QString::number(k);
        return out;
    }

    // Calls the timer handler directly, so a test decides exactly when the display and the program
    // advance; m_timer never has to fire.
    void tick() { m_player->Timer1Timer(); }

    QTemporaryDir m_tmp;
    TMyDB m_store;
    QuietZipSink m_sink;
    // m_zip reports through m_sink, and m_library uses both m_store and m_zip, so these members
    // must stay declared in this order.
    TZipOperations m_zip{m_sink};
    StoreLibrary m_library{m_store, m_zip};
    RecordingView m_view;
    QTimer m_timer;
    std::unique_ptr<TMyMidi> m_midi;
    std::unique_ptr<TPlayer> m_player;
};

TEST_F(TransportTest, StartingATitleMovesItIntoTheInternalFileAndPlaysIt)
{
    addTitle(7, titleBytes(3));
    // Starting copies the title into the player's internal play file and leaves TempTune empty. It
    // also writes the title's three-second length back to the store. The display is filled only on
    // the next tick.
    m_player->playTitle(7, false);

    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_midi->MidiFile(), m_player->internalPlayFile());
    QFile internal(m_player->internalPlayFile());
    ASSERT_TRUE(internal.open(QIODevice::ReadOnly));
    const testmidi::Bytes expected = titleBytes(3);
    EXPECT_EQ(internal.readAll(), QByteArray(reinterpret_cast<const char *>(expected.data()),
                                             qsizetype(expected.size())));
    EXPECT_TRUE(QDir(path(QStringLiteral("TempTune"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(m_timer.isActive());
    EXPECT_EQ(m_player->trackBarMaximum(), 3);
    TitleRec rec;
    ASSERT_TRUE(m_store.getRecord(7, rec));
    EXPECT_EQ(rec.duration, 3);

    tick();
    const TPlayDisplay &d = m_player->display();
    EXPECT_EQ(d.title, QStringLiteral("Song 7"));
    EXPECT_EQ(d.artist, QStringLiteral("Ann Player"));
    EXPECT_EQ(d.category, QStringLiteral("Waltzes"));
    EXPECT_EQ(d.programLength, 1);
    EXPECT_EQ(d.currentNumber, 1);
    EXPECT_EQ(d.status, QString());
    EXPECT_TRUE(m_player->buttons().pause);
    EXPECT_FALSE(m_player->buttons().next);
    EXPECT_TRUE(m_view.errors.isEmpty()) << m_view.errors.join('\n').toStdString();
}

TEST_F(TransportTest, PositionAdvancesAndPauseHoldsIt)
{
    addTitle(1, titleBytes(4));
    m_player->playTitle(1, false);
    // After 1.5 s of a 4 s title the shown position is 1 whole second, and progress is reported
    // per mille from whole seconds: 1 of 4 gives 250.
    renderMs(1500);
    tick();
    EXPECT_EQ(m_player->trackBarPosition(), 1);
    EXPECT_EQ(m_player->display().positionSeconds, 1);
    ASSERT_FALSE(m_view.percents.empty());
    EXPECT_EQ(m_view.percents.back(), 250);

    m_player->PauseClick();
    EXPECT_EQ(m_midi->mode(), mmPaused);
    EXPECT_EQ(m_player->pauseHint(), QStringLiteral("Resume"));
    EXPECT_TRUE(m_player->buttons().pauseShowsResume);
    const int held = m_midi->position();
    // MIDI positions are in milliseconds and are compared within 20 ms.
    EXPECT_NEAR(held, 1500, 20);
    renderMs(1000);
    tick();
    EXPECT_EQ(m_midi->position(), held);
    EXPECT_EQ(m_midi->mode(), mmPaused);

    m_player->PauseClick();
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_player->pauseHint(), QStringLiteral("Pause"));
    renderMs(500);
    EXPECT_NEAR(m_midi->position(), held + 500, 20);
}

TEST_F(TransportTest, SeeksLandOnTheirTarget)
{
    addTitle(1, titleBytes(10));
    m_player->playTitle(1, false);

    // setPlayPosition takes per mille of the title, so 500 of a 10 s title lands at 5000 ms. The
    // track bar counts seconds and seeks on mouse up, so 8 lands at 8000 ms.
    m_player->setPlayPosition(500);
    EXPECT_NEAR(m_midi->position(), 5000, 20);

    m_player->TrackBar1Change(8);
    m_player->TrackBar1MouseUp();
    EXPECT_NEAR(m_midi->position(), 8000, 20);
    renderMs(300);
    EXPECT_NEAR(m_midi->position(), 8300, 20);

    // Paused: the plug-in's request is ignored; the track bar resumes first, then seeks.
    m_player->PauseClick();
    m_player->setPlayPosition(100);
    EXPECT_NEAR(m_midi->position(), 8300, 20);
    m_player->TrackBar1MouseDown();
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    m_player->TrackBar1Change(2);
    m_player->TrackBar1MouseUp();
    EXPECT_NEAR(m_midi->position(), 2000, 20);
}

TEST_F(TransportTest, TheEndOfATitleStartsTheNext)
{
    addTitle(1, titleBytes(2));
    addTitle(2, titleBytes(3));
    m_player->pendingKeys() = program({1, 2});
    m_player->PlayTClick();
    EXPECT_EQ(m_player->program().currentKey(), 1);

    // 2100 ms runs past the 2 s end; the switch to the next title happens in the tick, not during
    // rendering.
    renderMs(2100);
    tick();
    EXPECT_EQ(m_player->program().currentKey(), 2);
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_player->display().title, QStringLiteral("Song 2"));
    EXPECT_EQ(m_player->display().currentNumber, 2);
}

TEST_F(TransportTest, WithoutLoopingTheProgramHaltsPausedOnItsFirstTitle)
{
    addTitle(1, titleBytes(2));
    addTitle(2, titleBytes(2));
    addTitle(3, titleBytes(2));
    m_player->setAutoLooping(false);
    m_player->pendingKeys() = program({1, 2, 3});
    m_player->PlayTClick();
    // Jumping to the last index makes the forward step run off the end of the program; with
    // looping off, the player returns to index 0 and pauses instead of playing.
    m_player->program().setCurrentIndex(2);
    m_player->PlayStep(TPlayProgram::Direction::Forward);
    EXPECT_EQ(m_player->program().currentIndex(), 0);
    EXPECT_EQ(m_midi->mode(), mmPaused);
    tick();
    EXPECT_EQ(m_player->display().currentNumber, 1);
    EXPECT_EQ(m_player->display().programLength, 3);
    EXPECT_EQ(midiModeText(m_midi->mode()), QStringLiteral("Paused"));
}

TEST_F(TransportTest, ErasingLetsTheTitleEnd)
{
    addTitle(1, titleBytes(2));
    m_player->playTitle(1, false);
    // Erasing while a title plays lets that title play to its end, and only then empties the
    // program.
    m_player->MusicClearClick();
    tick();
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_player->display().status, QStringLiteral("Ending play with this title"));
    renderMs(2100);
    tick();
    EXPECT_EQ(m_player->display().status, QStringLiteral("No program"));
    EXPECT_EQ(m_player->display().title, QStringLiteral("None"));
    EXPECT_FALSE(m_player->buttons().musicClear);
}

TEST_F(TransportTest, StopAndStartAgain)
{
    addTitle(1, titleBytes(4));
    m_player->playTitle(1, false);
    renderMs(1000);
    tick();
    const int length = m_player->display().lengthSeconds;
    EXPECT_GT(length, 0);
    // The first click stops play; the tick below shows that a stopped title is not treated as
    // finished.
    m_player->OneStopClick();
    EXPECT_EQ(m_midi->mode(), mmStopped);
    EXPECT_TRUE(m_player->userStopped());
    tick(); // a stopped title does not advance, and its length stays on the display
    EXPECT_EQ(m_midi->mode(), mmStopped);
    EXPECT_EQ(m_player->display().lengthSeconds, length);
    EXPECT_EQ(m_player->display().positionSeconds, 0);
    EXPECT_EQ(m_player->oneStopHint(), QStringLiteral("Play|Restart play"));
    EXPECT_TRUE(m_player->buttons().oneStopShowsPlay);

    // The same button restarts the title from 0 ms.
    m_player->OneStopClick();
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_midi->position(), 0);
    EXPECT_FALSE(m_player->userStopped());

    // AllStopClick asks first and returns whether it went ahead. A no keeps play as it was; a yes
    // erases the program and leaves the MIDI side not ready.
    m_view.answer = false;
    EXPECT_FALSE(m_player->AllStopClick());
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    m_view.answer = true;
    EXPECT_TRUE(m_player->AllStopClick());
    EXPECT_EQ(m_view.questions.last(),
              QStringLiteral("Are you sure you want stop play and erase your music program?"));
    EXPECT_EQ(m_midi->mode(), mmNotReady);
    EXPECT_TRUE(m_player->stoppedAll());
    tick();
    EXPECT_EQ(m_player->display().status, QStringLiteral("No program"));
}

TEST_F(TransportTest, TitlesThatCannotPlayLeaveTheProgram)
{
    addTitle(1, titleBytes(2));
    addTitle(2, testmidi::Bytes{'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
    addTitle(3, testmidi::Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
    addTitle(4, titleBytes(2));

    // Keys 2 and 3 hold bad data, key 9 has no record, and keys 4 and 1 are valid. Starting runs
    // on to the first title that plays and removes the others from the program. Across the three
    // bad keys the view gets exactly one error and one deletion question. Once that question is
    // answered yes, key 3's record is gone or no longer live, while key 2's record stays.
    m_player->pendingKeys() = program({2, 9, 3, 4, 1});
    m_player->PlayTClick();
    EXPECT_EQ(m_player->program().currentKey(), 4);
    EXPECT_EQ(m_player->program().program(), program({4, 1}));
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    ASSERT_EQ(m_view.errors.size(), 1) << m_view.errors.join('\n').toStdString();
    EXPECT_TRUE(m_view.errors[0].startsWith(QStringLiteral("Tune File Data in ")));
    EXPECT_TRUE(m_view.errors[0].endsWith(QStringLiteral(" is NOT in VALID MIDI FORMAT")));
    EXPECT_EQ(m_view.questions,
              QStringList{QStringLiteral("File may be corrupted: Delete from database?")});
    TitleRec rec;
    EXPECT_FALSE(m_store.getRecord(3, rec) && rec.live);
    EXPECT_TRUE(m_store.getRecord(2, rec));
}

TEST_F(TransportTest, PlayMidiChecksTheFileWhenAsked)
{
    const QString bad = path(QStringLiteral("Source/bad.mid"));
    ASSERT_TRUE(testmidi::write(bad, {'x', 'y', 'z', 'w'}));
    // When checking is asked for, a bad file is refused and reported by its path, and the file
    // stays on disk.
    EXPECT_FALSE(m_player->PlayMIDI(bad, true));
    EXPECT_EQ(m_view.errors, QStringList{bad + QStringLiteral(" is not a valid MIDI file")});
    EXPECT_TRUE(QFile::exists(bad));
}

class ViewerTest : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        // The viewer reads titles through this lambda, so it sees the same store as the player.
        m_viewer =
            std::make_unique<TViewProgFrm>(*m_player, [this](std::int32_t key, TitleRec &rec) {
                return m_store.getRecord(key, rec);
            });
    }
    void TearDown() override
    {
        m_viewer.reset();
        TransportTest::TearDown();
    }
    QStringList column(int c)
    {
        QStringList out;
        for (int row = 1; row < m_viewer->grid()->RowCount(); ++row)
            out << m_viewer->grid()->Cells(c, row);
        return out;
    }
    std::unique_ptr<TViewProgFrm> m_viewer;
};

TEST_F(ViewerTest, EmptyProgramSaysSo)
{
    m_viewer->refresh();
    EXPECT_EQ(m_viewer->summary()->text(), QStringLiteral("Empty"));
    EXPECT_EQ(column(1), QStringList{QStringLiteral("No titles in program")});
    EXPECT_FALSE(m_viewer->shuffleButton()->isEnabled());
    EXPECT_FALSE(m_viewer->clearButton()->isEnabled());
}

TEST_F(ViewerTest, RowsShowOrderStateAndTotal)
{
    addTitle(1, titleBytes(2), 2);
    addTitle(2, titleBytes(3), 3);
    addTitle(3, titleBytes(65), 65);
    m_player->pendingKeys() = program({1, 2, 3});
    // After one forward step title 2 is current and paused. Its order cell shows its state, while
    // the other rows show their number. Durations are minutes and seconds, so 65 gives 1:05, and
    // the total 2 + 3 + 65 = 70 s gives 1:10. The current title's row, 2, is the selected one.
    m_player->PlayTClick();
    m_player->PlayStep(TPlayProgram::Direction::Forward);
    m_player->PauseClick();
    m_viewer->refresh();
    EXPECT_EQ(column(0), (QStringList{"1", "Paused", "3"}));
    EXPECT_EQ(column(1), (QStringList{"Song 1", "Song 2", "Song 3"}));
    EXPECT_EQ(column(2), (QStringList{"Ann Player", "Ann Player", "Ann Player"}));
    EXPECT_EQ(column(3), (QStringList{"0:02", "0:03", "1:05"}));
    EXPECT_EQ(m_viewer->summary()->text(), QStringLiteral("3 title(s)  ---  1:10"));
    EXPECT_TRUE(m_viewer->grid()->IsSelected(2));
    EXPECT_EQ(m_viewer->grid()->Row(), 2);
    EXPECT_TRUE(m_viewer->shuffleButton()->isEnabled());

    m_player->PauseClick();
    m_viewer->refresh();
    EXPECT_EQ(column(0)[1], QStringLiteral("Playing"));
}

TEST_F(ViewerTest, ListCommandsActOnTheProgram)
{
    for (int k = 1; k <= 3; ++k)
        addTitle(k, titleBytes(2), 2);
    m_player->pendingKeys() = program({1, 2, 3});
    m_player->PlayTClick();

    // Rows count from 1 below the caption row, so row 3 holds key 3.
    m_viewer->playRow(3);
    EXPECT_EQ(m_player->program().currentKey(), 3);
    EXPECT_EQ(m_midi->mode(), mmPlaying);

    // Deleting the playing last title wraps to the first.
    m_viewer->deleteRow(3);
    EXPECT_EQ(m_player->program().program(), program({1, 2}));
    EXPECT_EQ(m_player->program().currentKey(), 1);

    // Deleting the playing title starts the one after it.
    m_viewer->deleteRow(1);
    EXPECT_EQ(m_player->program().currentKey(), 2);
    EXPECT_EQ(column(0), QStringList{"Playing"});

    // Clearing empties the list but does not stop the title that is playing.
    m_viewer->clearButton()->click();
    EXPECT_TRUE(m_player->program().program().isEmpty());
    EXPECT_EQ(m_midi->mode(), mmPlaying);
    EXPECT_EQ(m_viewer->summary()->text(), QStringLiteral("Empty"));
}

TEST_F(ViewerTest, PlacedBesideTheMainWindowOnItsScreen)
{
    // With the main window 12 pixels from the left edge, the viewer starts 30 pixels inside the
    // screen, is 60 pixels wider than the main window and shares its top. When the main window is
    // moved near the right edge, the viewer starts 30 pixels left of it and ends 35 pixels inside
    // the screen's right edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(screen.left() + 12, screen.top() + 100, 300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    m_viewer->open(&main);
    EXPECT_EQ(m_viewer->frameGeometry().left(), screen.left() + 30);
    EXPECT_EQ(m_viewer->frameGeometry().width(), main.frameGeometry().width() + 60);
    EXPECT_EQ(m_viewer->frameGeometry().top(), main.frameGeometry().top());
    m_viewer->close();
    main.move(screen.right() - 320, screen.top() + 100);
    m_viewer->open(&main);
    EXPECT_EQ(m_viewer->frameGeometry().left(), main.frameGeometry().left() - 30);
    EXPECT_EQ(m_viewer->frameGeometry().right(), screen.right() - 35);
}

} // namespace
