#pragma once

#include "ScanWindow.h"
#include "acquisition/ScanRules.h"

#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QTreeView;
class TDirectoryList;
class TDriveBox;

// What the drive-scan window hands to the scan once its choices are valid.
struct DriveScanRequest
{
    QString directory;
    bool checkDuplicates = true;
    ScanRules::ArtistNames artist;
    QString category;
};

// "Scan a drive for MIDI files": the user picks a drive, a top directory, an artist, a category
// and the duplicate policy; "&Scan !" runs the scan given by setScan (which walks and imports
// through this window's counters and Stop buttons) and the window closes when it returns.
class TDriveScanFrm : public TScanWindow
{
    Q_OBJECT
public:
    using Scan = std::function<void(const DriveScanRequest &)>;

    explicit TDriveScanFrm(QWidget *parent = nullptr);

    void setScan(Scan scan) { m_scan = std::move(scan); }
    // Information messages (the invalid choice) and the not-ready question go through these.
    void setMessages(std::function<void(const QString &)> inform,
                     std::function<bool(const QString &)> askNotReady);
    // Fills the two boxes; called on every show.
    void setChoices(const QStringList &artists, const QStringList &categories);
    void setDirectory(const QString &path);
    QString directory() const;

    // Both counters and their boxes.
    void showDirectories(int count);
    void showFiles(int count);

    TDriveBox *DriveComboBox1 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QComboBox *Artists = nullptr;
    QComboBox *Categories = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void OKBtnClick();

    TDirectoryList *m_directories = nullptr;
    QStringList m_artists;
    QStringList m_categories;
    Scan m_scan;
    std::function<void(const QString &)> m_inform;
    bool m_running = false;
};
