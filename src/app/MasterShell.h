#pragma once

#include "SeamHooks.h"
#include "shell/FileAssociation.h"
#include "shell/NavigatorPlugIns.h"
#include "shell/Registry.h"

#include <QObject>
#include <memory>

class TManageNPIFrm;
class TMasterFrm;

// The desktop integration as the main window holds it: the document type registered at
// every start, the default-player and log-in menu items, the browser plug-in items and
// window, and the plug-ins disabled for the run at start-up and given back in FinishAll.
// Constructed before the main window so that the document type is registered while the
// window is created; attach() then wires the window. The main window must outlive it.
class MasterShell : public QObject
{
    Q_OBJECT

public:
    MasterShell(const ShellPaths &paths, QString registryPath = TRegistry::defaultPath());
    ~MasterShell() override;

    // The hook the main window runs while it is created.
    std::function<void()> registerDocumentTypeHook();
    void attach(TMasterFrm &master);

    TFileAssociation &association() { return m_association; }
    TNavigatorPlugIns &plugIns() { return m_plugIns; }
    TManageNPIFrm *manageWindow() const { return m_manage.get(); }

    void MIDIdefaultClick();
    void MIDIrestoreClick();
    void LaunchOnWinStartClick();
    void ManageNPIClick();
    void SetasNPlugClick();
    void RemoveAsNPlugClick();

private:
    void reportError(const QString &text);
    void updatePlugInItems();

    TRegistry m_registry;
    TFileAssociation m_association;
    TNavigatorPlugIns m_plugIns;
    TMasterFrm *m_master = nullptr;
    std::unique_ptr<TManageNPIFrm> m_manage;
    // Made when the shell is attached to the window; cleared first.
    std::unique_ptr<SeamHooks> m_hooks;
};
