/*
 * Builds the plug-in management dialog in code and wires its buttons to the plug-ins object, which
 * does all the file and store work. Each action first makes sure no browser window is open, calls
 * one plug-ins method, shows the count it answers in a message box and then refreshes the status
 * through updateStatus, which also runs whenever the dialog is shown. Per-file failures arrive
 * through a report callback, and each one raises its own error box before the summary appears. The
 * radio choice is read only when Execute is pressed, and the Ignore choice does nothing.
 */
#include "shell/ManageNPIFrm.h"

#include "shell/NavigatorPlugIns.h"
#include "ui/MessageDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Line break used where a message is built from several pieces, matching the "\r\n" written inside
// the longer literals.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TManageNPIFrm::TManageNPIFrm(TNavigatorPlugIns &plugIns, QWidget *parent)
    : QDialog(parent), m_plugIns(plugIns)
{
    setObjectName(QStringLiteral("ManageNPIFrm"));
    setWindowTitle(QStringLiteral(" Manage Navigator plugin"));
    auto *column = new QVBoxLayout(this);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setFrameShape(QFrame::Panel);
    StatusLabel->setFrameShadow(QFrame::Sunken);
    column->addWidget(StatusLabel);

    StatusGroup = new QGroupBox(QStringLiteral(" Manage plugin status "), this);
    auto *statusRow = new QHBoxLayout(StatusGroup);
    InstallBtn = new QPushButton(QStringLiteral("&Install Tunevarium plugin"), StatusGroup);
    InstallBtn->setObjectName(QStringLiteral("InstallBtn"));
    RemoveBtn = new QPushButton(QStringLiteral("&Remove Tunevarium plugin"), StatusGroup);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    statusRow->addWidget(InstallBtn);
    statusRow->addWidget(RemoveBtn);
    column->addWidget(StatusGroup);

    ConfigGroup =
        new QGroupBox(QStringLiteral(" Choose configuration for conflicting plugins... "), this);
    auto *choices = new QVBoxLayout(ConfigGroup);
    IgnoreRB = new QRadioButton(QStringLiteral("Ignore them:  Tunevarium plugin may not work!"),
                                ConfigGroup);
    DisableTempRB = new QRadioButton(
        QStringLiteral("Disable them while Tunevarium is open, then re-enable them"), ConfigGroup);
    DisableRB = new QRadioButton(QStringLiteral("Disable conflicting plugins"), ConfigGroup);
    ReenableRB =
        new QRadioButton(QStringLiteral("Re-enable previously disabled plugins"), ConfigGroup);
    // One exclusive group for the four choices. It is parented to the dialog, so it lives as long
    // as the dialog.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *rb : {IgnoreRB, DisableTempRB, DisableRB, ReenableRB}) {
        group->addButton(rb);
        choices->addWidget(rb);
    }
    // Ignore starts checked and Execute starts disabled. Together with the toggled handler below,
    // this keeps Execute enabled exactly when one of the other three choices is checked.
    IgnoreRB->setChecked(true);
    ExecuteBtn = new QPushButton(QStringLiteral("&Execute configuration"), ConfigGroup);
    ExecuteBtn->setObjectName(QStringLiteral("ExecuteBtn"));
    ExecuteBtn->setEnabled(false);
    choices->addWidget(ExecuteBtn, 0, Qt::AlignRight);
    column->addWidget(ConfigGroup);

    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    column->addWidget(CloseBtn, 0, Qt::AlignRight);

    connect(InstallBtn, &QPushButton::clicked, this, &TManageNPIFrm::InstallBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TManageNPIFrm::RemoveBtnClick);
    connect(ExecuteBtn, &QPushButton::clicked, this, &TManageNPIFrm::ExecuteBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    // The four buttons are exclusive, so Ignore toggling off means another choice became checked.
    // Execute therefore follows the inverse of Ignore.
    connect(IgnoreRB, &QRadioButton::toggled, this,
            [this](bool ignore) { ExecuteBtn->setEnabled(!ignore); });
}

void TManageNPIFrm::showEvent(QShowEvent *event)
{
    // Refreshed before the base class shows the window, so the first frame already has the current
    // text and button states.
    updateStatus();
    QDialog::showEvent(event);
}

void TManageNPIFrm::updateStatus()
{
    // Every call re-reads the browser's folders from the store. With none, both groups are greyed
    // out, and the Install and Remove buttons keep whatever visibility they had.
    const bool found = !m_plugIns.plugInFolders().isEmpty();
    StatusGroup->setEnabled(found);
    ConfigGroup->setEnabled(found);
    if (!found) {
        StatusLabel->setText(
            QStringLiteral(" Netscape Navigator does not appear to be installed on your PC"));
        return;
    }
    // Only one of Install and Remove is visible at a time, chosen by whether any folder holds the
    // program's plug-in file.
    const bool installed = m_plugIns.isInstalled();
    StatusLabel->setText(
        installed ? QStringLiteral(" Tunevarium is installed as a Navigator plugin ")
                  : QStringLiteral(" Tunevarium is NOT installed as a Navigator plugin "));
    InstallBtn->setVisible(!installed);
    RemoveBtn->setVisible(installed);
}

