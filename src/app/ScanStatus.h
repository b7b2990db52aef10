#pragma once

#include "ScanWindow.h"

#include <functional>

class QLabel;
class QTreeWidget;

// "Scan system for MIDI files": one row per fixed drive with its action and counters, the total
// found, the two Stop buttons and the duplicate policy. "&Scan system" runs the scan given by
// setScan, which fills the rows through this window; the window closes when it returns.
class TScanStatus : public TScanWindow
{
    Q_OBJECT
public:
    enum Column { Drive, Type, Action, Directories, Files };
    using Scan = std::function<void(bool checkDuplicates)>;

    explicit TScanStatus(QWidget *parent = nullptr);

    void setScan(Scan scan) { m_scan = std::move(scan); }

    // The row of the drive being walked.
    int rowIndex = 0;

    // A drive row: the mount point, its type, "Pending", "0", "0".
    void addDriveRow(const QString &drive, const QString &type);
    void setRowText(int row, Column column, const QString &text);
    QString rowText(int row, Column column) const;
    int rowCount() const;
    void showTotal(int count);

    QTreeWidget *ExtListView1 = nullptr;
    QLabel *Label3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void OKBtnClick();

    Scan m_scan;
    bool m_running = false;
};
