#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Desktop notifications (org.freedesktop.Notifications on the session bus) naming each title as
// it starts. Each one replaces the one before, so a quick run through the program leaves a single
// notification. Calls are asynchronous: a slow or missing notification service never holds up
// play, and without a session bus nothing is sent.
class TitleNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";

    explicit TitleNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject *parent = nullptr);

    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    // Announces a title that has started; nothing while disabled.
    void titleStarted(const QString &title, const QString &artist, const QString &category);

private:
    QDBusConnection m_bus;
    bool m_enabled = false;
    // The id of the last notification shown, replaced by the next; 0 before the first.
    uint m_shown = 0;
};
