/*
 * Connects the play program, the title library, the MIDI component and the view. Buttons and timer
 * ticks change the program, and PlayStep starts titles through the host built here.
 * PlayFromMasterKey extracts and checks a title's file, then PlayMIDI moves it onto the internal
 * play file and starts the device. The timer polls the device to update the display and to step on
 * when a title ends during an active program. m_starting, m_userStopped and m_dragging tell the
 * tick when not to step or move the position, and the timed waits pump events and end early when
 * the application is closing.
 */
#include "playback/Player.h"

#include "midi/MidiData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <stdexcept>

namespace {

bool isPlayingOrPaused(TMidiMode mode)
{
    return mode == mmPlaying || mode == mmPaused;
}

} // namespace

TPlayer::TPlayer(TMyMidi &midi, TPlayLibrary &library, TPlayerView &view, QTimer &timer,
                 Folders folders, std::function<bool()> closing, QObject *parent)
    : QObject(parent), m_midi(midi), m_library(library), m_view(view), m_timer(timer),
      m_folders(std::move(folders)), m_closing(std::move(closing)), m_program(host())
{
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, &TPlayer::Timer1Timer);
}

TProgramHost TPlayer::host()
{
    return TProgramHost{
        [this](std::int32_t key) { return PlayFromMasterKey(key); },
        [this] { return m_looping; },
        [this] { return m_closing && m_closing(); },
        [] { QCoreApplication::processEvents(); },
        [this](bool on) {
            if (on)
                m_timer.start();
            else
                m_timer.stop();
        },
        [this](bool haltPaused) { settle(haltPaused); },
        [this] { m_view.refreshViewer(); },
    };
}

void TPlayer::pumpFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // processEvents gets the remaining time as its limit, so the loop ends near the requested
    // span, or sooner when the application is closing.
    while (clock.elapsed() < milliseconds && !(m_closing && m_closing()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(milliseconds - clock.elapsed()));
}

