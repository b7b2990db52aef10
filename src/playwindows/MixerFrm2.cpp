/*
 * The sound control window binds a TMidiMixer to two groups, MIDI and master, and to treble and
 * bass sliders. Each group has left, right and volume sliders, a balance slider and a mute button.
 * Level sliders run inverted, so position 0 is the loudest; positionOf and valueAt map between
 * positions and control values at half scale. loadGroup and loadTone copy the mixer into the
 * sliders with m_loading set, so the valueChanged slots do not write back. Slider moves write
 * through write, and the mixer's OnControlChange reloads whatever changed outside. Each
 * non-spontaneous show activates the mixer, loads everything and centres the window.
 */
#include "playwindows/MixerFrm2.h"

#include "ui/MessageDialog.h"
#include "ui/ScreenFit.h"
#include "ui/TrackBar.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Balance ticks and page steps fall every 10 steps of the balance range.
constexpr int kBalanceTick = 10;
// Arrow keys move a level slider by 2% of its travel, page keys by 10%.
constexpr int kLevelLine = 655;
constexpr int kLevelPage = 3277;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

TMixerFrm2::TMixerFrm2(TMixerSystem &system, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MixerFrm2"));
    setWindowTitle(QStringLiteral("Tunevarium sound control"));

    // The mixer is created inactive and stays so until FormShow, so no control is read while the
    // window is hidden.
    m_mixer = std::make_unique<TMidiMixer>(nullptr, system);
    m_mixer->setObjectName(QStringLiteral("MidiMixer1"));
    m_mixer->setActive(false);
    m_mixer->setMidiDeviceID(-2);
    m_mixer->loaded();
    // Changes made outside the window reach the sliders through this callback.
    m_mixer->OnControlChange = [this](TMidiMixer *, int control) { controlChange(control); };

    auto *row = new QHBoxLayout(this);
    // buildGroup derives the object names from group.volumeControl, so that field must be set
    // before the call.
    buildGroup(m_midi, QStringLiteral(" MIDI volume "));
    buildGroup(m_master, QStringLiteral(" Master volume "));
    m_midi.box->setObjectName(QStringLiteral("MidiGroup"));
    m_master.box->setObjectName(QStringLiteral("MasterGroup"));
    row->addWidget(m_midi.box);
    row->addWidget(m_master.box);

    auto *tones = new QGridLayout;
    m_treble = levelSlider(this, "Treble");
    m_bass = levelSlider(this, "Bass");
    tones->addWidget(caption(QStringLiteral("Treble"), this), 0, 0);
    tones->addWidget(caption(QStringLiteral("Bass"), this), 0, 1);
    tones->addWidget(m_treble, 1, 0, Qt::AlignHCenter);
    tones->addWidget(m_bass, 1, 1, Qt::AlignHCenter);
    row->addLayout(tones);
    connect(m_treble, &QSlider::valueChanged, this,
            [this] { toneChanged(m_treble, MixerControl::kTreble); });
    connect(m_bass, &QSlider::valueChanged, this,
            [this] { toneChanged(m_bass, MixerControl::kBass); });

    // Single-shot, so showFromMessage raises the window once more 100 ms after showing it.
    Timer1.setInterval(100);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TMixerFrm2::bringToFront);
}

TMixerFrm2::~TMixerFrm2() = default;

TTrackBar *TMixerFrm2::levelSlider(QWidget *parent, const char *name)
{
    auto *slider = new TTrackBar(Qt::Vertical, parent);
    slider->setObjectName(QString::fromLatin1(name));
    // Top is loud: position 0 is the control's maximum, and the Up key moves towards it.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    // Only a starting range; loadLevel replaces it with the control's own range.
    slider->setRange(0, 32767);
    slider->setSingleStep(kLevelLine);
    slider->setPageStep(kLevelPage);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setMinimumHeight(120);
    return slider;
}

