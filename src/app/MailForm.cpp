/*
 * Builds the mail window (menus, tool bar, recipient and subject form, body text, attachment list
 * and status bar) and sends its contents through msSMTP1. Each attachment lives only as a list
 * row, and its file path sits in a hidden fourth column that attachments() reads back.
 * SendButtonClick fills msMessage1 from the form and the settings, attaches the files, sets the
 * SMTP fields and runs Send, with setBusy wrapped around the transfer. The settings are read from
 * the settings file in the constructor and written back when the setup dialog is accepted and when
 * the window closes. Status text goes to one of three status-bar panels.
 */
#include "MailForm.h"

#include "SetupDlg.h"
#include "mail/MailErrors.h"
#include "platform/IniFile.h"
#include "ui/ExtListView.h"
#include "ui/Hint.h"
#include "ui/MessageDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The hidden fourth value of a list line: the attachment's path.
constexpr int kPathColumn = 3;

// The button only forwards its click to the action. With a null action it triggers nothing by
// itself. Its hint repeats its text.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    setHint(b, text);
    bar->addWidget(b);
    if (action)
        QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
    return b;
}

} // namespace

TMailForm::TMailForm(const QString &settingsPath, const QString &mailFolder, TZipOperations &zip,
                     QWidget *parent)
    : QMainWindow(parent), m_settingsPath(settingsPath), m_mailFolder(mailFolder), m_zip(zip)
{
    setObjectName(QStringLiteral("MailForm"));
    setWindowTitle(tr("MIDI mail"));
    setMinimumSize(370, 375);
    // Runs the dialog modally by default; setDialogRunner can replace how the setup dialog is run.
    m_runDialog = [](QDialog &d) { return d.exec(); };
    m_settings = MailSettings::read(IniFile(m_settingsPath));

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    Send1 = file->addAction(tr("&Send"), this, &TMailForm::SendButtonClick);
    Cancel1 = file->addAction(tr("&Cancel"), this, &TMailForm::CancelButtonClick);
    Attach1 = file->addAction(tr("&Attach"));
    Attach1->setVisible(false);
    Exit1 = file->addAction(tr("E&xit"), this, &QWidget::close);
    Setup1 = menuBar()->addAction(tr("&Setup"), this, &TMailForm::SetupButtonClick);
    Help1 = menuBar()->addMenu(tr("&Help"));
    // The help system is not part of this program yet.
    for (const QString &t : {tr("&Use help cursor"), tr("&View help file"), tr("&About")})
        Help1->addAction(t)->setEnabled(false);

    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    SendButton = toolButton(ToolBar, "SendButton", tr("Send"), Send1);
    SetupButton = toolButton(ToolBar, "SetupButton", tr("Setup"), Setup1);
    ExitButton = toolButton(ToolBar, "ExitButton", tr("Exit"), Exit1);
    CancelButton = toolButton(ToolBar, "CancelButton", tr("Cancel"), Cancel1);
    AttachButton = toolButton(ToolBar, "AttachButton", tr("Attach"), nullptr);
    // The last tool bar action is the one addWidget made for AttachButton; hiding that action is
    // what hides the button.
    ToolBar->actions().last()->setVisible(false);
    // Cancel is usable only during a transfer; setBusy switches it on and off.
    CancelButton->setEnabled(false);
    Cancel1->setEnabled(false);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    SendInfoPanel = new QWidget(central);
    SendInfoPanel->setObjectName(QStringLiteral("SendInfoPanel"));
    auto *info = new QFormLayout(SendInfoPanel);
    ToEdit = new QLineEdit(SendInfoPanel);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    SubjectEdit = new QLineEdit(SendInfoPanel);
    SubjectEdit->setObjectName(QStringLiteral("SubjectEdit"));
    SubjectEdit->setMaxLength(255);
    info->addRow(tr("To:"), ToEdit);
    info->addRow(tr("Subject:"), SubjectEdit);
    column->addWidget(SendInfoPanel);
    BodyMemo = new QPlainTextEdit(central);
    BodyMemo->setObjectName(QStringLiteral("BodyMemo"));
    BodyMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(BodyMemo, 1);
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr(" Attachments:"), Panel2));
    CheckBox1 = new QCheckBox(tr("Send as compressed archive (recommended)"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    row->addWidget(CheckBox1, 1);
    column->addWidget(Panel2);
    ListView1 = new TExtListView(central);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // The fourth column carries the file path. It has zero width and is hidden below, but
    // attachments() still reads it.
    ListView1->setColumns({tr("Category"), tr("Artist"), tr("Title"), QString()},
                          {110, 110, 140, 0},
                          {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    ListView1->reportView()->setColumnHidden(kPathColumn, true);
    column->addWidget(ListView1, 1);
    setCentralWidget(central);

    // Panel 0 stretches and panels 1 and 2 keep their minimum widths; setStatus and statusText
    // take 0 to 2 as indexes.
    const int widths[] = {300, 130, 20};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    statusBar()->addPermanentWidget(ProgressBar1);

    SetupDlg = new TSetupDlg(this);
    // Linking the message here lets Send carry whatever SendButtonClick has just written into
    // msMessage1.
    msSMTP1.DefaultPort = 25;
    msSMTP1.TimeOut = 90;
    msSMTP1.MailMessage = &msMessage1;
    msMessage1.ContentType = QStringLiteral("text/plain");
    m_status.show = [this](const QString &t) { setStatus(0, t); };
    m_status.showDetail = [this](const QString &t) { setStatus(1, t); };
    m_status.beep = [] { QApplication::beep(); };
    // Processing events lets the bar repaint and lets Cancel clicks reach CancelButtonClick while
    // Send is still running.
    m_status.progress = [this](int percent) {
        ProgressBar1->setValue(percent);
        QApplication::processEvents();
    };
    m_status.attach(msSMTP1);
}

TMailForm::~TMailForm() = default;

void TMailForm::setStatus(int panel, const QString &text)
{
    m_panels[panel]->setText(text);
}

QString TMailForm::statusText(int panel) const
{
    return m_panels[panel]->text();
}

// The files are deleted before the rows, because their paths are read from those rows. A file that
// cannot be removed is passed over.
void TMailForm::clearAttachments()
{
    for (const MailAttachmentLine &l : attachments())
        QFile::remove(l.path);
    while (ListView1->count() > 0)
        ListView1->removeItem(0);
}

void TMailForm::addAttachment(const MailAttachmentLine &line)
{
    // New rows go at the end, and the returned row index places the other three columns.
    const int row = ListView1->addItem(ListView1->count(), line.category);
    ListView1->setSubItem(row, 1, line.artist);
    ListView1->setSubItem(row, 2, line.title);
    ListView1->setSubItem(row, kPathColumn, line.path);
}

QList<MailAttachmentLine> TMailForm::attachments() const
{
    QList<MailAttachmentLine> lines;
    for (int row = 0; row < ListView1->count(); ++row)
        lines.append({ListView1->caption(row), ListView1->subItem(row, 1),
                      ListView1->subItem(row, 2), ListView1->subItem(row, kPathColumn)});
    return lines;
}

void TMailForm::SetupButtonClick()
{
    // The dialog starts from the current settings and is centred over this window. Accepted values
    // are merged and saved at once.
    SetupDlg->fill(m_settings);
    SetupDlg->adjustSize();
    SetupDlg->move(geometry().center() - SetupDlg->rect().center());
    if (m_runDialog(*SetupDlg) == QDialog::Accepted) {
        m_settings = SetupDlg->taken(m_settings);
        writeSettings();
    }
}

void TMailForm::CancelButtonClick()
{
    msSMTP1.Cancel();
}

// Every input and command except Cancel is disabled while busy, and the progress bar restarts at
// 0. Each setBusy(true) must be followed by exactly one setBusy(false), because the override
// cursor is pushed and popped in pairs.
void TMailForm::setBusy(bool busy)
{
    m_transferring = busy;
    for (QToolButton *b : {SendButton, SetupButton, ExitButton})
        b->setEnabled(!busy);
    CancelButton->setEnabled(busy);
    for (QAction *a : {Send1, Attach1, Exit1, Setup1})
        a->setEnabled(!busy);
    Help1->setEnabled(!busy);
    Cancel1->setEnabled(busy);
    SendInfoPanel->setEnabled(!busy);
    BodyMemo->setEnabled(!busy);
    ListView1->setEnabled(!busy);
    ProgressBar1->setVisible(busy);
    ProgressBar1->setValue(0);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TMailForm::SendButtonClick()
{
    if (m_transferring)
        return;
    // No dial-up entry can be chosen on this platform, so only a missing server asks first.
    if (m_settings.server.trimmed().isEmpty())
        SetupButtonClick();
    m_status.reset();
    setStatus(1, QString());
    TmsMessage &m = msMessage1;
    // Recipients are rebuilt on every send, each with an empty display name.
    m.Recipients.clear();
    for (const QString &a : recipientsOf(ToEdit->text()))
        m.Recipients.append({QString(), a});
    m.Sender = {m_settings.name, m_settings.emailAddress};
    m.Subject = SubjectEdit->text().left(255);
    m.Body = BodyMemo->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty line ([""]); clearing it sends no body lines
    // instead.
    if (BodyMemo->toPlainText().isEmpty())
        m.Body.clear();
    // The stored value 1 selects ISO-8859-1 or UUCode; any other value selects US-ASCII or MIME.
    m.CharSet = m_settings.charSet == 1 ? MessageCharSet::Iso8859_1 : MessageCharSet::UsAscii;
    m.Encoding = m_settings.encoding == 1 ? MessageEncoding::UUCode : MessageEncoding::Mime;
    setStatus(0, tr("Loading attachments..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problem =
        attachMailFiles(m, attachments(),
                        CheckBox1->isChecked() ? MailPacking::Archive : MailPacking::SeparateFiles,
                        m_mailFolder, m_zip);
    QApplication::restoreOverrideCursor();
    setStatus(0, QString());
    // Any attachment problem is only shown in panel 1, and the send still goes ahead.
    setStatus(1, problem);

    msSMTP1.Server = m_settings.server;
    // Out-of-range stored values are clamped, so 5 becomes 2 and -1 becomes 0.
    msSMTP1.Security = MailSecurity(qBound(0, m_settings.security, 2));
    msSMTP1.User = m_settings.user;
    // The password is cleared on every send, so one from an earlier login is never reused. A
    // password is asked for only when a user name and a source are both set, and a refusal stops
    // the send before the window turns busy.
    msSMTP1.Password.clear();
    if (!m_settings.user.isEmpty() && m_password) {
        const std::optional<QString> password = m_password(m_settings);
        if (!password) {
            setStatus(0, tr("No password: the mail was not sent"));
            return;
        }
        msSMTP1.Password = *password;
    }
    const QString log = m_settings.logFile.trimmed();
    // An empty name stays empty and an absolute path is kept. A relative name is placed beside the
    // settings file, so "smtp.log" with settings in /home/u/app.ini becomes /home/u/smtp.log.
    msSMTP1.LogFileName = log.isEmpty() || QDir::isAbsolutePath(log)
                              ? log
                              : QFileInfo(m_settingsPath).absolutePath() + QLatin1Char('/') + log;
    setBusy(true);
    try {
        msSMTP1.Send();
    } catch (const EMailError &e) {
        // Busy is cleared first so the setup dialog can be used. A 535 reply counts as a refused
        // password only when one was sent. "REQUIRED" anywhere in the error, in any case, reopens
        // setup.
        setBusy(false);
        // 535: authentication credentials invalid.
        if (!msSMTP1.Password.isEmpty() && e.text().startsWith(QLatin1String("535")) &&
            m_passwordRefused)
            m_passwordRefused(m_settings);
        if (e.text().toUpper().contains(QLatin1String("REQUIRED")))
            SetupButtonClick();
        return;
    }
    setBusy(false);
}

void TMailForm::writeSettings()
{
    // A failed write is reported in panel 0 and not passed on.
    IniFile ini(m_settingsPath);
    try {
        m_settings.write(ini);
    } catch (const SettingsWriteError &) {
        setStatus(0, tr("The mail settings could not be saved in ") + m_settingsPath);
    }
}

void TMailForm::showEvent(QShowEvent *event)
{
    // Showing the window clears the flag that closing sets; loadingCancelled tells the loader that
    // the window was closed.
    m_cancelLoading = false;
    QMainWindow::showEvent(event);
}

void TMailForm::closeEvent(QCloseEvent *event)
{
    // Closing is refused during a transfer so the send is not cut off.
    if (m_transferring) {
        event->ignore();
        TMessageDialog::show(this, tr("Transfer in Progress.  Click Cancel button first."),
                             TMessageDialog::Type::Warning, TMessageDialog::Ok);
        return;
    }
    writeSettings();
    m_cancelLoading = true;
    QMainWindow::closeEvent(event);
}
