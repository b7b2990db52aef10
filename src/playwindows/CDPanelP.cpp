/*
 * Builds and drives the black play display. The constructor lays out three rows: captions in the
 * first column, flashing category, artist and title fields in the second, and state, status or
 * place line, and times in the third. updateDisplay pushes every field through setFlashText, so
 * only fields whose text changed blink. Once setMidi has run, a 300 ms timer copies the
 * sequencer's mode into the state label. message shows a text in that label and holds it for 8
 * seconds while the polling stays out of the way.
 */
#include "playwindows/CDPanelP.h"

#include "playback/MyMidi.h"
#include "playwindows/FlashLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kLime(0, 255, 0);
const QColor kGreen(0, 128, 0);
const QColor kAqua(0, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);
const QColor kOrange(255, 140, 0);

// Every label blinks at 300 ms, so the number of colour toggles is duration/300; 3000 ms gives 10.
// Captions pass 0 and false and never blink.
TFlashLabel *label(QWidget *parent, const QString &text, const QColor &on, const QColor &off,
                   int duration, bool canFlash)
{
    auto *l = new TFlashLabel(parent);
    l->setOnColor(on);
    l->setOffColor(off);
    l->setDuration(duration);
    l->setInterval(300);
    l->setCanFlash(canFlash);
    l->setText(text);
    return l;
}

