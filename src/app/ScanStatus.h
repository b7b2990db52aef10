#pragma once

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// "Scan system for MIDI files": one row per fixed drive with its action and counters, the total
// found, the two Stop buttons and the duplicate policy. "&Scan system" runs the scan given by
// setScan, which fills the rows through this window; the window closes when it returns.
class TScanStatus : public QDialog
{
    Q_OBJECT
public:
    enum Column { Drive, Type, Action, Directories, Files };
    using Scan = std::function<void(bool checkDuplicates)>;

    explicit TScanStatus(QWidget *parent = nullptr);

    void setScan(Scan scan) { m_scan = std::move(scan); }

    bool StopScan = false;
    bool StopImport = false;
    // The row of the drive being walked.
    int rowIndex = 0;

    // A drive row: the mount point, its type, "Pending", "0", "0".
    void addDriveRow(const QString &drive, const QString &type);
    void setRowText(int row, Column column, const QString &text);
    QString rowText(int row, Column column) const;
    int rowCount() const;
    void showTotal(int count);

    enum class Phase { Choosing, Walking, Importing };
    void setPhase(Phase phase);

    QTreeWidget *ExtListView1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QProgressBar *ExtProgressBar1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void OKBtnClick();

    Scan m_scan;
    bool m_running = false;
};
