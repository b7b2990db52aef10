#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TNavigatorPlugIns;

// " Manage Navigator plugin": installs or removes the program's browser plug-in and applies a
// choice for the conflicting plug-ins, with a count in every report. Nothing changes while a
// browser window is open. The plug-ins object must outlive the window.
class TManageNPIFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TManageNPIFrm(TNavigatorPlugIns &plugIns, QWidget *parent = nullptr);

    void updateStatus();

    QLabel *StatusLabel = nullptr;
    QGroupBox *StatusGroup = nullptr;
    QPushButton *InstallBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
    QGroupBox *ConfigGroup = nullptr;
    QRadioButton *IgnoreRB = nullptr;
    QRadioButton *DisableTempRB = nullptr;
    QRadioButton *DisableRB = nullptr;
    QRadioButton *ReenableRB = nullptr;
    QPushButton *ExecuteBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InstallBtnClick();
    void RemoveBtnClick();
    void ExecuteBtnClick();
    bool browserClosed();
    void inform(const QString &text);

    TNavigatorPlugIns &m_plugIns;
};
