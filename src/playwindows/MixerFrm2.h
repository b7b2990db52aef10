#pragma once

#include "playback/MidiMixer.h"
#include "playback/VolumeBalance.h"

#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class TTrackBar;

// "Tunevarium sound control": the MIDI synthesizer's and the speakers' volume, balance and
// mute, and treble and bass, over its own mixer component. Level sliders are upside down
// (top is loud) at half the control's resolution. The window follows changes made through
// any other mixer object. When the mixer cannot be opened while showing, the window marks
// itself failed and the caller turns to the desktop's own volume control.
class TMixerFrm2 : public QWidget
{
    Q_OBJECT

public:
    // The sliders and button of one volume group.
    struct Group
    {
        int volumeControl;
        int muteControl;
        QGroupBox *box = nullptr;
        TTrackBar *left = nullptr;
        TTrackBar *right = nullptr;
        TTrackBar *volume = nullptr;
        TTrackBar *balance = nullptr;
        QPushButton *mute = nullptr;
    };

    explicit TMixerFrm2(TMixerSystem &system = TMixerSystem::instance(), QWidget *parent = nullptr);
    ~TMixerFrm2() override;

    TMidiMixer &MidiMixer1() { return *m_mixer; }
    const Group &midiGroup() const { return m_midi; }
    const Group &masterGroup() const { return m_master; }
    TTrackBar *Treble() const { return m_treble; }
    TTrackBar *Bass() const { return m_bass; }
    // Something failed while the window was last shown.
    bool failed() const { return m_failed; }
    // The last error while showing, for the user.
    const QString &failure() const { return m_failure; }
    // What the main window's "TV_ShowMixerWindow" does: show, restore, and 100 ms later
    // (Timer1) bring to the front.
    void showFromMessage();
    QTimer Timer1;

    // The slider position of a level value, and back.
    static int positionOf(std::uint32_t value, std::uint32_t maximum);
    static std::uint32_t valueAt(int position, std::uint32_t maximum);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildGroup(Group &group, const QString &caption);
    TTrackBar *levelSlider(QWidget *parent, const char *name);
    void FormShow();
    void loadAll();
    void loadGroup(Group &group);
    void loadLevel(TTrackBar *slider, int control, int channel);
    void loadTone(TTrackBar *slider, int control);
    void controlChange(int control);
    void levelChanged(Group &group, int channel);
    void volumeBalanceChanged(Group &group);
    void toneChanged(TTrackBar *slider, int control);
    void muteClicked(Group &group, bool down);
    void write(const std::function<void()> &change);
    void bringToFront();
    static void select(TTrackBar *slider);

    std::unique_ptr<TMidiMixer> m_mixer;
    Group m_midi{MixerControl::kMidiVolume, MixerControl::kMidiMute};
    Group m_master{MixerControl::kMasterVolume, MixerControl::kMasterMute};
    TTrackBar *m_treble = nullptr;
    TTrackBar *m_bass = nullptr;
    TBalanceRange m_balanceRange;
    bool m_loading = false;
    bool m_failed = false;
    QString m_failure;
};
