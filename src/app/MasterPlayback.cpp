/*
 * Builds the playback chain: the mixer, a sequencer from the saved settings, the MIDI layer on top
 * of it, the player, the unavailable-device notice and the program viewer. It then wires the main
 * window's transport buttons, track bar, Program menu, reset menu, notification switch and drop
 * targets to the player. This object is passed to the player twice as its callbacks, so the player
 * reaches back here for display and button updates, errors, questions, title data, extraction and
 * deletions. Titles always enter the program the same way: set the player's pending keys, call one
 * of its PlayT/PlayB/PlayR actions, then clear the keys and refresh the buttons. Seams let the
 * rest of the main window play titles, seek, stop, and report program or title changes.
 */
#include "MasterPlayback.h"

#include "AppConstants.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "MasterMixer.h"
#include "platform/IniFile.h"
#include "platform/MessageBus.h"
#include "playback/FallbackSink.h"
#include "playback/MyMidi.h"
#include "playback/Sequencer.h"
#include "playwindows/CDPanelP.h"
#include "playwindows/FlashLabel.h"
#include "playwindows/SoundFrm.h"
#include "playwindows/UnMIDIFrm.h"
#include "playwindows/ViewProgFrm.h"
#include "shell/TitleNotifier.h"
#include "ui/ElidedLabel.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

