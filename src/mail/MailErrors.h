#pragma once

#include <QString>
#include <stdexcept>

// The failures a send can end with. Each carries the text the user is shown.
class EMailError : public std::runtime_error
{
public:
    explicit EMailError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The socket or the library failed: connection, time-out, cancel, TLS.
class ESocketError : public EMailError
{
    using EMailError::EMailError;
};

// The server refused a step; the text is its reply line.
class EServerError : public EMailError
{
    using EMailError::EMailError;
};

// The message cannot be sent as it stands.
class EMessageError : public EMailError
{
    using EMailError::EMailError;
};

namespace MailText {
inline const QString kTimedOut = QStringLiteral("Operation timed out");
inline const QString kCanceled = QStringLiteral("Operation has been canceled");
inline const QString kServerRequired = QStringLiteral("Server property is required");
inline const QString kResolveFailed = QStringLiteral("Error resolving remote host");
inline const QString kNotConnected = QStringLiteral("You have to connect to the server first");
inline const QString kSenderRequired = QStringLiteral("The address of sender is required");
inline const QString kRecipientRequired =
    QStringLiteral("At least one Recipient, CC or BCC must be entered");
inline const QString kMessageRequired = QStringLiteral("MailMessage property must be assigned");
} // namespace MailText
