#pragma once

#include "SeamHooks.h"
#include "playback/Player.h"

#include <QObject>
#include <QPoint>
#include <memory>
#include <utility>

class MasterLibrary;
class MasterMixer;
class QAction;
class QMenu;
class TCDPanelP;
class TElidedLabel;
class TMasterFrm;
class TMyMidi;
class TSequencer;
class TUnMIDIFrm;
class TViewProgFrm;
class TitleNotifier;

// Playing as the main window holds it: the sequencer read from the settings file, the component
// over it, the player with its program, and the transport controls, play menus, display and
// "MIDI device unavailable" window wired to them. It plugs itself into the main window's verbs
// and shutdown. The main window and the library must outlive it.
class MasterPlayback : public QObject, public TPlayerView, public TPlayLibrary
{
    Q_OBJECT

public:
    MasterPlayback(TMasterFrm &master, MasterLibrary &library);
    ~MasterPlayback() override;

    TPlayer &player() { return *m_player; }
    TCDPanelP *display() const { return m_display; }
    // The reason the sound goes nowhere, in the status bar.
    TElidedLabel *silentStatus() const { return m_silentStatus; }
    TUnMIDIFrm *unavailableWindow() const { return m_unavailable.get(); }
    QMenu *playChoice() const { return m_playChoice; }
    TViewProgFrm *viewer() const { return m_viewer.get(); }
    MasterMixer &mixer() { return *m_mixer; }
    const TSequencer &sequencer() const { return *m_sequencer; }
    // Settings > "Sound...": the sound settings dialog; the choice is saved and applies from
    // the next title.
    void SoundClick();
    // Viewtitles1Click and the ProgView button.
    void Viewtitles1Click();

    // The PLAY choice for keys from the library window: at once when no program plays, else
    // the popup (Top, Bottom, Replace, Cancel) at `menuAt`, the mouse unless a key asked.
    void playKeys(const QStringList &keys, QPoint menuAt);
    void playKeys(const QStringList &keys); // the popup at the mouse
    // A right-button release on a title grid: the play popup at the mouse, whatever the program.
    void offerPlayMenu(const QStringList &keys);
    // Titles dropped on Add (last) or Add + Play (first).
    void addDroppedTitles(const QStringList &keys, ProgramEnd end);

    // TPlayerView
    void showError(const QString &text) override;
    bool askYesNo(const QString &text) override;
    void beep() override;
    void deviceUnavailable() override;
    void buttonsChanged() override;
    void displayChanged() override;
    void playPercent(int permille) override;
    void refreshViewer() override;

    // TPlayLibrary
    bool extractData(std::int32_t key, TPlayTitle &title, const QString &packedFile) override;
    bool unzipTitleFile(const QString &packedFile, const QString &folder,
                        QString &extractedPath) override;
    bool setDuration(int seconds, std::int32_t key) override;
    bool deleteTitle(std::int32_t key) override;

private:
    // Where a menu asked for by a key opens: at the focused grid's current row.
    static QPoint focusPoint();
    void connectControls();
    void createPlayChoice();
    void step(TPlayProgram::Direction direction, QWidget *button);
    void resetSettingChanged();
    void showOutputNotice();
    void PlayReplaceClick();
    bool eventFilter(QObject *watched, QEvent *event) override;

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    std::unique_ptr<TSequencer> m_sequencer;
    std::unique_ptr<TMyMidi> m_midi;
    std::unique_ptr<TPlayer> m_player;
    std::unique_ptr<TUnMIDIFrm> m_unavailable;
    std::unique_ptr<TViewProgFrm> m_viewer;
    std::unique_ptr<MasterMixer> m_mixer;
    std::unique_ptr<TitleNotifier> m_notifier;
    TCDPanelP *m_display = nullptr;
    QMenu *m_playChoice = nullptr;
    QAction *m_playT = nullptr;
    QAction *m_playB = nullptr;
    QAction *m_playR = nullptr;
    QString m_shownNotice;
    std::pair<int, std::int32_t> m_noticeTitle{-1, 0};
    TElidedLabel *m_silentStatus = nullptr;
    SeamHooks m_hooks; // last: cleared first
};