MasterPlayback::MasterPlayback(TMasterFrm &master, MasterLibrary &library)
    : m_master(master), m_library(library), m_hooks(master.seams())
{
    const IniFile ini(master.settingsPath());
    // The mixer is set from the settings before the sequencer can play.
    m_mixer = std::make_unique<MasterMixer>(master, TMixerSystem::instance());
    // Each piece is built on the one before it: the MIDI layer uses the sequencer, and the player
    // uses the MIDI layer.
    m_sequencer = std::make_unique<TSequencer>(TSequencerSettings::fromIni(ini));
    m_midi = std::make_unique<TMyMidi>(*m_sequencer);
    const WorkFolders &folders = master.workFolders();
    // The player runs on the main window's Timer1, gets the program, tune and trash folders, and
    // checks the main window's cancel flag.
    m_player = std::make_unique<TPlayer>(
        *m_midi, *this, *this, master.Timer1,
        TPlayer::Folders{folders.programFolder, folders.tempTune, folders.tempTrash},
        [&master] { return master.cancelFlag(); });
    m_unavailable = std::make_unique<TUnMIDIFrm>();
    // The viewer reads title records from the store by key.
    m_viewer = std::make_unique<TViewProgFrm>(*m_player, [this](std::int32_t key, TitleRec &rec) {
        return m_library.DMM2().store().getRecord(key, rec);
    });

    // The display lives in the CDPanelP1 layout and starts with "None" texts and zero times until
    // a title plays.
    m_display = new TCDPanelP(master.CDPanelP1);
    master.CDPanelP1->layout()->addWidget(m_display);
    m_display->setMidi(m_midi.get());
    m_display->updateDisplay(QStringLiteral("None"), QStringLiteral("None"), 0, 0, 0, 0,
                             QStringLiteral("No program"), QStringLiteral("None"));

    connectControls();
    // Desktop notifications of each title, while Settings > "Notify when a title starts" is on.
    m_notifier = std::make_unique<TitleNotifier>();
    connect(m_master.StartNotification1, &QAction::toggled, m_notifier.get(),
            &TitleNotifier::setEnabled);
    // The initial state is set by hand because toggled reports only later changes.
    m_notifier->setEnabled(m_master.StartNotification1->isChecked());
    connect(m_player.get(), &TPlayer::titleStarted, m_notifier.get(), &TitleNotifier::titleStarted);
    m_master.Settings1->addSeparator();
    QAction *sound = m_master.Settings1->addAction(tr("S&ound..."));
    sound->setObjectName(QStringLiteral("Sound1"));
    connect(sound, &QAction::triggered, this, &MasterPlayback::SoundClick);
    createPlayChoice();

    // A title played for the plug-in turns looping on first; the wait cursor covers loading.
    m_hooks.set(&MasterSeams::playTitle, [this](qint32 key, bool plugIn) {
        if (plugIn)
            m_master.Looping1->setChecked(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_player->playTitle(key, plugIn);
        QApplication::restoreOverrideCursor();
    });
    m_hooks.set(&MasterSeams::playKeys, [this](const QStringList &keys, PlayRequest request) {
        // PlayFromKey puts the menu at the focused widget, so keyboard use does not open it under
        // a distant mouse cursor.
        if (request == PlayRequest::OfferMenu)
            offerPlayMenu(keys);
        else
            playKeys(keys, request == PlayRequest::PlayFromKey ? focusPoint() : QCursor::pos());
    });
    m_hooks.set(&MasterSeams::setPlayPosition,
                [this](int permille) { m_player->setPlayPosition(permille); });
    m_hooks.set(&MasterSeams::stopSequencer, [this] { m_player->stopSequencer(); });
    m_hooks.set(&MasterSeams::clearPendingLoop, [this] { m_player->pendingKeys().clear(); });
    m_hooks.set(&MasterSeams::freePlayProgram, [this] {
        m_player->program().clear();
        m_player->program().setActive(false);
    });
    m_hooks.set(&MasterSeams::hideProgramViewer, [this] {
        m_viewer->hide();
        m_unavailable->hide();
    });
    m_hooks.set(&MasterSeams::addDroppedTitles,
                [this](const QStringList &keys, ProgramEnd end) { addDroppedTitles(keys, end); });
    m_hooks.set(&MasterSeams::titleDeleted,
                [this](qint32 key) { m_player->program().RemoveFromProgram(key); });
    m_hooks.set(&MasterSeams::programChanged, [this] {
        refreshViewer();
        m_player->UpdatePlayButtons();
    });
    m_hooks.set(&MasterSeams::titleChanged, [this](qint32 key) {
        TitleRec rec;
        // An unknown key leaves the player's texts unchanged.
        if (!m_library.DMM2().store().getRecord(key, rec))
            return;
        // The artist is joined and trimmed: first " Ann " and last "Lee" give "Ann Lee", and an
        // empty first name gives "Lee".
        m_player->retitle(key, {rec.title,
                                (rec.firstName.trimmed() + ' ' + rec.lastName.trimmed()).trimmed(),
                                rec.categoryName});
    });
}

MasterPlayback::~MasterPlayback()
{
    // Timer1 belongs to the main window, which outlives this object, so it is stopped before the
    // player that uses it is destroyed.
    m_master.Timer1.stop();
}

void MasterPlayback::connectControls()
{
    TMasterFrm &f = m_master;
    // All transport buttons start disabled; buttonsChanged enables them later from the player's
    // state, and only the two Play buttons and the track bar work from the start.
    for (QToolButton *b : {f.Play, f.PlayReplace, f.Back, f.PlayNext, f.Pause, f.OneStop,
                           f.RepeatSB, f.AllStop, f.MusicClear, f.Shuffle})
        b->setEnabled(false);
    f.Play->setEnabled(true);
    f.PlayReplace->setEnabled(true);
    f.TrackBar1->setEnabled(true);
    // Both buttons go to PlayReplaceClick, which tells them apart by sender.
    connect(f.Play, &QToolButton::clicked, this, &MasterPlayback::PlayReplaceClick);
    connect(f.PlayReplace, &QToolButton::clicked, this, &MasterPlayback::PlayReplaceClick);
    connect(f.PlayNext, &QToolButton::clicked, this,
            [this] { step(TPlayProgram::Direction::Forward, m_master.PlayNext); });
    connect(f.Back, &QToolButton::clicked, this,
            [this] { step(TPlayProgram::Direction::Backward, m_master.Back); });
    connect(f.Pause, &QToolButton::clicked, this, [this] { m_player->PauseClick(); });
    connect(f.OneStop, &QToolButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_player->OneStopClick();
        QApplication::restoreOverrideCursor();
    });
    connect(f.RepeatSB, &QToolButton::clicked, this, [this] { m_player->RepeatSBClick(); });
    connect(f.AllStop, &QToolButton::clicked, this, [this] { m_player->AllStopClick(); });
    connect(f.MusicClear, &QToolButton::clicked, this, [this] { m_player->MusicClearClick(); });
    connect(f.Shuffle, &QToolButton::clicked, this, [this] { m_player->Shuffle2Click(); });

    connect(f.TrackBar1, &QSlider::sliderPressed, this, [this] { m_player->TrackBar1MouseDown(); });
    connect(f.TrackBar1, &QSlider::sliderMoved, this,
            [this](int value) { m_player->TrackBar1Change(value); });
    connect(f.TrackBar1, &QSlider::sliderReleased, this, [this] { m_player->TrackBar1MouseUp(); });
    // A click on the groove is replayed as a press, a change to the slider's new position and a
    // release, the same steps as a drag.
    connect(f.TrackBar1, &QSlider::actionTriggered, this, [this](int action) {
        // A click on the groove pages; a drag comes through sliderMoved.
        if (action == QAbstractSlider::SliderMove)
            return;
        m_player->TrackBar1MouseDown();
        m_player->TrackBar1Change(m_master.TrackBar1->sliderPosition());
        m_player->TrackBar1MouseUp();
    });

    f.ProgView->setEnabled(false);
    connect(f.ProgView, &QToolButton::clicked, this, &MasterPlayback::Viewtitles1Click);
    // Both buttons accept title drops through eventFilter.
    for (QToolButton *target : {f.Play, f.PlayReplace}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }

    auto *view = f.Program1->addAction(tr("&View titles"));
    view->setObjectName(QStringLiteral("Viewtitles1"));
    connect(view, &QAction::triggered, this, &MasterPlayback::Viewtitles1Click);
    auto *erase = f.Program1->addAction(tr("&Erase and stop play"));
    erase->setObjectName(QStringLiteral("Eraseandstopplay1"));
    connect(erase, &QAction::triggered, this, [this] { m_player->AllStopClick(); });
    auto *clear = f.Program1->addAction(tr("&Erase"));
    clear->setObjectName(QStringLiteral("Erase1"));
    connect(clear, &QAction::triggered, this, [this] { m_player->MusicClearClick(); });
    auto *shuffle = f.Program1->addAction(tr("&Shuffle"));
    shuffle->setObjectName(QStringLiteral("Shuffle2"));
    connect(shuffle, &QAction::triggered, this, [this] { m_player->Shuffle2Click(); });

    connect(f.Looping1, &QAction::toggled, this, [this](bool on) { m_player->setAutoLooping(on); });
    // The player takes the current Looping state because toggled fires only on later changes.
    m_player->setAutoLooping(f.Looping1->isChecked());
    for (QAction *item : {f.GMGS1, f.GSGM1, f.GM1, f.GS1, f.None1})
        connect(item, &QAction::toggled, this, &MasterPlayback::resetSettingChanged);
    // The reset setting is applied once so that the player starts from the menu's checked item.
    resetSettingChanged();

    m_silentStatus = new TElidedLabel(f.statusBar());
    m_silentStatus->setObjectName(QStringLiteral("SilentOutput"));
    m_silentStatus->setMaximumWidth(420);
    f.statusBar()->addPermanentWidget(m_silentStatus);
    // The first output notice waits until start-up has finished.
    connect(&f, &TMasterFrm::startupFinished, this, &MasterPlayback::showOutputNotice);
}

