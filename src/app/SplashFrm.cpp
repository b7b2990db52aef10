/*
 * Shows the start-up splash: a drawn picture over a small label with title and version. place
 * sizes the widget and centres it over the saved main-window rectangle, or over the screen.
 * Showing it starts a one-second timer, and from the fourth tick on each tick asks the
 * startup-complete callback whether to close. A click closes it at once, and closing stops the
 * timer.
 */
#include "SplashFrm.h"

#include "AppConstants.h"
#include "Settings.h"
#include "ui/ScreenFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The picture is drawn rather than shipped: a deep blue field with the program's name and a
// pair of beamed notes.
QPixmap splashPicture()
{
    // Fixed 360×200 canvas; notes, stems and beam use these pixel coordinates, and the text box
    // starts at x=140 with 210 pixels of width.
    QPixmap pm(360, 200);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, pm.height());
    bg.setColorAt(0, QColor(20, 30, 90));
    bg.setColorAt(1, QColor(0, 0, 30));
    p.fillRect(pm.rect(), bg);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    p.drawEllipse(QRectF(40, 128, 26, 18));
    p.drawEllipse(QRectF(92, 118, 26, 18));
    p.fillRect(QRectF(62, 58, 4, 80), QColor(255, 220, 0));
    p.fillRect(QRectF(114, 48, 4, 80), QColor(255, 220, 0));
    QPainterPath beam;
    beam.moveTo(62, 58);
    beam.lineTo(118, 48);
    beam.lineTo(118, 60);
    beam.lineTo(62, 70);
    beam.closeSubpath();
    p.drawPath(beam);

    // Starts at 26-point bold. The loop below drops one point while the title is wider than 205 of
    // the 210 box pixels, but stops at 10 points even if the title still overflows.
    QFont f = p.font();
    f.setPointSize(26);
    f.setBold(true);
    // Shrinks until the name fits whatever font the desktop substitutes.
    while (f.pointSize() > 10 && QFontMetrics(f).horizontalAdvance(App::kTitle) > 205)
        f.setPointSize(f.pointSize() - 1);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(140, 70, 210, 50), Qt::AlignLeft | Qt::AlignVCenter, App::kTitle);
    // The subtitle reuses the family at 10 points, not bold, in the same 210-pixel column below
    // the title.
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(170, 190, 255));
    p.drawText(QRect(140, 118, 210, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QObject::tr("MIDI library and jukebox"));
    return pm;
}

} // namespace

TSplashFrm::TSplashFrm(std::function<bool()> startupComplete, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_startupComplete(std::move(startupComplete))
{
    setObjectName(QStringLiteral("SplashFrm"));
    m_picture = new QLabel(this);
    m_picture->setPixmap(splashPicture());
    m_label = new QLabel(this);
    // The label's own text follows the version.
    m_label->setText(App::kTitle + ' ' + App::kVersion + tr("  -  starting up . . ."));
    QFont f = m_label->font();
    f.setPointSize(7);
    m_label->setFont(f);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    // SetFixedSize makes the window exactly the picture plus the label, with 2 pixels between them
    // and below.
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(m_picture);
    layout->addWidget(m_label);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One-second ticks; with the four-tick threshold in Timer1Timer the splash stays at least four
    // seconds.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TSplashFrm::Timer1Timer);
}

QPoint TSplashFrm::centredOver(const SplashPlacement &saved, QSize splash)
{
    // Integer centring: saved left 100 and width 500 with a 360-wide splash gives x = 100 + (500 −
    // 360) / 2 = 170.
    return {saved.left + (saved.width - splash.width()) / 2,
            saved.top + (saved.height - splash.height()) / 2};
}

void TSplashFrm::place(const SplashPlacement *saved)
{
    // The layout must be sized first so size() is the real splash size used for centring.
    adjustSize();
    const QPoint centred =
        saved ? centredOver(*saved, size())
              : screenfit::availableArea(nullptr).center() - QPoint(width() / 2, height() / 2);
    screenfit::place(this, centred, size(), nullptr);
}

QString TSplashFrm::labelText() const
{
    return m_label->text();
}

void TSplashFrm::showEvent(QShowEvent *event)
{
    // Reset on every show, so a splash shown again waits four more ticks.
    m_ticks = 0;
    Timer1.start();
    QWidget::showEvent(event);
}

void TSplashFrm::closeEvent(QCloseEvent *event)
{
    Timer1.stop();
    QWidget::closeEvent(event);
}

void TSplashFrm::mousePressEvent(QMouseEvent *)
{
    close();
}

void TSplashFrm::Timer1Timer()
{
    ++m_ticks;
    // An empty callback never closes it, which leaves only a click.
    if (m_ticks >= 4 && m_startupComplete && m_startupComplete())
        close();
}
