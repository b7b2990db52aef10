#pragma once

#include "playback/PlayProgram.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class TPlayer;

// The player as the desktop's media controls see it: the MPRIS 2 object
// /org/mpris/MediaPlayer2 under the name org.mpris.MediaPlayer2.tunevarium, with the root and
// player interfaces. The state follows the player's own signals; a change of a property is
// announced with org.freedesktop.DBus.Properties.PropertiesChanged, a jump of the position with
// Seeked. Commands from the bus run from the event loop after the call has been answered, since
// the transport waits while it pumps events.
//
// Without a session bus, or when the name is taken, nothing is registered and the program runs
// as before (registered() says which). The player must outlive the service.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.tunevarium";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    // What the root interface does to the program: show its window, end it the normal way.
    struct Hooks
    {
        std::function<void()> raise;
        std::function<void()> quit;
    };

    MprisService(TPlayer &player, Hooks hooks, QDBusConnection bus = QDBusConnection::sessionBus(),
                 QObject *parent = nullptr);
    ~MprisService() override;

    bool registered() const { return m_registered; }
    // Why nothing was registered; empty when it was.
    const QString &problem() const { return m_problem; }

    // Root interface.
    void raise();
    void quit();

    // Player interface. Positions and offsets are in microseconds.
    void playPause();
    void play();
    void pause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offset);
    void setPosition(const QString &trackId, qint64 position);

    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

signals:
    void seeked(qint64 position);

private:
    QString trackId() const;
    bool hasTitle() const;
    void later(std::function<void()> action);
    // A step through the program, as the Next or Back button makes it while it is enabled.
    void stepLater(TPlayProgram::Direction direction);
    void moveTo(qint64 milliseconds);
    void announceChanges();

    TPlayer &m_player;
    Hooks m_hooks;
    QDBusConnection m_bus;
    bool m_registered = false;
    QString m_problem;
    // The values last announced on the bus.
    QVariantMap m_announced;
};
