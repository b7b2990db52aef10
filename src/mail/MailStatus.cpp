/*
 * Connects a TmsSMTP client's events to status texts. set stores the text and passes it on to
 * show. m_failed and m_sent decide what onClosed reports, and they stay set until reset.
 */
#include "MailStatus.h"

#include "SmtpClient.h"

void TMailStatus::reset()
{
    m_sent = false;
    m_failed = false;
    m_text.clear();
}

void TMailStatus::set(const QString &text)
{
    m_text = text;
    if (show)
        show(text);
}

void TMailStatus::attach(TmsSMTP &client)
{
    SmtpEvents &e = client.events;
    e.onOpen = [this] { set(QStringLiteral("Opening connection")); };
    e.onPrepare = [this] { set(QStringLiteral("Preparing message")); };
    e.onSending = [this] { set(QStringLiteral("Sending message")); };
    e.onMailSent = [this] { set(QStringLiteral("Message has been sent")); };
    // After a failure the error or cancel text stays the status.
    e.onClosing = [this] {
        if (!m_failed)
            set(QStringLiteral("Closing connection"));
    };
    e.onCancel = [this] {
        m_failed = true;
        set(QStringLiteral("Operation has been canceled"));
    };
    e.onError = [this](const QString &text) {
        m_failed = true;
        set(text);
    };
    e.onProgress = [this](int percent) {
        // For example, 96 marks the message as sent but 95 does not.
        if (percent > 95)
            m_sent = true;
        if (progress)
            progress(percent);
    };
    // Sent without failure ends quietly with "Mail sent". After a failure, "Connection closed"
    // goes only to showDetail. When the mail was neither sent nor failed, it becomes the status.
    // The last two cases beep.
    e.onClosed = [this] {
        if (m_sent && !m_failed) {
            set(QStringLiteral("Mail sent"));
            return;
        }
        if (m_failed) {
            if (showDetail)
                showDetail(QStringLiteral("Connection closed"));
        } else {
            set(QStringLiteral("Connection closed"));
        }
        if (beep)
            beep();
    };
}
