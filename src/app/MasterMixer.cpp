/*
 * Applies the saved mixer settings to mixer 0 when constructed, makes the sound control window,
 * and turns the Volume button into a split button whose menu starts the desktop's volume control.
 * Two seams are registered: one shows the window on request, the other copies mixer 0's current
 * values into the settings being written. When the window reports it failed, VolumeClick falls
 * back to the desktop program. Volume2Click runs that program and waits in a nested event loop,
 * with the Volume button disabled, until it ends or the main window asks to close.
 */
#include "MasterMixer.h"

#include "MasterFrm.h"
#include "platform/IniFile.h"
#include "playback/MixerSettings.h"
#include "playback/MixerSystem.h"
#include "playwindows/MixerFrm2.h"

#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

MasterMixer::MasterMixer(TMasterFrm &master, TMixerSystem &system)
    : m_master(master), m_system(system), m_hooks(master.seams())
{
    // Before the first title plays, the mixer sounds as it did when the program last ended.
    TMixerSettings::fromIni(IniFile(master.settingsPath())).applyTo(m_system.mixer(0));

    m_window = std::make_unique<TMixerFrm2>(m_system);

    QToolButton *button = master.Volume;
    button->setEnabled(true);
    auto *menu = new QMenu(button);
    QAction *desktop = menu->addAction(tr("&Desktop volume control..."));
    desktop->setObjectName(QStringLiteral("Volume2"));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(button, &QToolButton::clicked, this, &MasterMixer::VolumeClick);
    connect(desktop, &QAction::triggered, this, &MasterMixer::Volume2Click);

    m_hooks.set(&MasterSeams::showMixerWindow, [this] { m_window->showFromMessage(); });
    m_hooks.set(&MasterSeams::mixerSettings,
                [this](Settings &s) { s.mixer = TMixerSettings::fromDevice(m_system.mixer(0)); });
}

MasterMixer::~MasterMixer() = default;

void MasterMixer::VolumeClick()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Failure is checked after showing, and on failure the window is closed, the reason goes to
    // the status bar and the desktop program is tried.
    if (!m_window->failed())
        return;
    m_window->close();
    m_master.setStatusText(0, tr("The sound control cannot be used: %1").arg(m_window->failure()));
    Volume2Click();
}

QStringList MasterMixer::desktopMixerCommand()
{
    static const QList<QStringList> known = {
        {QStringLiteral("pavucontrol")},
        {QStringLiteral("pavucontrol-qt")},
        {QStringLiteral("pwvucontrol")},
        {QStringLiteral("mate-volume-control")},
        {QStringLiteral("xfce4-mixer")},
        {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
        {QStringLiteral("kmix")},
    };
    // The list is in order of preference and the first program found wins; if only kmix is
    // installed, the result is its full path alone, while the gnome entry keeps "sound" as its
    // argument.
    for (const QStringList &command : known) {
        const QString path = QStandardPaths::findExecutable(command.first());
        if (!path.isEmpty())
            return QStringList{path} + command.mid(1);
    }
    return {};
}

QString MasterMixer::noDesktopMixerText()
{
    return tr("No volume control program of the desktop is installed. Install pavucontrol "
              "(PulseAudio Volume Control) to set the desktop's volume.");
}

void MasterMixer::Volume2Click()
{
    const QStringList command = desktopMixerCommand();
    if (command.isEmpty()) {
        m_master.showMessage(noDesktopMixerText(), TMessageDialog::Type::Information,
                             TMessageDialog::Ok);
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(command.first(), command.mid(1));
    // The program gets five seconds to start before an error is shown.
    if (!process.waitForStarted(5000)) {
        m_master.showMessage(
            tr("%1 could not be started: %2").arg(command.first(), process.errorString()),
            TMessageDialog::Type::Error, TMessageDialog::Ok);
        return;
    }
    // The window keeps responding while the program runs; one wait at a time. When the
    // program shuts down meanwhile, the wait ends and the volume control is closed with it.
    m_master.Volume->setEnabled(false);
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer closing;
    // The timer polls the main window's cancel flag every 100 ms, so a close request ends the
    // wait.
    connect(&closing, &QTimer::timeout, &loop, [this, &loop] {
        if (m_master.cancelFlag())
            loop.quit();
    });
    closing.start(100);
    // The program may have finished before the connection was made; without this check the loop
    // would wait for a finished signal that has already gone.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    m_master.Volume->setEnabled(true);
}
