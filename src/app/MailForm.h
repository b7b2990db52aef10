#pragma once

#include "Settings.h"
#include "mail/MailComposer.h"
#include "mail/MailMessage.h"
#include "mail/MailStatus.h"
#include "mail/SmtpClient.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolBar;
class QToolButton;
class TExtListView;
class TSetupDlg;
class TZipOperations;

// "MIDI mail": the titles waiting in the temporary mail folder, the recipient, subject and text,
// and the send with its status and progress. The mail settings come from the settings file and
// go back to it when the window closes. The ZIP operations must outlive the window.
class TMailForm : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the setup dialog modally and answers its result; by default exec().
    using DialogRunner = std::function<int(QDialog &dialog)>;
    // The password for the settings' login, or nullopt when none can be had.
    using PasswordSource = std::function<std::optional<QString>(const MailSettings &)>;

    TMailForm(const QString &settingsPath, const QString &mailFolder, TZipOperations &zip,
              QWidget *parent = nullptr);
    ~TMailForm() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // `refused` hears of a password the server turned down.
    void setPasswordSource(PasswordSource source,
                           std::function<void(const MailSettings &)> refused = {})
    {
        m_password = std::move(source);
        m_passwordRefused = std::move(refused);
    }

    // Deletes the files of the previous mailing and empties the list.
    void clearAttachments();
    void addAttachment(const MailAttachmentLine &line);
    QList<MailAttachmentLine> attachments() const;
    bool loadingCancelled() const { return m_cancelLoading; }
    bool transferring() const { return m_transferring; }
    const MailSettings &settings() const { return m_settings; }
    const TMailStatus &status() const { return m_status; }
    void setStatus(int panel, const QString &text);
    QString statusText(int panel) const;

    void SendButtonClick();
    void SetupButtonClick();
    void CancelButtonClick();

    QToolBar *ToolBar = nullptr;
    QToolButton *SendButton = nullptr;
    QToolButton *SetupButton = nullptr;
    QToolButton *ExitButton = nullptr;
    QToolButton *CancelButton = nullptr;
    QToolButton *AttachButton = nullptr;
    QWidget *SendInfoPanel = nullptr;
    QLineEdit *ToEdit = nullptr;
    QLineEdit *SubjectEdit = nullptr;
    QPlainTextEdit *BodyMemo = nullptr;
    QWidget *Panel2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    TExtListView *ListView1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QAction *Send1 = nullptr;
    QAction *Cancel1 = nullptr;
    QAction *Attach1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Setup1 = nullptr;
    QMenu *Help1 = nullptr;
    TSetupDlg *SetupDlg = nullptr;
    TmsSMTP msSMTP1;
    TmsMessage msMessage1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setBusy(bool busy);
    void writeSettings();

    QString m_settingsPath;
    QString m_mailFolder;
    TZipOperations &m_zip;
    MailSettings m_settings;
    TMailStatus m_status;
    QLabel *m_panels[3] = {};
    DialogRunner m_runDialog;
    PasswordSource m_password;
    std::function<void(const MailSettings &)> m_passwordRefused;
    bool m_cancelLoading = false;
    bool m_transferring = false;
};
