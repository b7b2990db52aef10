/*
 * Puts the player on the session bus as an MPRIS 2 object. Each property getter works out its
 * answer on every call from the player's mode, buttons, program and display. announceChanges
 * compares those answers with the last announced set and sends only the differences. Commands from
 * the bus go through later() and check the player's state when they run. Positions leave in
 * microseconds while the player counts milliseconds.
 */
#include "mpris/MprisService.h"

#include "mpris/MprisPlayerAdaptor.h"
#include "mpris/MprisRootAdaptor.h"
#include "playback/Player.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

bool isPlaying(TMidiMode mode)
{
    // Seeking counts as playing, so the status stays Playing and Pause is still taken while a seek
    // is under way.
    return mode == mmPlaying || mode == mmSeeking;
}

bool isPlayingOrPaused(TMidiMode mode)
{
    return isPlaying(mode) || mode == mmPaused;
}

} // namespace

MprisService::MprisService(TPlayer &player, Hooks hooks, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks)), m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        m_problem = QStringLiteral("no session bus: ") + m_bus.lastError().message();
        return;
    }
    // Both adaptors are children of the service, and registerObject below exports them, so they
    // must exist before that call.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this)) {
        m_problem = QStringLiteral("the object could not be registered");
        return;
    }
    // Another instance of the program keeps its name; this one stays off the bus.
    const auto reply = m_bus.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_problem = QStringLiteral("the name is taken: ") + reply.error().message();
        // Withdraws the object again, so a failed start leaves nothing on the bus and the
        // destructor has nothing to undo.
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return;
    }
    m_registered = true;
    // Seeds the baseline, so the first announceChanges sends only what changed since registration.
    m_announced = {{QStringLiteral("PlaybackStatus"), playbackStatus()},
                   {QStringLiteral("Metadata"), metadata()},
                   {QStringLiteral("CanGoNext"), canGoNext()},
                   {QStringLiteral("CanGoPrevious"), canGoPrevious()},
                   {QStringLiteral("CanPlay"), canPlay()},
                   {QStringLiteral("CanPause"), canPause()},
                   {QStringLiteral("CanSeek"), canSeek()}};
    // Connected only on success, so an unregistered service never announces.
    connect(&player, &TPlayer::buttonsUpdated, this, &MprisService::announceChanges);
    connect(&player, &TPlayer::displayUpdated, this, &MprisService::announceChanges);
}

MprisService::~MprisService()
{
    if (!m_registered)
        return;
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_bus.interface()->unregisterService(QString::fromLatin1(kServiceName));
}

void MprisService::later(std::function<void()> action)
{
    // The zero-delay timer fires from the event loop once the bus call has been answered. With
    // this as context, the timer is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, std::move(action));
}

void MprisService::raise()
{
    if (m_hooks.raise)
        later(m_hooks.raise);
}

void MprisService::quit()
{
    if (m_hooks.quit)
        later(m_hooks.quit);
}

// --- state ---

bool MprisService::hasTitle() const
{
    // A title counts only when the program is active, its key is above 0 and the device id is 0 or
    // more. Otherwise metadata carries just the no-track id.
    return m_player.program().active() && m_player.program().currentKey() > 0 &&
           m_player.midi().deviceId() >= 0;
}

QString MprisService::trackId() const
{
    if (!hasTitle())
        return kNoTrack;
    // For example, key 12 gives …/tunevarium/title/12, so setPosition can tell a request meant for
    // an earlier title.
    return QStringLiteral("/org/mpris/MediaPlayer2/tunevarium/title/%1")
        .arg(m_player.program().currentKey());
}

QString MprisService::playbackStatus() const
{
    const TMidiMode mode = m_player.midi().mode();
    // A user stop overrides a playing mode, and since that mode is not mmPaused it then reads as
    // Stopped.
    if (isPlaying(mode) && !m_player.userStopped())
        return QStringLiteral("Playing");
    if (mode == mmPaused)
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata() const
{
    QVariantMap data{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))}};
    if (!hasTitle())
        return data;
    const TPlayDisplay &shown = m_player.display();
    data.insert(QStringLiteral("xesam:title"), shown.title);
    data.insert(QStringLiteral("xesam:artist"), QStringList{shown.artist});
    data.insert(QStringLiteral("xesam:album"), shown.category);
    // Milliseconds to microseconds: a 90000 ms title gives 90000000.
    data.insert(QStringLiteral("mpris:length"), qlonglong(m_player.midi().length()) * 1000);
    return data;
}

