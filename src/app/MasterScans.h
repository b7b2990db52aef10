#pragma once

#include "DriveScanFrm.h"
#include "GetLocalF.h"
#include "ScanStatus.h"
#include "SeamHooks.h"
#include "acquisition/MountTable.h"

#include <QObject>
#include <QStringList>
#include <functional>

class MasterAcquisition;
class MasterLibrary;
class QAction;
class QPushButton;
class QToolButton;
class TFolderWalk;
class TMasterFrm;
struct VerbCommand;

// Finding MIDI files on disk, as the main window runs it: the drive scan, the system scan (also
// offered at start-up), the load-files command and its window, and folders dropped on the window
// or handed over on the command line. It owns the three windows, the three command-row buttons
// and the menu items, and keeps the main window busy while it works. The main window, library
// and acquisition must outlive it.
class MasterScans : public QObject
{
    Q_OBJECT
public:
    MasterScans(TMasterFrm &master, MasterLibrary &library, MasterAcquisition &acquisition);
    ~MasterScans() override;

    // The system scan walks these; the mount table's fixed mounts unless set.
    void setFixedMounts(std::function<QList<MountPoint>()> source)
    {
        m_fixedMounts = std::move(source);
    }

    TDriveScanFrm &driveScanForm() { return m_driveScan; }
    TScanStatus &scanStatus() { return m_scanStatus; }
    TGetLocalF &getLocalForm() { return m_getLocal; }
    bool busy() const { return m_busy; }

    // Handlers.
    void ScanadriveforMIDIfiles1Click();
    void ScansystemforMIDIfiles1Click();
    void GetLocal2Click();

    // Operations behind the windows.
    void ImportScannedFolder(const DriveScanRequest &request);
    void ImportSystemScan(bool checkDuplicates);
    // Walks the folders for MIDI files and archives and imports them, files given among them
    // too, in sorted order into `category` with the artist "Unknown", the progress bar and Stop.
    enum class HandOver { Drop, Command };
    void importFolders(const QStringList &paths, const QString &category, HandOver from);

    QToolButton *SystemPanel = nullptr;
    QToolButton *DrivePanel = nullptr;
    QToolButton *LoadPanel = nullptr;
    QAction *GetLocal2 = nullptr;
    QAction *ScanadriveforMIDIfiles1 = nullptr;
    QAction *ScansystemforMIDIfiles1 = nullptr;
    // Shown in the status bar while folders are imported.
    QPushButton *FolderStop = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void setBusy(bool busy);
    void pump();
    void ScanAllFixedDrives(QStringList &list);
    void ScanOneDrive(TFolderWalk &walk, const MountPoint &drive, QStringList &list);
    QStringList artistNames(QList<int> *keys = nullptr) const;
    QStringList categoryNames(QList<int> *keys = nullptr) const;
    void resolveLoadChoice(const TGetLocalF::Choice &choice);
    void showError(const QString &text);

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    MasterAcquisition &m_acquisition;
    TDriveScanFrm m_driveScan;
    TScanStatus m_scanStatus;
    TGetLocalF m_getLocal;
    std::function<QList<MountPoint>()> m_fixedMounts;

    bool m_busy = false;
    bool m_stopFolders = false;
    QList<std::pair<QObject *, bool>> m_enabledBefore;
    SeamHooks m_hooks; // last: cleared first
};
