#pragma once

#include "acquisition/ScanRules.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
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
class TDriveScanFrm : public QDialog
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

    // The walk and the import poll these.
    bool StopScan = false;
    bool StopImport = false;

    // Both counters and their boxes.
    void showDirectories(int count);
    void showFiles(int count);
    // The walk's Stop shows while the window is walking; the import's while it imports.
    enum class Phase { Choosing, Walking, Importing };
    void setPhase(Phase phase);

    TDriveBox *DriveComboBox1 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QComboBox *Artists = nullptr;
    QComboBox *Categories = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QProgressBar *ExtProgressBar1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void OKBtnClick();
    void BitBtn1Click();
    void BitBtn2Click();

    TDirectoryList *m_directories = nullptr;
    QStringList m_artists;
    QStringList m_categories;
    Scan m_scan;
    std::function<void(const QString &)> m_inform;
    bool m_running = false;
};
