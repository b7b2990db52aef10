/*
 * Each started title becomes an asynchronous Notify call; the id in the reply is kept in m_shown
 * and sent as the replaces id of the next call, so each new notification takes the place of the
 * last.
 */
#include "shell/TitleNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

TitleNotifier::TitleNotifier(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
}

void TitleNotifier::titleStarted(const QString &title, const QString &artist,
                                 const QString &category)
{
    if (!m_enabled || !m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // The body may be read as markup: names are shown as they are.
    const QString body = (artist + QStringLiteral("  \u2014  ") + category).toHtmlEscaped();
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tunevarium")}};
    // Notify takes, in order: application name, replaces id, icon, summary, body, actions (none),
    // hints and timeout (-1, the server's default).
    call << QStringLiteral("Tunevarium") << m_shown << QStringLiteral("tunevarium") << title << body
         << QStringList() << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                // An error reply leaves m_shown as it was; deleteLater frees the watcher once this
                // slot returns.
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError())
                    m_shown = reply.value();
                finished->deleteLater();
            });
}