QString two(int value)
{
    // Pads to two digits with leading zeros: 5 becomes "05".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// 5 gives "0:05", 42 "0:42", 125 "2:05" and 3725 "1:02:05". Minutes are unpadded below an hour,
// while minutes and seconds after hours are padded.
QString playTimeText(int seconds)
{
    if (seconds < 10)
        return QStringLiteral("0:0") + QString::number(seconds);
    if (seconds < 60)
        return QStringLiteral("0:") + QString::number(seconds);
    if (seconds < 3600)
        return QString::number(seconds / 60) + ':' + two(seconds % 60);
    return QString::number(seconds / 3600) + ':' + two(seconds / 60 % 60) + ':' + two(seconds % 60);
}

TCDPanelP::TCDPanelP(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CDPanelP"));
    // Without auto-fill the black Window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 10, 4);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, 75 - 6);
    const char *captions[] = {"Category", "Artist", "Title"};
    for (int row = 0; row < 3; ++row)
        grid->addWidget(label(this, tr(captions[row]), kSilver, kSilver, 0, false), row, 0);
    // The "..." placeholders stay until the first updateDisplay.
    m_category = label(this, QStringLiteral("..."), kLime, kGreen, 3000, true);
    m_artist = label(this, QStringLiteral("..."), kLime, kGreen, 3000, true);
    m_title = label(this, QStringLiteral("..."), kLime, kGreen, 3000, true);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(m_artist, 1, 1);
    grid->addWidget(m_title, 2, 1);
    grid->setColumnStretch(1, 1);

    m_state = label(this, QString(), kYellow, Qt::black, 4000, true);
    // A long message is cut at the panel's edge rather than widening the main window past the
    // screen.
    m_state->setMinimumWidth(1);
    // On and off colours match and canFlash is false, so the mark never blinks. It stays hidden
    // until setSilentMark gets a non-empty mark.
    m_silent = label(this, QString(), kOrange, kOrange, 0, false);
    QFont bold = m_silent->font();
    bold.setBold(true);
    m_silent->setFont(bold);
    m_silent->hide();
    auto *stateCell = new QHBoxLayout;
    stateCell->setSpacing(12);
    stateCell->addStretch(1);
    stateCell->addWidget(m_silent);
    stateCell->addWidget(m_state);
    grid->addLayout(stateCell, 0, 2);

    // The status and the place line share the second row, and updateDisplay shows exactly one of
    // them. Until then "No program" is shown and the place line is hidden.
    m_status = label(this, tr("No program"), kAqua, Qt::black, 4000, true);
    m_placeLine = new QWidget(this);
    auto *place = new QHBoxLayout(m_placeLine);
    place->setContentsMargins(0, 0, 0, 0);
    place->setSpacing(0);
    // The number and the count are children of m_placeLine, so hiding the line hides them with it.
    m_number = label(m_placeLine, QStringLiteral("0"), kAqua, Qt::black, 4000, true);
    m_count = label(m_placeLine, QStringLiteral("0"), kAqua, Qt::black, 4000, true);
    place->addWidget(label(m_placeLine, QStringLiteral("Title  "), kAqua, kAqua, 0, false));
    place->addWidget(m_number);
    place->addWidget(label(m_placeLine, QStringLiteral(" of  "), kAqua, kAqua, 0, false));
    place->addWidget(m_count);
    place->addWidget(label(m_placeLine, QStringLiteral("  in program"), kAqua, kAqua, 0, false));
    auto *statusCell = new QHBoxLayout;
    statusCell->addStretch(1);
    statusCell->addWidget(m_status);
    statusCell->addWidget(m_placeLine);
    grid->addLayout(statusCell, 1, 2);
    m_placeLine->hide();

    m_elapsed = label(this, QStringLiteral("0:00"), kYellow, kYellow, 3000, true);
    m_total = label(this, QStringLiteral("0:00"), kAqua, kGrey, 3000, true);
    auto *times = new QHBoxLayout;
    times->setSpacing(20);
    times->addStretch(1);
    times->addWidget(m_elapsed);
    times->addWidget(m_total);
    grid->addLayout(times, 2, 2);

    // Not started here; setMidi starts it, so a panel with no sequencer set does not poll.
    m_stateTimer.setInterval(300);
    connect(&m_stateTimer, &QTimer::timeout, this, &TCDPanelP::refreshState);
    m_messageTimer.setInterval(8000);
    // The message timer stops itself on its first timeout, so isActive is true for the 8 seconds
    // after message.
    connect(&m_messageTimer, &QTimer::timeout, &m_messageTimer, &QTimer::stop);
}

void TCDPanelP::setMidi(TMyMidi *midi)
{
    m_midi = midi;
    // Refreshing at once shows the mode without waiting for the first tick. A null midi still
    // starts the timer, and the label then reads "Idle".
    m_stateTimer.start();
    refreshState();
}

void TCDPanelP::refreshState()
{
    // While a message is up, polling leaves the label alone.
    if (m_messageTimer.isActive())
        return;
    QString word = QStringLiteral("Idle");
    if (m_midi) {
        // While the sequencer reports busy, the label keeps its last text.
        if (m_midi->busy())
            return;
        word = midiModeText(m_midi->mode());
    }
    // setFlashText ignores unchanged text, so a steady mode polled every 300 ms does not restart
    // the blink.
    m_state->setFlashText(word);
}

void TCDPanelP::message(const QString &text)
{
    m_state->setFlashText(text.trimmed());
    // Restarting gives a second message its own full 8 seconds.
    m_messageTimer.start();
}

void TCDPanelP::setSilentMark(const QString &mark, const QString &reason)
{
    m_silent->setText(mark);
    m_silent->setToolTip(reason);
    m_silent->setVisible(!mark.isEmpty());
}

bool TCDPanelP::placeLineVisible() const
{
    // isHidden reflects only this widget's own flag, so the answer holds even while the panel
    // itself is not shown.
    return !m_placeLine->isHidden();
}

void TCDPanelP::updateDisplay(const QString &category, const QString &artist, int totalSeconds,
                              int elapsedSeconds, int programLength, int currentNumber,
                              const QString &status, const QString &title)
{
    m_category->setFlashText(category);
    m_artist->setFlashText(artist);
    m_title->setFlashText(title);
    m_total->setFlashText(playTimeText(totalSeconds));
    m_elapsed->setFlashText(playTimeText(elapsedSeconds));
    m_number->setFlashText(QString::number(currentNumber));
    m_count->setFlashText(QString::number(programLength));
    m_status->setFlashText(status);
    // An empty status shows the place line; any other status hides it.
    m_status->setVisible(!status.isEmpty());
    m_placeLine->setVisible(status.isEmpty());
}