void MasterPlayback::createPlayChoice()
{
    m_playChoice = new QMenu(&m_master);
    m_playChoice->setObjectName(QStringLiteral("PlayPopup"));
    m_playT = m_playChoice->addAction(tr("PLAY: &Top of program"));
    m_playT->setObjectName(QStringLiteral("PlayT"));
    m_playB = m_playChoice->addAction(tr("PLAY: &Bottom of program"));
    m_playB->setObjectName(QStringLiteral("PlayB"));
    m_playR = m_playChoice->addAction(tr("PLAY: &Replace program"));
    m_playR->setObjectName(QStringLiteral("PlayR"));
    // Cancel has no handler; it only closes the menu, and the caller clears the pending keys
    // anyway.
    m_playChoice->addAction(tr("&Cancel"));
    connect(m_playT, &QAction::triggered, this, [this] { m_player->PlayTClick(); });
    connect(m_playB, &QAction::triggered, this, [this] { m_player->PlayBClick(); });
    connect(m_playR, &QAction::triggered, this, [this] { m_player->PlayRClick(); });
}

void MasterPlayback::playKeys(const QStringList &keys)
{
    playKeys(keys, QCursor::pos());
}

// A title grid gives its current row, another widget its centre, and with no focus the mouse
// cursor is used.
QPoint MasterPlayback::focusPoint()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *grid = qobject_cast<TMyStringGridView *>(focus))
        return grid->currentRowPoint();
    return focus ? focus->mapToGlobal(focus->rect().center()) : QCursor::pos();
}

