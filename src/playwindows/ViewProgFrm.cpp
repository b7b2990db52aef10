/*
 * Shows the player's play program in a single-select grid whose row 0 holds the captions, so data
 * row n is program index n - 1. refresh() rebuilds every cell from m_player.program() and the MIDI
 * mode; the play, delete, shuffle and clear commands each change the player first and then call
 * refresh(), so the grid is never edited in place. Titles are looked up through the supplied
 * function by the numeric key each program entry holds.
 */
#include "playwindows/ViewProgFrm.h"

#include "gridmodel/MyStringGrid.h"
#include "playback/Player.h"
#include "store/DurationText.h"
#include "store/Records.h"
#include "ui/MyStringGridView.h"
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TViewProgFrm::TViewProgFrm(TPlayer &player, TFindTitle findTitle, QWidget *parent)
    : QWidget(parent, Qt::Window), m_player(player), m_findTitle(std::move(findTitle))
{
    setObjectName(QStringLiteral("ViewProgFrm"));
    setWindowTitle(QStringLiteral("Music program titles"));
    setMinimumSize(250, 200);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    m_summary = new QLabel(this);
    m_summary->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_summary);

    m_grid = new TMyStringGrid(this);
    m_grid->SetColumns({QStringLiteral("Order"), QStringLiteral("Title"), QStringLiteral("Artist"),
                        QStringLiteral("Duration")});
    // Order, Artist and Duration are centred; Title, column 1, starts at the left.
    for (int c : {0, 2, 3})
        m_grid->SetColumnCentred(c, true);
    m_grid->setSingleSelect(true);
    m_view = new TMyStringGridView(this);
    m_view->setObjectName(QStringLiteral("SG1"));
    m_view->setGrid(m_grid);
    column->addWidget(m_view, 1);
    // Double click and Enter both play the grid's current row; Delete removes it.
    connect(m_view, &TMyStringGridView::gridDblClick, this, [this] { playRow(m_grid->Row()); });
    connect(m_view, &TMyStringGridView::gridKeyDown, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            playRow(m_grid->Row());
        else if (key == Qt::Key_Delete)
            deleteRow(m_grid->Row());
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("C&lose"), this);
    m_shuffle = new QPushButton(QStringLiteral("&Shuffle"), this);
    m_clear = new QPushButton(QStringLiteral("&Clear"), this);
    for (QPushButton *b : {m_close, m_shuffle, m_clear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_shuffle, &QPushButton::clicked, this, &TViewProgFrm::ShuffleClick);
    connect(m_clear, &QPushButton::clicked, this, &TViewProgFrm::ClearClick);
}

TViewProgFrm::~TViewProgFrm() = default;

void TViewProgFrm::refresh()
{
    const QStringList &program = m_player.program().program();
    const int current = m_player.program().currentIndex();
    // Shuffle needs at least two titles to change anything, and Clear at least one.
    m_shuffle->setEnabled(program.size() > 1);
    m_clear->setEnabled(!program.isEmpty());

    // The rebuild runs between BeginUpdate and EndUpdate, and the columns are sized only after
    // EndUpdate, once every cell holds its final text.
    m_grid->BeginUpdate();
    m_grid->ClearSelection();
    if (program.isEmpty()) {
        m_summary->setText(QStringLiteral("Empty"));
        // An empty program still gets one data row, blanked first, so the message sits in the
        // Title column under the captions.
        m_grid->setRowCount(2);
        for (int c = 0; c < 4; ++c)
            m_grid->setCells(c, 1, QString());
        m_grid->setCells(1, 1, QStringLiteral("No titles in program"));
    } else {
        m_grid->setRowCount(int(program.size()) + 1);
        qint64 total = 0;
        for (int i = 0; i < program.size(); ++i) {
            TitleRec rec;
            // An entry is trimmed and read as an integer key; text that is not a number gives 0.
            // Without a lookup function, or for an unknown key, the row shows only its order and
            // adds nothing to the total.
            const bool found = m_findTitle && m_findTitle(program[i].trimmed().toInt(), rec);
            QString order = QString::number(i + 1);
            // The current title's order cell shows the player's state instead of its number: with
            // three titles and index 1 current while playing, the cells read 1, Playing, 3.
            if (i == current) {
                switch (m_player.midi().mode()) {
                case mmPaused:
                    order = QStringLiteral("Paused");
                    break;
                case mmPlaying:
                    order = QStringLiteral("Playing");
                    break;
                case mmStopped:
                    order = QStringLiteral("Stopped");
                    break;
                default:
                    order = QStringLiteral("Current");
                    break;
                }
            }
            m_grid->setCells(0, i + 1, order);
            m_grid->setCells(1, i + 1, found ? rec.title : QString());
            m_grid->setCells(2, i + 1, found ? rec.artist : QString());
            m_grid->setCells(3, i + 1, found ? durationText(rec.duration) : QString());
            if (found)
                total += rec.duration;
        }
        QString text = QString::number(program.size()) + QStringLiteral(" title(s)");
        // Titles not found add nothing, so when none is found the duration is left off and the
        // summary reads just "3 title(s)".
        if (total > 0)
            text += QStringLiteral("  ---  ") + durationText(int(total));
        m_summary->setText(text);
    }
    // A current index of -1, or one past the end, selects nothing.
    if (current >= 0 && current < program.size()) {
        m_grid->SetSelected(current + 1, true);
        m_grid->setRow(current + 1);
    }
    m_grid->EndUpdate();
    m_grid->AutoSizeColumns();
}

