/*
 * Supplies the SMTP password for the account user@server. It looks first in a cache kept for this
 * run, then in the system keyring, and finally asks the user. A typed password is cached for the
 * run, and it is stored in the keyring only when the keyring answered and had no entry. forget
 * drops the account from both.
 */
#include "MailPassword.h"

#include <QEventLoop>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Keyring entries are kept under this service name, with the account as their key.
const QString kService = QStringLiteral("Tunevarium mail");
// A keyring that does not answer in this time counts as none.
constexpr int kKeyringWaitMs = 5000;

// Runs the job to its end on a local event loop; false when the keyring did not answer.
bool finish(QKeychain::Job &job)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    // The jobs live on the stack, so they must not delete themselves. Without the insecure
    // fallback nothing goes to plain-text storage.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    // A job that finished during start() skips the loop. The timer quits the loop with done still
    // false.
    if (!done)
        loop.exec();
    return done;
}

} // namespace

MailPassword::MailPassword(QWidget *parent)
{
    m_ask = [parent](const QString &account) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent, QObject::tr("Password"),
                                  QObject::tr("Password for ") + account + QLatin1Char(':'),
                                  QLineEdit::Password, QString(), &ok);
        // Cancelling the dialog yields nullopt, which stops the send.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
}

QString MailPassword::account(const MailSettings &s)
{
    // Only the server is trimmed: user "u" with server " host " gives "u@host".
    return s.user + QLatin1Char('@') + s.server.trimmed();
}

std::optional<QString> MailPassword::passwordFor(const MailSettings &settings)
{
    const QString key = account(settings);
    if (const auto known = m_thisRun.constFind(key); known != m_thisRun.constEnd())
        return *known;
    QKeychain::ReadPasswordJob read(kService);
    read.setKey(key);
    const bool answered = finish(read);
    // A keyring hit is returned without being cached.
    if (answered && read.error() == QKeychain::NoError)
        return read.textData();
    const std::optional<QString> typed = m_ask(key);
    if (!typed)
        return std::nullopt;
    m_thisRun.insert(key, *typed);
    // When the keyring timed out or failed, a typed password is kept only for this run.
    if (answered && read.error() == QKeychain::EntryNotFound) {
        QKeychain::WritePasswordJob write(kService);
        write.setKey(key);
        write.setTextData(*typed);
        finish(write);
    }
    return typed;
}

void MailPassword::forget(const MailSettings &settings)
{
    const QString key = account(settings);
    m_thisRun.remove(key);
    QKeychain::DeletePasswordJob remove(kService);
    remove.setKey(key);
    // The delete's outcome is not checked.
    finish(remove);
}
