/*
 * Switches which controls show for the three phases and turns the Stop buttons, closing and reject
 * into the StopScan and StopImport flags that the scan polls. The walk's Stop moves the window on
 * to the import phase instead of ending the scan, and the import's Stop closes the window.
 */
#include "ScanWindow.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

void TScanWindow::setPhase(Phase phase)
{
    // Choosing shows OK, Exit and the duplicate choices; Walking and Importing each show one Stop
    // button and none of those.
    const bool choosing = phase == Phase::Choosing;
    OKBtn->setVisible(choosing);
    CancelBtn->setVisible(choosing);
    RadioGroup1->setVisible(choosing);
    RadioButton1->setVisible(choosing);
    RadioButton2->setVisible(choosing);
    BitBtn1->setVisible(phase == Phase::Walking);
    BitBtn2->setVisible(phase == Phase::Importing);
}

void TScanWindow::connectStopButtons()
{
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        StopScan = true;
        setPhase(Phase::Importing);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        StopImport = true;
        close();
    });
}

void TScanWindow::startChoosing()
{
    RadioButton1->setChecked(true);
    ExtProgressBar1->setValue(0);
    StopScan = false;
    StopImport = false;
    setPhase(Phase::Choosing);
}

void TScanWindow::closeEvent(QCloseEvent *event)
{
    // Closing, even during a scan, raises both flags so the walk and the import stop.
    StopScan = true;
    StopImport = true;
    QDialog::closeEvent(event);
}

void TScanWindow::reject()
{
    StopScan = true;
    StopImport = true;
    QDialog::reject();
}
