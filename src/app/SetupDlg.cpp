/*
 * Builds the mail "Setup" form and moves values between it and a MailSettings record. The
 * constructor lays out four line edits, four combo boxes and a login edit above OK and Cancel.
 * fill copies a record into the widgets, and taken lays the widgets back over a record the caller
 * passes. Because that record is passed by value, the notification flag, which has no widget here,
 * comes back unchanged.
 */
#include "SetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TSetupDlg::TSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupDlg"));
    setWindowTitle(tr("Setup"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Shared by every text field: sets the object name, gives room for about 32 average
    // characters, and adds the labelled row in order.
    const auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Room for a server name or an address without scrolling.
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 32);
        form->addRow(label, e);
        return e;
    };
    const auto combo = [&](const char *name, const QString &label, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        form->addRow(label, c);
        return c;
    };
    ServerEdit = edit("ServerEdit", tr("SMTP server"));
    UserAddressEdit = edit("UserAddressEdit", tr("EMail address"));
    UserNameEdit = edit("UserNameEdit", tr("Name"));
    LogFileNameEdit = edit("LogFileNameEdit", tr("Log File Name"));
    // The item order is the stored number. For the character set, 0 is "US-ASCII" and 1 is
    // "ISO-8859-1"; for security, 0, 1 and 2 match MailSettings::security. fill and taken pass the
    // index straight through.
    CharSetComboBox = combo("CharSetComboBox", tr("Character Set"), {"US-ASCII", "ISO-8859-1"});
    EncodingComboBox = combo("EncodingComboBox", tr("Encoding"), {"MIME", "UUCode"});
    RASComboBox = combo("RASComboBox", tr("RAS service"), {"None"});
    SecurityComboBox = combo("SecurityComboBox", tr("Security"), {"None", "STARTTLS", "TLS"});
    LoginEdit = edit("LoginEdit", tr("User name (empty: no login)"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TSetupDlg::fill(const MailSettings &s)
{
    ServerEdit->setText(s.server);
    UserAddressEdit->setText(s.emailAddress);
    UserNameEdit->setText(s.name);
    LogFileNameEdit->setText(s.logFile);
    // Out-of-range stored numbers are clamped to the list. A charSet of 5 shows "ISO-8859-1" and
    // -3 shows "US-ASCII", and taken then writes back the clamped index.
    CharSetComboBox->setCurrentIndex(qBound(0, s.charSet, 1));
    EncodingComboBox->setCurrentIndex(qBound(0, s.encoding, 1));
    // The RAS list holds only "None", so the stored ras value is not shown, and taken writes 0
    // back.
    RASComboBox->setCurrentIndex(0);
    SecurityComboBox->setCurrentIndex(qBound(0, s.security, 2));
    LoginEdit->setText(s.user);
}

MailSettings TSetupDlg::taken(MailSettings s) const
{
    s.server = ServerEdit->text();
    s.emailAddress = UserAddressEdit->text();
    s.name = UserNameEdit->text();
    s.logFile = LogFileNameEdit->text();
    s.charSet = CharSetComboBox->currentIndex();
    s.encoding = EncodingComboBox->currentIndex();
    s.ras = RASComboBox->currentIndex();
    s.security = SecurityComboBox->currentIndex();
    // Trimmed, so a login of only spaces becomes empty, which means no login.
    s.user = LoginEdit->text().trimmed();
    return s;
}
