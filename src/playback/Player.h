#pragma once

#include "playback/MyMidi.h"
#include "playback/PlayProgram.h"
#include "playback/SynthReset.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

// The texts the library hands over with a title.
struct TPlayTitle
{
    QString title;
    QString artist;
    QString category;
};

// What playing needs from the title library.
class TPlayLibrary
{
public:
    virtual ~TPlayLibrary() = default;
    // Writes the title's packed archive to packedFile; false when there is no such title or it
    // cannot be written.
    virtual bool extractData(std::int32_t key, TPlayTitle &title, const QString &packedFile) = 0;
    // Unpacks the archive's single member into folder; false (or an empty path) on failure.
    virtual bool unzipTitleFile(const QString &packedFile, const QString &folder,
                                QString &extractedPath) = 0;
    virtual bool setDuration(int seconds, std::int32_t key) = 0;
    virtual bool deleteTitle(std::int32_t key) = 0;
};

// What the player shows: the track bar, the display panel's values and the faces of the
// transport buttons are read from the player when it says they changed.
class TPlayerView
{
public:
    virtual ~TPlayerView() = default;
    virtual void showError(const QString &text) = 0;
    virtual bool askYesNo(const QString &text) = 0;
    virtual void beep() {}
    // Another program holds the MIDI output.
    virtual void deviceUnavailable() {}
    virtual void buttonsChanged() {}
    virtual void displayChanged() {}
    virtual void refreshViewer() {}
    // The play position in thousandths of the length, every 100 ms while a title plays.
    virtual void playPercent(int /*permille*/) {}
};

// Which transport controls are enabled and what they show.
struct TPlayButtons
{
    bool programMenu = false;
    bool back = false;
    bool next = false;
    bool repeat = false;
    bool pause = false;
    bool pauseShowsResume = false;
    bool oneStop = false;
    bool oneStopShowsPlay = false;
    bool allStop = false;
    bool musicClear = false;
    bool progView = false;
    bool shuffle = false;
};

// The play display's values, refreshed by every timer tick.
struct TPlayDisplay
{
    QString category = QStringLiteral("None");
    QString artist = QStringLiteral("None");
    QString title = QStringLiteral("None");
    int lengthSeconds = 0;
    int positionSeconds = 0;
    int programLength = 0;
    int currentNumber = 0;
    QString status = QStringLiteral("No program");
};

// The jukebox: takes titles out of the library into the one internal play file, plays them
// through the component, follows play with the 100 ms timer and carries out the transport
// commands. Everything runs on the UI thread; waits pump events. The component, library, view
// and timer are borrowed and must outlive the player.
class TPlayer : public QObject
{
    Q_OBJECT

public:
    struct Folders
    {
        QString program; // every folder ends with '/'
        QString tempTune;
        QString tempTrash;
    };

    TPlayer(TMyMidi &midi, TPlayLibrary &library, TPlayerView &view, QTimer &timer, Folders folders,
            std::function<bool()> closing, QObject *parent = nullptr);

    TPlayProgram &program() { return m_program; }
    TMyMidi &midi() { return m_midi; }
    QString internalPlayFile() const { return m_folders.program + QStringLiteral("AInternal.MID"); }

    void setResetSetting(TResetSetting setting) { m_reset = setting; }
    TResetSetting resetSetting() const { return m_reset; }
    void setAutoLooping(bool on) { m_looping = on; }
    bool autoLooping() const { return m_looping; }

    bool PlayFromMasterKey(std::int32_t key);
    bool PlayMIDI(const QString &file, bool check);
    void PlayStep(TPlayProgram::Direction direction);

    // The PLAY choice and the drops, acting on the pending keys.
    QStringList &pendingKeys() { return m_pendingKeys; }
    void PlayTClick();
    void PlayBClick();
    void PlayRClick();
    // The library changed a title's texts: the display follows when it is the current title.
    void retitle(std::int32_t key, const TPlayTitle &title);
    // A verb: the title goes first and plays; a plug-in command plays it alone, looping.
    void playTitle(std::int32_t key, bool plugIn);

    void Timer1Timer();
    void PauseClick();
    void OneStopClick();
    void RepeatSBClick();
    void MusicClearClick();
    // Asks first; false when the user said No.
    bool AllStopClick();
    void Shuffle2Click();
    void TrackBar1Change(int value);
    void TrackBar1MouseDown();
    void TrackBar1MouseUp();
    // Per-mille of the length, only while playing.
    void setPlayPosition(int permille);
    void UpdatePlayButtons();
    // Stops and closes the device (shutdown).
    void stopSequencer();

    const TPlayButtons &buttons() const { return m_buttons; }
    const TPlayDisplay &display() const { return m_display; }
    QString pauseHint() const { return m_pauseHint; }
    QString oneStopHint() const { return m_oneStopHint; }
    int trackBarMaximum() const { return m_trackMax; }
    int trackBarPosition() const { return m_trackPos; }
    int trackBarSelectionEnd() const { return m_trackSelEnd; }
    bool starting() const { return m_starting; }
    bool userStopped() const { return m_userStopped; }
    bool stoppedAll() const { return m_stoppedAll; }

    static constexpr int kTimerInterval = 100;

signals:
    // A title of the library has started to play.
    void titleStarted(const QString &title, const QString &artist, const QString &category);
    // After the transport controls' state was worked out again (a title started, paused,
    // stopped, the program changed).
    void buttonsUpdated();
    // After the display's values were refreshed (every timer tick, a title renamed).
    void displayUpdated();

private:
    TProgramHost host();
    // Pumps events until accept answers true, the application closes, or the time is up.
    void waitFor(const std::function<bool(TMidiMode)> &accept, int timeoutMs = 5000);
    void pumpFor(int milliseconds);
    void settle(bool haltPaused);
    void noProgram();
    void eraseProgram();

    TMyMidi &m_midi;
    TPlayLibrary &m_library;
    TPlayerView &m_view;
    QTimer &m_timer;
    Folders m_folders;
    std::function<bool()> m_closing;
    TPlayProgram m_program;
    TResetSetting m_reset = TResetSetting::None;
    bool m_looping = true;

    QStringList m_pendingKeys;
    QString m_category = QStringLiteral("None");
    QString m_artist = QStringLiteral("None");
    QString m_title = QStringLiteral("None");
    bool m_starting = false;
    bool m_userStopped = false;
    bool m_stoppedAll = false;
    bool m_dragging = false;
    bool m_pauseShowsResume = false;
    QString m_pauseHint = QStringLiteral("Pause");
    QString m_oneStopHint = QStringLiteral("Stop|Stop current play");
    int m_trackMax = 0;
    int m_trackPos = 0;
    int m_trackSelEnd = 0;
    TPlayButtons m_buttons;
    TPlayDisplay m_display;
};