void MasterPlayback::playKeys(const QStringList &keys, QPoint menuAt)
{
    if (keys.isEmpty())
        return;
    m_player->pendingKeys() = keys;
    // Without an active program there is nothing to choose between, so the keys go to the top of
    // the program at once.
    if (!m_player->program().active()) {
        m_playT->setText(tr("PLAY"));
        m_player->PlayTClick();
        m_player->UpdatePlayButtons();
        return;
    }
    m_playT->setText(tr("PLAY: &Top of program"));
    // exec blocks until a choice is made or the menu closes; the keys are cleared in every case.
    m_playChoice->exec(menuAt);
    m_player->pendingKeys().clear();
    m_player->UpdatePlayButtons();
}

void MasterPlayback::offerPlayMenu(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    m_player->pendingKeys() = keys;
    const bool active = m_player->program().active();
    m_playT->setText(active ? tr("PLAY: &Top of program") : tr("PLAY"));
    // Bottom and Replace make sense only with an active program; they are shown again afterwards
    // because playKeys uses the same menu with all entries.
    m_playB->setVisible(active);
    m_playR->setVisible(active);
    m_playChoice->exec(QCursor::pos());
    m_playB->setVisible(true);
    m_playR->setVisible(true);
    m_player->pendingKeys().clear();
    m_player->UpdatePlayButtons();
}

void MasterPlayback::PlayReplaceClick()
{
    // Play adds to the end of the program and PlayReplace to the start, the same as drops on them.
    const ProgramEnd end = sender() == m_master.PlayReplace ? ProgramEnd::First : ProgramEnd::Last;
    // The markedTitles seam may be unset, which counts as nothing marked.
    const QStringList keys =
        m_master.seams().markedTitles ? m_master.seams().markedTitles() : QStringList();
    if (keys.isEmpty()) {
        m_master.setStatusText(0, tr("Mark titles in a list first, or drag titles here"));
        return;
    }
    addDroppedTitles(keys, end);
}

void MasterPlayback::SoundClick()
{
    IniFile ini(m_master.settingsPath());
    TSoundFrm dialog(TSequencerSettings::fromIni(ini), &m_master);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TSequencerSettings chosen = dialog.settings();
    // The chosen settings apply at once even when they cannot be written.
    m_sequencer->applySettings(chosen);
    if (!chosen.write(ini))
        m_master.showMessage(QStringLiteral("The sound settings could not be saved in \"%1\"; "
                                            "they apply until the program ends.")
                                 .arg(QDir::toNativeSeparators(ini.path())),
                             TMessageDialog::Type::Error, TMessageDialog::Ok);
}

void MasterPlayback::Viewtitles1Click()
{
    m_viewer->open(&m_master);
}

