#pragma once

#include "Settings.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The password of a mail login. It lives in the desktop's keyring (QtKeychain), keyed by user
// and server; when the keyring has none, the user is asked and the answer stored there. When
// no keyring answers, the user is asked once per run and the answer kept in memory only:
// a password is never written to a file by this program.
class MailPassword
{
public:
    // Asks the user for the password of `account`; nullopt when cancelled.
    using Ask = std::function<std::optional<QString>(const QString &account)>;

    explicit MailPassword(QWidget *parent = nullptr);

    void setAsk(Ask ask) { m_ask = std::move(ask); }
    std::optional<QString> passwordFor(const MailSettings &settings);
    // Forgets a password the server refused, in memory and in the keyring.
    void forget(const MailSettings &settings);

private:
    static QString account(const MailSettings &settings);

    Ask m_ask;
    QHash<QString, QString> m_thisRun;
};
