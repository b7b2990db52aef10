#pragma once

#include "SeamHooks.h"

#include <QObject>
#include <QStringList>
#include <memory>

class TMasterFrm;
class TMixerFrm2;
class TMixerSystem;

// The sound control as the main window holds it: the mixer's values read from the settings
// file before anything plays and written back with the other settings, the sound control
// window behind the Volume button and the plug-in's "TV_ShowMixerWindow", and the desktop's
// own volume control program when the window cannot work. The main window must outlive it.
class MasterMixer : public QObject
{
    Q_OBJECT

public:
    MasterMixer(TMasterFrm &master, TMixerSystem &system);
    ~MasterMixer() override;

    TMixerFrm2 *window() const { return m_window.get(); }

    // The Volume button: the sound control window, or the desktop's volume control when the
    // window marked itself failed.
    void VolumeClick();
    // The desktop's volume control, waited for while the window keeps responding.
    void Volume2Click();

    // The command of the desktop's volume control program: the first of the known ones found
    // on the path; empty when none is installed.
    static QStringList desktopMixerCommand();
    static QString noDesktopMixerText();

private:
    TMasterFrm &m_master;
    TMixerSystem &m_system;
    std::unique_ptr<TMixerFrm2> m_window;
    SeamHooks m_hooks; // last: cleared first
};
