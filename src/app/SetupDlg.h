#pragma once

#include "Settings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "Setup": the mail settings. Filled from and read back into MailSettings; the caller writes
// them to the settings file. This platform has no dial-up entries: the RAS list is "None".
class TSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSetupDlg(QWidget *parent = nullptr);

    void fill(const MailSettings &settings);
    // The fields laid over `settings`.
    MailSettings taken(MailSettings settings) const;

    QLineEdit *ServerEdit = nullptr;
    QLineEdit *UserAddressEdit = nullptr;
    QLineEdit *UserNameEdit = nullptr;
    QLineEdit *LogFileNameEdit = nullptr;
    QComboBox *CharSetComboBox = nullptr;
    QComboBox *EncodingComboBox = nullptr;
    QComboBox *RASComboBox = nullptr;
    QComboBox *SecurityComboBox = nullptr;
    QLineEdit *LoginEdit = nullptr;
};