void TMixerFrm2::buildGroup(Group &group, const QString &title)
{
    group.box = new QGroupBox(title, this);
    auto *grid = new QGridLayout(group.box);
    const QString prefix = group.volumeControl == MixerControl::kMidiVolume
                               ? QStringLiteral("Midi")
                               : QStringLiteral("Master");
    group.left = levelSlider(group.box, "L");
    group.right = levelSlider(group.box, "R");
    group.volume = levelSlider(group.box, "Vol");
    // Prefixes give names such as "MidiL" and "MasterVol".
    for (TTrackBar *s : {group.left, group.right, group.volume})
        s->setObjectName(prefix + s->objectName());
    grid->addWidget(caption(QStringLiteral("L"), group.box), 0, 0);
    grid->addWidget(caption(QStringLiteral("R"), group.box), 0, 1);
    grid->addWidget(caption(QStringLiteral("Vol"), group.box), 0, 2);
    grid->addWidget(group.left, 1, 0, Qt::AlignHCenter);
    grid->addWidget(group.right, 1, 1, Qt::AlignHCenter);
    grid->addWidget(group.volume, 1, 2, Qt::AlignHCenter);

    group.balance = new TTrackBar(Qt::Horizontal, group.box);
    group.balance->setObjectName(prefix + QStringLiteral("Balance"));
    // The same m_balanceRange goes to volumeBalanceFrom and leftRightFrom, so the slider's ends
    // match the arithmetic's ends.
    group.balance->setRange(m_balanceRange.minimum, m_balanceRange.maximum);
    group.balance->setTickInterval(kBalanceTick);
    group.balance->setTickPosition(QSlider::TicksBelow);
    group.balance->setPageStep(kBalanceTick);
    group.balance->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(caption(QStringLiteral("Balance"), group.box), 2, 0, 1, 3);
    grid->addWidget(group.balance, 3, 0, 1, 3);

    group.mute = new QPushButton(QStringLiteral("Mute"), group.box);
    group.mute->setObjectName(prefix + QStringLiteral("Mute"));
    group.mute->setCheckable(true);
    grid->addWidget(group.mute, 4, 0, 1, 3);

    // group is captured by reference; it is m_midi or m_master, which live as long as the window
    // and its sliders.
    connect(group.left, &QSlider::valueChanged, this, [this, &group] { levelChanged(group, 0); });
    connect(group.right, &QSlider::valueChanged, this, [this, &group] { levelChanged(group, 1); });
    connect(group.volume, &QSlider::valueChanged, this,
            [this, &group] { volumeBalanceChanged(group); });
    connect(group.balance, &QSlider::valueChanged, this,
            [this, &group] { volumeBalanceChanged(group); });
    connect(group.mute, &QPushButton::clicked, this,
            [this, &group](bool down) { muteClicked(group, down); });
}

// Reversed and halved: with maximum 65535, value 65535 gives position 0 (top) and value 0 gives
// 32767.
int TMixerFrm2::positionOf(std::uint32_t value, std::uint32_t maximum)
{
    return int((std::int64_t(maximum) - value) / 2);
}

std::uint32_t TMixerFrm2::valueAt(int position, std::uint32_t maximum)
{
    // Inverse of positionOf. The halving loses the low bit, so with maximum 65535 the value 100
    // goes to position 32717 and back to 101. Positions past maximum/2 clamp to 0.
    return std::uint32_t(std::max<std::int64_t>(0, std::int64_t(maximum) - 2 * position));
}

void TMixerFrm2::select(TTrackBar *slider)
{
    // Called on every change, including during loads, so the selection follows the knob.
    slider->setSelection(slider->value(), slider->maximum());
}

void TMixerFrm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the desktop is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

void TMixerFrm2::FormShow()
{
    // Any std::exception from activating or loading is kept in m_failed and m_failure rather than
    // shown. The sliders keep what they last showed, and both fields are reset on each show.
    m_failed = false;
    m_failure.clear();
    try {
        m_mixer->setActive(true);
        loadAll();
    } catch (const std::exception &e) {
        m_failed = true;
        m_failure = QString::fromStdString(e.what());
    }
    // Centred on the screen of the window that opened it.
    const QWidget *anchor = QApplication::activeWindow();
    const QMargins frame = screenfit::frameMargins(this, anchor);
    // Adding the frame centres the whole framed window, not only its client area.
    QRect wanted(QPoint(), size().grownBy(frame));
    wanted.moveCenter(screenfit::availableArea(anchor ? anchor : this).center());
    screenfit::place(this, wanted.topLeft(), size(), anchor);
    bringToFront();
}

void TMixerFrm2::bringToFront()
{
    raise();
    activateWindow();
}

void TMixerFrm2::showFromMessage()
{
    show();
    // show alone does not restore a minimized window.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    Timer1.start();
}

void TMixerFrm2::loadAll()
{
    loadGroup(m_midi);
    loadGroup(m_master);
    loadTone(m_treble, MixerControl::kTreble);
    loadTone(m_bass, MixerControl::kBass);
}

void TMixerFrm2::loadLevel(TTrackBar *slider, int control, int channel)
{
    const std::uint32_t maximum = m_mixer->maximum(control);
    // The range is halved to match positionOf.
    slider->setRange(int(m_mixer->minimum(control) / 2), int(maximum / 2));
    slider->setValue(positionOf(m_mixer->value(control, channel), maximum));
    select(slider);
}