void MasterPlayback::refreshViewer()
{
    if (m_viewer->isVisible())
        m_viewer->refresh();
}

bool MasterPlayback::eventFilter(QObject *watched, QEvent *event)
{
    // Only Play and PlayReplace are handled; every other object's events pass through.
    const bool onPlay = watched == m_master.Play;
    if (!onPlay && watched != m_master.PlayReplace)
        return false;
    const auto fromTitleGrid = [](const QMimeData *mime) {
        return mime && mime->hasFormat(TMyStringGridView::kTitleKeysMime) &&
               mime->hasFormat(TMyStringGridView::kSourceGridMime);
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // A drag needs both the title keys format and the source grid format; other drags are
        // refused but still consumed.
        if (fromTitleGrid(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop from anywhere else is consumed without effect.
        if (!fromTitleGrid(drop->mimeData()))
            return true;
        drop->acceptProposedAction();
        const QString text =
            QString::fromUtf8(drop->mimeData()->data(TMyStringGridView::kTitleKeysMime));
        // Keys are newline separated and empty parts dropped, so "12\n34\n" gives "12" and "34".
        addDroppedTitles(text.split('\n', Qt::SkipEmptyParts),
                         onPlay ? ProgramEnd::Last : ProgramEnd::First);
        return true;
    }
    default:
        return false;
    }
}

void MasterPlayback::addDroppedTitles(const QStringList &keys, ProgramEnd end)
{
    // The pending keys are read by the Play action and cleared afterwards so that no later action
    // adds them again.
    m_player->pendingKeys() = keys;
    if (end == ProgramEnd::Last)
        m_player->PlayBClick();
    else
        m_player->PlayTClick();
    m_player->pendingKeys().clear();
    m_player->UpdatePlayButtons();
}

void MasterPlayback::step(TPlayProgram::Direction direction, QWidget *button)
{
    // The button is disabled while the step runs and enabled again afterwards; UpdatePlayButtons
    // then sets it from the player's state.
    button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_player->PlayStep(direction);
    QApplication::restoreOverrideCursor();
    button->setEnabled(true);
    m_player->UpdatePlayButtons();
}

void MasterPlayback::resetSettingChanged()
{
    const TMasterFrm &f = m_master;
    TResetSetting setting = TResetSetting::None;
    // The first checked item wins in this order; if none is checked the setting stays None.
    if (f.GMGS1->isChecked())
        setting = TResetSetting::GMThenGS;
    else if (f.GSGM1->isChecked())
        setting = TResetSetting::GSThenGM;
    else if (f.GM1->isChecked())
        setting = TResetSetting::GMOnly;
    else if (f.GS1->isChecked())
        setting = TResetSetting::GSOnly;
    m_player->setResetSetting(setting);
}

void MasterPlayback::showError(const QString &text)
{
    m_master.showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

bool MasterPlayback::askYesNo(const QString &text)
{
    // Every answer except No counts as yes.
    return m_master.showMessage(text, TMessageDialog::Type::Confirmation,
                                TMessageDialog::Yes | TMessageDialog::No) != TMessageDialog::No;
}

void MasterPlayback::beep()
{
    QApplication::beep();
}

void MasterPlayback::deviceUnavailable()
{
    m_display->message(QStringLiteral("MIDI device unavailable"));
    m_unavailable->showUnavailable();
}

void MasterPlayback::showOutputNotice()
{
    // The output opens with the first title and may be lost and found again while playing.
    // The display's mark lasts while the sound goes nowhere; the reason stays in the status
    // bar until the next title, so that it can still be read when the output came back.
    const QString notice = QString::fromStdString(m_sequencer->outputNotice());
    const TPlayProgram &program = m_player->program();
    // Index and key together identify the playing title, so the same title at another place in the
    // program counts as the next title.
    const std::pair title(program.currentIndex(), program.currentKey());
    const bool nextTitle = title != m_noticeTitle;
    m_noticeTitle = title;
    // An unchanged notice on the same title needs no repaint.
    if (notice == m_shownNotice && !nextTitle)
        return;
    m_shownNotice = notice;
    if (notice.isEmpty()) {
        m_display->setSilentMark(QString(), QString());
        // An empty notice clears the display mark at once, but the status text only when the title
        // changes, as the comment above explains.
        if (nextTitle)
            m_silentStatus->setFullText(QString());
        return;
    }
    // The notice's prefix tells a lost output from one that never opened.
    const bool lost = notice.startsWith(QLatin1String(TFallbackSink::kLostPrefix));
    m_display->setSilentMark(lost ? tr("NO SOUND: output lost") : tr("NO SOUND: no output"),
                             notice);
    m_silentStatus->setFullText(notice);
}

void MasterPlayback::buttonsChanged()
{
    // Every button update also refreshes the output notice, since the player reports changes
    // through these calls.
    showOutputNotice();
    TMasterFrm &f = m_master;
    const TPlayButtons &b = m_player->buttons();
    f.Program1->setEnabled(b.programMenu);
    f.Back->setEnabled(b.back);
    f.PlayNext->setEnabled(b.next);
    f.RepeatSB->setEnabled(b.repeat);
    f.Pause->setEnabled(b.pause);
    QStyle *style = f.style();
    f.Pause->setIcon(
        style->standardIcon(b.pauseShowsResume ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    setHint(f.Pause, m_player->pauseHint());
    f.OneStop->setEnabled(b.oneStop);
    f.OneStop->setIcon(
        style->standardIcon(b.oneStopShowsPlay ? QStyle::SP_MediaPlay : QStyle::SP_MediaStop));
    setHint(f.OneStop, m_player->oneStopHint());
    f.AllStop->setEnabled(b.allStop);
    f.MusicClear->setEnabled(b.musicClear);
    f.ProgView->setEnabled(b.progView);
    f.Shuffle->setEnabled(b.shuffle);
}

void MasterPlayback::displayChanged()
{
    showOutputNotice();
    QSlider *bar = m_master.TrackBar1;
    // While the user holds the slider, its range and value are left alone so the drag is not
    // pulled back.
    if (!bar->isSliderDown()) {
        bar->setRange(0, m_player->trackBarMaximum());
        bar->setValue(m_player->trackBarPosition());
    }
    const TPlayDisplay &d = m_player->display();
    m_display->updateDisplay(d.category, d.artist, d.lengthSeconds, d.positionSeconds,
                             d.programLength, d.currentNumber, d.status, d.title);
}

void MasterPlayback::playPercent(int permille)
{
    // The permille is sent only when the plug-in's receiver window exists; otherwise nothing
    // happens.
    if (const auto receiver = MessageBus::findWindow(App::kPlugInReceiverClass)) {
        BusMessage msg;
        msg.name = App::kTrackBarPerc;
        msg.wParam = permille;
        MessageBus::send(*receiver, msg, 500);
    }
}

bool MasterPlayback::extractData(std::int32_t key, TPlayTitle &title, const QString &packedFile)
{
    TitleRec rec;
    if (!m_library.DMM2().store().extractData(key, rec, packedFile))
        return false;
    // Only the title, the joined artist and the category are copied; the artist is trimmed as in
    // the titleChanged seam.
    title.title = rec.title;
    title.artist = (rec.firstName.trimmed() + ' ' + rec.lastName.trimmed()).trimmed();
    title.category = rec.categoryName;
    return true;
}

bool MasterPlayback::unzipTitleFile(const QString &packedFile, const QString &folder,
                                    QString &extractedPath)
{
    // The last three calls go straight to the ZIP code, the store and the data module.
    return m_library.zip().UnzipTitleFile(packedFile, folder, extractedPath);
}

bool MasterPlayback::setDuration(int seconds, std::int32_t key)
{
    return m_library.DMM2().store().setDuration(seconds, key);
}

bool MasterPlayback::deleteTitle(std::int32_t key)
{
    return m_library.DMM2().deleteTitle(key);
}