void TViewProgFrm::open(const QWidget *mainWindow)
{
    // Placement happens only while the window is hidden, so a visible viewer the user has moved
    // keeps its place on later calls.
    if (!isVisible()) {
        // Beside the main window on its screen, the frame wider than the main window's.
        const QRect main = mainWindow->frameGeometry();
        const QRect screen = screenfit::availableArea(mainWindow);
        // For a main window at left 100 and 800 wide on a screen from 0 to 1920: left = max(30,
        // 70) = 70 and width = min(860, 1920 - 35 - 70) = 860, so the frame overhangs the main
        // window by 30 at each side.
        const int left = std::max(screen.left() + 30, main.left() - 30);
        const int width = std::min(main.width() + 60, screen.left() + screen.width() - 35 - left);
        // The frame margins are taken off the size passed on, so that the outer frame, not the
        // client area, comes to the computed width and the main window's height.
        const QMargins frame = screenfit::frameMargins(this, mainWindow);
        screenfit::place(this, QPoint(left, main.top()),
                         QSize(width - frame.left() - frame.right(),
                               main.height() - frame.top() - frame.bottom()),
                         mainWindow);
    }
    refresh();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void TViewProgFrm::playRow(int row)
{
    // Row 0 is the caption row, and rows past the program are ignored.
    if (row < 1 || row > m_player.program().program().size())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The top row is saved and put back after refresh(), so the list keeps its scroll position
    // across the rebuild.
    const int top = m_grid->TopRow();
    // The index is set one before the chosen title ahead of the forward step: row 3 is index 2, so
    // 1 is stored.
    m_player.program().setCurrentIndex(row - 2);
    m_player.PlayStep(TPlayProgram::Direction::Forward);
    refresh();
    m_grid->setTopRow(top);
    QApplication::restoreOverrideCursor();
}

void TViewProgFrm::deleteRow(int row)
{
    TPlayProgram &program = m_player.program();
    if (row < 1 || row > program.program().size())
        return;
    // The comparison has to come before removeAt, since the removal changes the program's indices.
    const bool wasPlaying = row - 1 == program.currentIndex();
    program.removeAt(row - 1);
    // Deleting the current title moves on by a forward step; otherwise only the play buttons are
    // brought up to date.
    if (wasPlaying)
        m_player.PlayStep(TPlayProgram::Direction::Forward);
    else
        m_player.UpdatePlayButtons();
    refresh();
}

void TViewProgFrm::ShuffleClick()
{
    // Matches the button's enabled state, for calls that do not come through the button.
    if (m_player.program().program().size() < 2)
        return;
    m_player.Shuffle2Click();
    refresh();
}

void TViewProgFrm::ClearClick()
{
    m_player.MusicClearClick();
    refresh();
}

void TViewProgFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void TViewProgFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Raising on activation brings the viewer above other windows whenever it gains the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        raise();
}