void TMixerFrm2::loadGroup(Group &group)
{
    // Saving the previous flag with std::exchange lets nested loads restore the outer value
    // instead of clearing it early.
    const bool loading = std::exchange(m_loading, true);
    const int control = group.volumeControl;
    const bool present = m_mixer->available(control);
    // A missing control disables all four sliders and leaves their positions unchanged.
    for (TTrackBar *s : {group.left, group.right, group.volume, group.balance})
        s->setEnabled(present);
    if (present) {
        loadLevel(group.left, control, 0);
        loadLevel(group.right, control, 1);
        const std::uint32_t maximum = m_mixer->maximum(control);
        group.volume->setRange(int(m_mixer->minimum(control) / 2), int(maximum / 2));
        // With L 40000 and R 20000, the volume is 40000 and the balance -25.
        const TVolumeBalance vb = volumeBalanceFrom(m_mixer->value(control, 0),
                                                    m_mixer->value(control, 1), m_balanceRange);
        group.volume->setValue(positionOf(std::uint32_t(vb.volume), maximum));
        // An unset balance, at either end or from an unchanged pair, leaves the slider where it
        // was.
        if (vb.balance)
            group.balance->setValue(*vb.balance);
        select(group.volume);
        select(group.balance);
    }
    const int mute = group.muteControl;
    group.mute->setEnabled(m_mixer->available(mute));
    // Checked when the mute control exists and its first channel is above the control's minimum.
    group.mute->setChecked(m_mixer->available(mute) &&
                           m_mixer->value(mute, 0) != m_mixer->minimum(mute));
    m_loading = loading;
}

void TMixerFrm2::loadTone(TTrackBar *slider, int control)
{
    const bool loading = std::exchange(m_loading, true);
    slider->setEnabled(m_mixer->available(control));
    if (m_mixer->available(control))
        loadLevel(slider, control, 0);
    m_loading = loading;
}

void TMixerFrm2::controlChange(int control)
{
    // Only these six controls are shown; the others are ignored.
    switch (control) {
    case MixerControl::kMidiVolume:
    case MixerControl::kMidiMute:
        loadGroup(m_midi);
        break;
    case MixerControl::kMasterVolume:
    case MixerControl::kMasterMute:
        loadGroup(m_master);
        break;
    case MixerControl::kTreble:
        loadTone(m_treble, control);
        break;
    case MixerControl::kBass:
        loadTone(m_bass, control);
        break;
    default:
        break;
    }
}

void TMixerFrm2::write(const std::function<void()> &change)
{
    try {
        // A throwing mixer call is reported in an error dialog, and the slider keeps its new
        // position.
        change();
    } catch (const std::exception &e) {
        TMessageDialog::show(this, QString::fromStdString(e.what()), TMessageDialog::Type::Error,
                             TMessageDialog::Ok);
    }
}

void TMixerFrm2::levelChanged(Group &group, int channel)
{
    TTrackBar *slider = channel == 0 ? group.left : group.right;
    select(slider);
    if (m_loading)
        return;
    const int control = group.volumeControl;
    write([&] {
        // Channel 0 is left and 1 is right. The new position is turned back into a control value
        // against the control's current maximum.
        m_mixer->setValue(control, channel, valueAt(slider->value(), m_mixer->maximum(control)));
    });
    // Volume and balance follow the pair.
    loadGroup(group);
}

void TMixerFrm2::volumeBalanceChanged(Group &group)
{
    select(group.volume);
    select(group.balance);
    if (m_loading)
        return;
    const int control = group.volumeControl;
    const std::uint32_t maximum = m_mixer->maximum(control);
    // Volume 40000 with balance -25 and half 50 gives left 40000 and right 40000*25/50 = 20000.
    const TLeftRight lr = leftRightFrom(valueAt(group.volume->value(), maximum),
                                        group.balance->value(), m_balanceRange);
    write([&] { m_mixer->setValues(control, std::uint32_t(lr.left), std::uint32_t(lr.right)); });
    // Only left and right are reloaded, under m_loading so their slots do not write again; volume
    // and balance stay where they were moved.
    const bool loading = std::exchange(m_loading, true);
    loadLevel(group.left, control, 0);
    loadLevel(group.right, control, 1);
    m_loading = loading;
}

void TMixerFrm2::toneChanged(TTrackBar *slider, int control)
{
    select(slider);
    if (m_loading)
        return;
    const std::uint32_t value = valueAt(slider->value(), m_mixer->maximum(control));
    // Treble and bass write the same value to both channels.
    write([&] { m_mixer->setValues(control, value, value); });
}

void TMixerFrm2::muteClicked(Group &group, bool down)
{
    const int control = group.muteControl;
    // Down writes the control's maximum to both channels, and up writes its minimum.
    const std::uint32_t value = down ? m_mixer->maximum(control) : m_mixer->minimum(control);
    write([&] { m_mixer->setValues(control, value, value); });
}