bool TManageNPIFrm::browserClosed()
{
    // Any top-level window whose title contains "NETSCAPE" counts. While one is open, nothing is
    // changed and the user gets a beep and a warning.
    if (TNavigatorPlugIns::openBrowserWindows() == 0)
        return true;
    QApplication::beep();
    TMessageDialog::show(this,
                         QStringLiteral("Please close your open Netscape window(s) and retry !"),
                         TMessageDialog::Type::Warning, TMessageDialog::Ok);
    return false;
}

void TManageNPIFrm::inform(const QString &text)
{
    TMessageDialog::show(this, text, TMessageDialog::Type::Information, TMessageDialog::Ok);
}

void TManageNPIFrm::InstallBtnClick()
{
    if (!browserClosed())
        return;
    // Each failed copy raises its own error box from inside install. The summary then gives the
    // number of copies that succeeded; for example, two folders with one failure give "1
    // instance(s)...".
    const int copied = m_plugIns.install([this](const QString &error) {
        TMessageDialog::show(this, error, TMessageDialog::Type::Error, TMessageDialog::Ok);
    });
    inform(QString::number(copied) +
           QStringLiteral(" instance(s) of Tunevarium plugin have been installed."));
    // Refreshed so that Remove replaces Install once a copy exists.
    updateStatus();
}

void TManageNPIFrm::RemoveBtnClick()
{
    if (!browserClosed())
        return;
    // Removing the plug-in also undoes any setting aside. The flag is cleared (its listener hears
    // false) and every renamed plug-in is renamed back, so both counts appear in one message.
    const int removed = m_plugIns.remove();
    m_plugIns.setDisableTempConPI(false);
    const int reenabled = m_plugIns.reenable([this](const QString &error) {
        TMessageDialog::show(this, error, TMessageDialog::Type::Error, TMessageDialog::Ok);
    });
    inform(QString::number(removed) +
           QStringLiteral(" instance(s) of Tunevarium plugin have been removed, and") + kCrLf +
           QString::number(reenabled) +
           QStringLiteral(" conflicting plugin(s) (previously disabled) re-enabled."));
    updateStatus();
}

void TManageNPIFrm::ExecuteBtnClick()
{
    // Ignore returns before the browser check, so it never warns. The other three choices need the
    // browser closed.
    if (IgnoreRB->isChecked() || !browserClosed())
        return;
    const auto report = [this](const QString &error) {
        TMessageDialog::show(this, error, TMessageDialog::Type::Error, TMessageDialog::Ok);
    };
    // The wait cursor stays up while files are scanned and renamed, and it is restored before the
    // summary box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    // The three branches differ only in the plug-ins call and in the wording for none, one or
    // several files.
    if (DisableTempRB->isChecked()) {
        // Renames the same files as the permanent choice; only the flag it leaves set differs.
        const int n = m_plugIns.disableForThisRun(report);
        if (n == 0)
            text = QStringLiteral("No conflicting plugins found !");
        else if (n == 1)
            text = QStringLiteral("1 conflicting plugin has been disabled while Tunevarium is "
                                  "open,\r\nuntil you choose the Re-enable option below or "
                                  "remove Tunevarium as a plugin.");
        else
            text = QString::number(n) +
                   QStringLiteral(" conflicting plugin have been disabled while Tunevarium is "
                                  "open,") +
                   kCrLf +
                   QStringLiteral("until you choose the Re-enable option below or remove "
                                  "Tunevarium as a plugin.");
    } else if (DisableRB->isChecked()) {
        const int n = m_plugIns.disableConflicting(report);
        if (n == 0)
            text = QStringLiteral("No conflicting plugins found !");
        else if (n == 1)
            text = QStringLiteral("1 conflicting plugin has been disabled until you choose the "
                                  "Re-enable option below\r\nor remove Tunevarium as a plugin.");
        else
            text = QString::number(n) +
                   QStringLiteral(" conflicting plugins have been disabled until you choose the "
                                  "Re-enable option below") +
                   kCrLf + QStringLiteral("or remove Tunevarium as a plugin.");
    } else {
        const int n = m_plugIns.reenable(report);
        // Cleared after the renames, so the listener hears false even when nothing had been set
        // aside.
        m_plugIns.setDisableTempConPI(false);
        if (n == 0)
            text = QStringLiteral("No disabled plugins found !");
        else if (n == 1)
            text = QStringLiteral("1 conflicting plugin (previously disabled) has been "
                                  "re-enabled.");
        else
            text = QString::number(n) + QStringLiteral(" conflicting plugins (previously "
                                                       "disabled) have been re-enabled.");
    }
    QApplication::restoreOverrideCursor();
    inform(text);
    // Refreshed afterwards so the status reflects a freshly re-read folder list.
    updateStatus();
}