void TPlayer::waitFor(const std::function<bool(TMidiMode)> &accept, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls the device about every 5 ms until accept agrees, the application closes or the timeout
    // passes; nothing is returned, so callers cannot tell which.
    while (!accept(m_midi.mode()) && !(m_closing && m_closing()) && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void TPlayer::settle(bool haltPaused)
{
    // User input waits: a click now would land in the middle of the start.
    QElapsedTimer clock;
    clock.start();
    // Waits two timer intervals with user input excluded; other events, timer ticks included,
    // still run.
    while (clock.elapsed() < 2 * kTimerInterval && !(m_closing && m_closing()))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (haltPaused) {
        PauseClick();
        waitFor([](TMidiMode m) { return m == mmPaused; });
    } else {
        // Stopped and not-ready count as settled too, so a title that ends or fails at once does
        // not hold the wait until its timeout.
        waitFor([](TMidiMode m) { return m == mmPlaying || m == mmStopped || m == mmNotReady; });
    }
}

void TPlayer::PlayStep(TPlayProgram::Direction direction)
{
    m_program.PlayStep(direction);
    UpdatePlayButtons();
}

bool TPlayer::PlayFromMasterKey(std::int32_t key)
{
    // The archive has a fixed name in the temporary tune folder and is removed after each use,
    // whether unzipping worked or not.
    const QString packed = m_folders.tempTune + QStringLiteral("AAAZip.Zip");
    TPlayTitle title;
    if (!m_library.extractData(key, title, packed)) {
        QFile::remove(packed);
        m_program.dropKey(key);
        return false;
    }
    QString file;
    if (!m_library.unzipTitleFile(packed, m_folders.tempTune, file) || file.isEmpty()) {
        QFile::remove(packed);
        m_program.dropKey(key);
        return false;
    }
    // An archive that cannot be deleted stops the start but leaves the title in the program.
    if (!QFile::remove(packed)) {
        m_view.showError(QStringLiteral("... But cannot delete TempZippFile ") + packed);
        return false;
    }
    std::int64_t size = 0;
    // A kind of 0 means the unpacked file is no MIDI file: the title is dropped and the file
    // deleted.
    if (MidiFileKind(QFile::encodeName(file).toStdString(), size) == 0) {
        m_program.dropKey(key);
        m_view.showError(QStringLiteral("Tune File Data in ") + file +
                         QStringLiteral(" is NOT in VALID MIDI FORMAT"));
        QFile::remove(file);
        return false;
    }
    // Set before PlayMIDI, which stores the length under the current key.
    m_program.setCurrentKey(key);
    if (PlayMIDI(file, false)) {
        m_title = title.title.trimmed();
        m_artist = title.artist.trimmed();
        m_category = title.category.trimmed();
        m_userStopped = false;
        m_timer.start();
        // The start is announced only when the device already reports playing.
        if (m_midi.mode() == mmPlaying)
            emit titleStarted(m_title, m_artist, m_category);
        return true;
    }
    // Every false from PlayMIDI ends here: the title is dropped and the user is asked whether to
    // delete it from the library.
    QFile::remove(file);
    m_program.dropKey(key);
    m_view.beep();
    if (m_view.askYesNo(QStringLiteral("File may be corrupted: Delete from database?")))
        m_library.deleteTitle(key);
    return false;
}

bool TPlayer::PlayMIDI(const QString &file, bool check)
{
    const QString internal = internalPlayFile();
    std::int64_t size = 0;
    if (check && MidiFileKind(QFile::encodeName(file).toStdString(), size) == 0) {
        m_view.showError(file + QStringLiteral(" is not a valid MIDI file"));
        return false;
    }
    m_starting = true;
    // The device is closed before the internal file is deleted and replaced, since a previous
    // start left it on that path.
    m_midi.close();
    playResets(m_midi, m_reset, m_folders.tempTrash, [this] { return m_closing && m_closing(); });

    QCoreApplication::processEvents();
    // Up to four deletion tries, with events pumped between them; a file still there afterwards
    // stops the start.
    for (int attempt = 0; attempt < 4 && QFile::exists(internal); ++attempt) {
        QCoreApplication::processEvents();
        if (m_closing && m_closing())
            break;
        QFile::remove(internal);
    }
    if (QFile::exists(internal)) {
        m_view.showError(QStringLiteral("Could not delete InternalMIDIFile ") + internal);
        m_starting = false;
        return false;
    }
    QCoreApplication::processEvents();
    QFile::remove(internal);
    // Rename moves the extracted file onto the internal name, so on success the extracted file no
    // longer exists.
    if (!QFile::rename(file, internal)) {
        m_view.showError(QStringLiteral("Could not rename ") + file + QStringLiteral(" to ") +
                         internal);
        m_starting = false;
        return false;
    }

    m_midi.setMidiFile(internal);
    m_midi.open();
    if (m_midi.deviceId() < 0) {
        // The device refused the file: the caller offers to delete the title.
        m_starting = false;
        return false;
    }
    try {
        m_midi.play();
        m_pauseShowsResume = false;
        m_pauseHint = QStringLiteral("Pause");
        m_stoppedAll = false;
    } catch (const std::runtime_error &) {
        const QString error = m_midi.lastError();
        bool counted = false;
        // A device-in-use error clears the program and answers true, so PlayStep stops stepping
        // instead of dropping the title.
        if (error.contains(QStringLiteral("device")) && error.contains(QStringLiteral("use"))) {
            m_view.deviceUnavailable();
            m_program.clear();
            m_program.setActive(false);
            counted = true;
        }
        try {
            m_midi.stop();
        } catch (const std::runtime_error &) {
        }
        m_starting = false;
        return counted;
    }
    m_starting = false;
    const int length = m_midi.length();
    // Length arrives in milliseconds, while the track bar and the stored duration use whole
    // seconds: 185400 ms gives 185.
    m_trackMax = m_midi.deviceId() >= 0 ? length / 1000 : 4000;
    if (!m_library.setDuration(length / 1000, m_program.currentKey()))
        m_view.showError(QStringLiteral("Problem in SetTuneTimeFMK"));
    return true;
}

void TPlayer::PlayTClick()
{
    // The pending keys go to the top, and play restarts from index 0 whatever was playing.
    m_program.AddToProgramFirst(m_pendingKeys);
    m_pendingKeys.clear();
    m_program.setCurrentIndex(-1);
    PlayStep(TPlayProgram::Direction::Forward);
}

void TPlayer::PlayBClick()
{
    m_program.AddToProgramLast(m_pendingKeys);
    m_pendingKeys.clear();
    // Appending to an active program only extends it; play starts only when no program was active.
    if (!m_program.active()) {
        m_program.setCurrentIndex(-1);
        PlayStep(TPlayProgram::Direction::Forward);
    }
    UpdatePlayButtons();
}

void TPlayer::PlayRClick()
{
    m_program.clear();
    m_program.setActive(false);
    PlayTClick();
}

void TPlayer::playTitle(std::int32_t key, bool plugIn)
{
    // A plug-in request turns looping on and replaces the program with this one title.
    if (plugIn) {
        m_looping = true;
        m_program.clear();
    }
    m_program.AddToProgramFirst({QString::number(key)});
    m_program.setCurrentIndex(-1);
    PlayStep(TPlayProgram::Direction::Forward);
}

void TPlayer::Timer1Timer()
{
    const TMidiMode mode = m_midi.mode();
    const int position = m_midi.position();
    const int remaining = m_midi.length() - position;
    int lengthSeconds = 0;
    int positionSeconds = 0;
    // remaining != 0 keeps a title at its very end from counting as still playing, so the branch
    // below can step on.
    if ((mode == mmPlaying || mode == mmPaused || mode == mmSeeking) && remaining != 0) {
        positionSeconds = position / 1000;
        lengthSeconds = m_midi.length() / 1000;
        if (!m_dragging) {
            m_trackPos = positionSeconds;
            m_trackSelEnd = positionSeconds;
            // Progress is given in thousandths of the track bar's maximum: 93 s of 186 gives 500.
            m_view.playPercent(m_trackMax < 1 ? 0 : positionSeconds * 1000 / m_trackMax);
        }
    } else if (m_program.active() && !m_starting && !m_userStopped) {
        // The timer is stopped around the step, so no tick re-enters while PlayStep pumps events.
        m_timer.stop();
        PlayStep(TPlayProgram::Direction::Forward);
        m_timer.start();
    } else {
        m_trackPos = 0;
        m_trackSelEnd = 0;
        // A title the user stopped stays loaded and shown: the display keeps its length.
        if (mode == mmStopped && m_userStopped)
            lengthSeconds = m_midi.length() / 1000;
    }

    // An empty program while a title still plays means play ends with it; once nothing plays, the
    // display switches to No program.
    if (!m_program.program().isEmpty()) {
        m_program.setStatusText(QString());
    } else {
        // The mode is read again because a step above may have changed it.
        const TMidiMode now = m_midi.mode();
        if (isPlayingOrPaused(now)) {
            m_program.setStatusText(QStringLiteral("Ending play with this title"));
        } else {
            noProgram();
            UpdatePlayButtons();
        }
    }

    m_display.category = m_category;
    m_display.artist = m_artist;
    m_display.title = m_title;
    m_display.lengthSeconds = lengthSeconds;
    m_display.positionSeconds = m_dragging ? m_trackPos : positionSeconds;
    m_display.programLength = int(m_program.program().size());
    // currentIndex is -1 before the first step, which shows as 0.
    m_display.currentNumber = m_program.currentIndex() + 1;
    m_display.status = m_program.statusText();
    m_view.displayChanged();
    emit displayUpdated();
}

void TPlayer::retitle(std::int32_t key, const TPlayTitle &title)
{
    // Only the title being played is renamed on the display; other keys are ignored.
    if (!m_program.active() || m_program.currentKey() != key)
        return;
    m_title = m_display.title = title.title.trimmed();
    m_artist = m_display.artist = title.artist.trimmed();
    m_category = m_display.category = title.category.trimmed();
    m_view.displayChanged();
    emit displayUpdated();
}

void TPlayer::noProgram()
{
    m_category = m_artist = m_title = QStringLiteral("None");
    m_program.setStatusText(QStringLiteral("No program"));
}

void TPlayer::PauseClick()
{
    try {
        const TMidiMode mode = m_midi.mode();
        // Modes other than playing and paused leave the device alone, and the wait below then runs
        // to its timeout unless the mode changes.
        if (mode == mmPlaying) {
            m_midi.pause();
            m_pauseHint = QStringLiteral("Resume");
            m_pauseShowsResume = true;
        } else if (mode == mmPaused) {
            m_midi.resume();
            m_pauseHint = QStringLiteral("Pause");
            m_pauseShowsResume = false;
        }
    } catch (const std::runtime_error &e) {
        m_view.showError(QString::fromStdString(e.what()));
    }
    UpdatePlayButtons();
    waitFor([](TMidiMode m) { return m == mmPaused || m == mmPlaying; });
    m_view.refreshViewer();
}

void TPlayer::OneStopClick()
{
    try {
        if (!isPlayingOrPaused(m_midi.mode())) {
            m_userStopped = false;
            if (m_midi.deviceId() >= 0) {
                m_midi.playFrom(0);
                m_midi.play();
                m_oneStopHint = QStringLiteral("Stop|Stop current play");
                m_pauseHint = QStringLiteral("Pause|Pause play");
                m_pauseShowsResume = false;
            }
        } else {
            // Rewinding to 0 before stopping leaves the loaded title at its start for a later
            // restart.
            m_midi.playFrom(0);
            m_midi.stop();
            // Stopped by the user before the wait, so that the timer does not start the next
            // title meanwhile.
            m_userStopped = true;
            pumpFor(300);
            // With an empty program, a user stop ends play and closes the device; otherwise the
            // title stays loaded.
            if (m_program.program().isEmpty()) {
                m_program.setActive(false);
                noProgram();
                m_midi.close();
            }
        }
    } catch (const std::runtime_error &e) {
        m_view.showError(QString::fromStdString(e.what()));
    }
    UpdatePlayButtons();
    waitFor([](TMidiMode m) { return m == mmStopped || m == mmPlaying || m == mmNotReady; });
    m_view.refreshViewer();
}

void TPlayer::RepeatSBClick()
{
    // Repeat restarts the current key through the full extract-and-start path.
    if (m_program.active() && m_midi.deviceId() >= 0)
        PlayFromMasterKey(m_program.currentKey());
    UpdatePlayButtons();
    waitFor([](TMidiMode m) { return m == mmPlaying || m == mmStopped; });
    m_view.refreshViewer();
}

void TPlayer::eraseProgram()
{
    m_program.clear();
    m_program.setActive(false);
    UpdatePlayButtons();
    m_view.refreshViewer();
}

void TPlayer::MusicClearClick()
{
    eraseProgram();
}

bool TPlayer::AllStopClick()
{
    // Declining the question changes nothing and returns false.
    if (!m_view.askYesNo(
            QStringLiteral("Are you sure you want stop play and erase your music program?")))
        return false;
    m_program.clear();
    m_program.setActive(false);
    m_midi.close();
    m_userStopped = true;
    m_stoppedAll = true;
    m_oneStopHint = QStringLiteral("Stop|Stop current play");
    noProgram();
    UpdatePlayButtons();
    m_view.refreshViewer();
    return true;
}

void TPlayer::Shuffle2Click()
{
    m_program.ShuffleProgram();
    UpdatePlayButtons();
}

void TPlayer::TrackBar1Change(int value)
{
    if (!isPlayingOrPaused(m_midi.mode())) {
        m_trackPos = 0;
        return;
    }
    m_dragging = true;
    m_trackPos = value;
    m_trackSelEnd = value;
}

void TPlayer::TrackBar1MouseDown()
{
    if (m_midi.mode() == mmPaused)
        PauseClick();
}

void TPlayer::TrackBar1MouseUp()
{
    if (m_dragging && m_midi.mode() == mmPlaying) {
        try {
            m_midi.playFrom(m_trackPos * 1000);
        } catch (const std::runtime_error &e) {
            m_view.showError(QString::fromStdString(e.what()));
        }
    }
    m_dragging = false;
}

void TPlayer::setPlayPosition(int permille)
{
    if (m_midi.mode() != mmPlaying)
        return;
    try {
        // The product is taken in 64 bits before dividing: 500 permille of 240000 ms gives 120000
        // ms.
        m_midi.playFrom(std::int32_t(std::int64_t(permille) * m_midi.length() / 1000));
    } catch (const std::runtime_error &) {
        // A plug-in's request that cannot be met changes nothing.
    }
}

void TPlayer::UpdatePlayButtons()
{
    const TMidiMode mode = m_midi.mode();
    // A user stop counts as not playing even while the device still reports a playing mode.
    const bool playing =
        (mode == mmPlaying || mode == mmSeeking || mode == mmPaused) && !m_userStopped;
    const bool active = m_program.active();
    const int count = int(m_program.program().size());
    TPlayButtons &b = m_buttons;
    b.programMenu = active;
    b.back = b.next = active && count > 1;
    b.repeat = active;
    b.pause = playing;
    b.pauseShowsResume = mode == mmPaused;
    b.oneStop = active || playing;
    // With an active program but nothing playing, the one-stop button offers Play, which
    // OneStopClick's restart branch serves.
    b.oneStopShowsPlay = !playing && active;
    if (b.oneStopShowsPlay)
        m_oneStopHint = QStringLiteral("Play|Restart play");
    else if (playing || m_stoppedAll)
        m_oneStopHint = QStringLiteral("Stop|Stop current play");
    b.allStop = count > 0 || playing;
    b.musicClear = b.progView = count > 0;
    b.shuffle = count > 1;
    m_pauseShowsResume = b.pauseShowsResume;
    m_view.buttonsChanged();
    emit buttonsUpdated();
}

void TPlayer::stopSequencer()
{
    m_timer.stop();
    // Stop errors are ignored so that the device still gets closed.
    if (m_midi.deviceId() >= 0) {
        try {
            m_midi.stop();
        } catch (const std::runtime_error &) {
        }
        m_midi.close();
    }
}
