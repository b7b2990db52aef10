#pragma once

#include "playback/SequencerSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QPushButton;

// "Sound": the SoundFont the synthesizer plays with (the installed General MIDI fonts first,
// any other file chosen with "Browse..."), the audio output, reverb, chorus and gain. OK keeps
// the dialog open with a message when the chosen SoundFont does not load, so the one in use
// stays; otherwise settings() holds the choice.
class TSoundFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TSoundFrm(const TSequencerSettings &current, QWidget *parent = nullptr);

    TSequencerSettings settings() const;
    // Selects the SoundFont file, adding it to the list when it is not there.
    void chooseSoundFont(const QString &path);

    // The outputs offered, as the settings name them, and their captions.
    static const QList<std::pair<QString, QString>> &outputs();

    QComboBox *SoundFont = nullptr;
    QPushButton *Browse = nullptr;
    QComboBox *Output = nullptr;
    QCheckBox *Reverb = nullptr;
    QCheckBox *Chorus = nullptr;
    QDoubleSpinBox *Gain = nullptr;
    QDialogButtonBox *Buttons = nullptr;

    void accept() override;

private:
    void BrowseClick();

    TSequencerSettings m_current;
};
