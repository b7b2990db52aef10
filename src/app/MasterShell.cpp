/*
 * Connects the shell integration to the main window: the MIDI file association and default-player
 * choice, start at log-in, and the plug-in install, removal and management window. The constructor
 * builds the association and plug-in objects on one registry path; attach must follow before any
 * hook or menu item runs, as it stores the main window, creates the management window, registers
 * the seam hooks and connects the menu items. Errors from the association and plug-ins are shown
 * as error dialogs through reportError, which needs attach to have run.
 */
#include "MasterShell.h"

#include "AppConstants.h"
#include "AppLog.h"
#include "MasterFrm.h"
#include "shell/ManageNPIFrm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

MasterShell::MasterShell(const ShellPaths &paths, QString registryPath)
    : m_registry(std::move(registryPath)), m_association(m_registry, paths, App::kTitle),
      m_plugIns(m_registry, paths.programFolder)
{
}

MasterShell::~MasterShell() = default;

std::function<void()> MasterShell::registerDocumentTypeHook()
{
    // The hook times the registration and logs it in milliseconds; it captures this, so it must
    // not run after this object is gone.
    return [this] {
        QElapsedTimer timer;
        timer.start();
        m_association.registerDocumentType();
        qCInfo(lcStartup, "document type registered in %.2f ms", timer.nsecsElapsed() / 1e6);
    };
}

void MasterShell::attach(TMasterFrm &master)
{
    m_master = &master;
    m_manage = std::make_unique<TManageNPIFrm>(m_plugIns);
    // Each change of the plug-ins' temporary-disable setting is passed on to the main window.
    m_plugIns.setDisableTempConPIListener([&master](bool on) { master.setDisableTempConPI(on); });

    // The hooks are owned by this SeamHooks, which clears them when it goes.
    m_hooks = std::make_unique<SeamHooks>(master.seams());
    m_hooks->set(&MasterSeams::isDefaultMidiPlayer,
                 [this] { return m_association.isDefaultPlayer(); });
    m_hooks->set(&MasterSeams::findPlugInFolders, [this] {
        // The settings have just been read: the plug-ins start from the saved choice.
        m_plugIns.setDisableTempConPI(m_master->currentSettings().disableTempConPI);
        updatePlugInItems();
        // Answers whether any plug-in folder was found.
        return !m_plugIns.plugInFolders().isEmpty();
    });
    m_hooks->set(&MasterSeams::disableConflictingPlugIns, [this] {
        m_plugIns.disableForThisRun([this](const QString &text) { reportError(text); });
    });
    m_hooks->set(&MasterSeams::openPlugInManagement, [this] { ManageNPIClick(); });
    m_hooks->set(&MasterSeams::reenablePlugIns, [this] {
        m_plugIns.reenable([this](const QString &text) { reportError(text); });
    });

    master.LaunchOnWinStart->setEnabled(true);
    connect(master.MIDIdefault, &QAction::triggered, this, &MasterShell::MIDIdefaultClick);
    connect(master.MIDIrestore, &QAction::triggered, this, &MasterShell::MIDIrestoreClick);
    connect(master.LaunchOnWinStart, &QAction::triggered, this,
            &MasterShell::LaunchOnWinStartClick);
    connect(master.ManageNPI, &QAction::triggered, this, &MasterShell::ManageNPIClick);
    connect(master.SetasNPlug, &QAction::triggered, this, &MasterShell::SetasNPlugClick);
    connect(master.RemoveAsNPlug, &QAction::triggered, this, &MasterShell::RemoveAsNPlugClick);
}

void MasterShell::reportError(const QString &text)
{
    m_master->showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void MasterShell::updatePlugInItems()
{
    const bool found = !m_plugIns.plugInFolders().isEmpty();
    // Install is offered only when folders exist and the plug-in is not installed; Remove only
    // when it is installed.
    const bool installed = found && m_plugIns.isInstalled();
    m_master->SetasNPlug->setEnabled(found && !installed);
    m_master->RemoveAsNPlug->setEnabled(installed);
}

void MasterShell::MIDIdefaultClick()
{
    bool done = false;
    try {
        // An EShellError is reported with its text and leaves the menu items unchanged; a false
        // result gets its own message.
        done = m_association.makeDefault();
    } catch (const EShellError &e) {
        reportError(QString::fromStdString(e.what()));
        return;
    }
    if (!done) {
        m_master->showMessage(tr("Unable to set Tunevarium as your default MIDI player !"),
                              TMessageDialog::Type::Error, TMessageDialog::Ok);
        return;
    }
    m_master->MIDIrestore->setEnabled(true);
    m_master->MIDIdefault->setEnabled(false);
    // The success note is skipped when the window is being closed by force.
    if (!m_master->forcedClose())
        m_master->showMessage(tr("Tunevarium has been set your default MIDI Player."),
                              TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void MasterShell::MIDIrestoreClick()
{
    if (m_master->showMessage(
            tr("Are you sure you want to restore the original default MIDI player?"),
            TMessageDialog::Type::Confirmation,
            TMessageDialog::Yes | TMessageDialog::No) != TMessageDialog::Yes)
        return;
    const TFileAssociation::Restored restored = m_association.restorePrevious();
    // The items swap back whatever the restore gave; only restored.mid decides which message
    // shows.
    m_master->MIDIdefault->setEnabled(true);
    m_master->MIDIrestore->setEnabled(false);
    if (!restored.mid)
        m_master->showMessage(tr("Unabled to restore original default MIDI player!"),
                              TMessageDialog::Type::Error, TMessageDialog::Ok);
    else
        m_master->showMessage(tr("Your original default MIDI player setting has been restored."),
                              TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void MasterShell::LaunchOnWinStartClick()
{
    // The action has toggled its check already.
    const bool on = m_master->LaunchOnWinStart->isChecked();
    // On failure the association's last error is shown, or the registry's when the association has
    // none.
    if (!m_association.setLaunchAtLogin(on ? LaunchAtLogin::On : LaunchAtLogin::Off))
        reportError(tr("The start at log-in could not be changed: %1")
                        .arg(m_association.lastError().isEmpty() ? m_registry.lastError()
                                                                 : m_association.lastError()));
}

void MasterShell::ManageNPIClick()
{
    m_manage->exec();
    // The install items are recomputed after the management window closes.
    updatePlugInItems();
}

void MasterShell::SetasNPlugClick()
{
    m_plugIns.install([this](const QString &text) { reportError(text); });
    m_master->SetasNPlug->setEnabled(false);
    m_master->RemoveAsNPlug->setEnabled(true);
    m_master->showMessage(tr("Tunevarium has been set as a Navigator plugin.\r\n\r\n") +
                              tr("From now on, we recommend you launch Tunevarium") +
                              QStringLiteral("\r\n") + tr("BEFORE launching Navigator."),
                          TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void MasterShell::RemoveAsNPlugClick()
{
    // Removal also clears the temporary disable and re-enables the plug-ins disabled earlier; the
    // message shows both counts.
    const int removed = m_plugIns.remove();
    m_plugIns.setDisableTempConPI(false);
    const int reenabled = m_plugIns.reenable([this](const QString &text) { reportError(text); });
    updatePlugInItems();
    m_master->showMessage(QString::number(removed) +
                              tr(" instance(s) of Tunevarium plugin have been removed, and") +
                              QStringLiteral("\r\n") + QString::number(reenabled) +
                              tr(" conflicting plugin(s) (previously disabled) re-enabled."),
                          TMessageDialog::Type::Information, TMessageDialog::Ok);
}