qint64 MprisService::position() const
{
    if (!isPlayingOrPaused(m_player.midi().mode()))
        return 0;
    return qint64(m_player.midi().position()) * 1000;
}

bool MprisService::canGoNext() const
{
    return m_player.buttons().next;
}

bool MprisService::canGoPrevious() const
{
    return m_player.buttons().back;
}

bool MprisService::canPlay() const
{
    // Play is offered when the pause button would resume, the one-stop button would start, or
    // pause is enabled.
    return m_player.buttons().pauseShowsResume || m_player.buttons().oneStopShowsPlay ||
           m_player.buttons().pause;
}

bool MprisService::canPause() const
{
    return m_player.buttons().pause;
}

bool MprisService::canSeek() const
{
    return isPlayingOrPaused(m_player.midi().mode()) && m_player.midi().length() > 0;
}

void MprisService::announceChanges()
{
    const QVariantMap now{{QStringLiteral("PlaybackStatus"), playbackStatus()},
                          {QStringLiteral("Metadata"), metadata()},
                          {QStringLiteral("CanGoNext"), canGoNext()},
                          {QStringLiteral("CanGoPrevious"), canGoPrevious()},
                          {QStringLiteral("CanPlay"), canPlay()},
                          {QStringLiteral("CanPause"), canPause()},
                          {QStringLiteral("CanSeek"), canSeek()}};
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return;
    // The full set is stored, so the next call compares against every value last computed.
    m_announced = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed map and an empty invalidated list.
    // Position is never included; jumps go out through seeked instead.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

// --- commands ---

void MprisService::playPause()
{
    later([this] {
        // The buttons are read when the action runs, not when the call came in.
        if (m_player.buttons().pause)
            m_player.PauseClick();
        else if (m_player.buttons().oneStopShowsPlay)
            m_player.OneStopClick();
    });
}

void MprisService::play()
{
    later([this] {
        // From pause, PauseClick resumes. From a stop with the play face showing, OneStopClick
        // starts.
        if (m_player.midi().mode() == mmPaused)
            m_player.PauseClick();
        else if (m_player.buttons().oneStopShowsPlay)
            m_player.OneStopClick();
    });
}

void MprisService::pause()
{
    later([this] {
        if (isPlaying(m_player.midi().mode()))
            m_player.PauseClick();
    });
}

void MprisService::stop()
{
    later([this] {
        if (isPlayingOrPaused(m_player.midi().mode()) && !m_player.userStopped())
            m_player.OneStopClick();
    });
}

void MprisService::next()
{
    stepLater(TPlayProgram::Direction::Forward);
}

void MprisService::previous()
{
    stepLater(TPlayProgram::Direction::Backward);
}

void MprisService::stepLater(TPlayProgram::Direction direction)
{
    later([this, direction] {
        const TPlayButtons buttons = m_player.buttons();
        if (!(direction == TPlayProgram::Direction::Forward ? buttons.next : buttons.back))
            return;
        m_player.PlayStep(direction);
        m_player.UpdatePlayButtons();
    });
}

void MprisService::seek(qint64 offset)
{
    if (!canSeek())
        return;
    // Example: at 10000000 µs with an offset of -15000000, the target is -5000000 and is clamped
    // to 0 ms. With a 60000 ms title, any target from 60000000 on goes to next().
    const qint64 target = position() + offset;
    // Past the end is the next title.
    if (target >= qint64(m_player.midi().length()) * 1000) {
        next();
        return;
    }
    const qint64 milliseconds = std::max<qint64>(target, 0) / 1000;
    later([this, milliseconds] { moveTo(milliseconds); });
}

void MprisService::setPosition(const QString &trackId, qint64 position)
{
    // A request for a title that is no longer current, or outside it, is ignored.
    if (!canSeek() || trackId != this->trackId() || position < 0 ||
        position > qint64(m_player.midi().length()) * 1000)
        return;
    later([this, position] { moveTo(position / 1000); });
}

void MprisService::moveTo(qint64 milliseconds)
{
    TMyMidi &midi = m_player.midi();
    const TMidiMode mode = midi.mode();
    // Checked again because playback may have stopped between the request and this deferred call.
    if (!isPlayingOrPaused(mode))
        return;
    try {
        // playFrom starts playback at the position, so a player that was paused is paused again to
        // keep its state.
        midi.playFrom(std::int32_t(milliseconds));
        if (mode == mmPaused)
            midi.pause();
    } catch (const std::runtime_error &) {
        // The device refused the position: play goes on where it was.
        return;
    }
    // Sent only after a successful move, with the new position read back in microseconds.
    emit seeked(position());
}
