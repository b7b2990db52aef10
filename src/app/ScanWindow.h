#pragma once

#include <QDialog>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

// What the two scan windows share: the walk's and the import's Stop buttons with the flags the
// scan polls, the phases that show them, and closing, which stops both. A window makes the
// controls below in its constructor, then calls connectStopButtons().
class TScanWindow : public QDialog
{
    Q_OBJECT
public:
    // The walk and the import poll these.
    bool StopScan = false;
    bool StopImport = false;

    // The walk's Stop shows while the window is walking; the import's while it imports.
    enum class Phase { Choosing, Walking, Importing };
    void setPhase(Phase phase);

    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QProgressBar *ExtProgressBar1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    explicit TScanWindow(QWidget *parent) : QDialog(parent) {}
    void connectStopButtons();
    // A new scan: no Stop pressed, no progress, duplicates checked, the choices shown.
    void startChoosing();
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
