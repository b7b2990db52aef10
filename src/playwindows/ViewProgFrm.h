#pragma once

#include "playback/MyMidi.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TMyStringGrid;
class TMyStringGridView;
class TPlayer;
struct TitleRec;

// "Music program titles": every title of the play program with its place or state, and the
// commands to play, delete, shuffle or clear from the list. The player must outlive it.
class TViewProgFrm : public QWidget
{
    Q_OBJECT

public:
    using TFindTitle = std::function<bool(std::int32_t key, TitleRec &rec)>;

    TViewProgFrm(TPlayer &player, TFindTitle findTitle, QWidget *parent = nullptr);
    ~TViewProgFrm() override;

    // Rebuilds the list from the program and marks the current title.
    void refresh();
    // Places the viewer beside the main window, wholly on its screen, refreshes and shows it.
    void open(const QWidget *mainWindow);

    TMyStringGrid *grid() const { return m_grid; }
    TMyStringGridView *SG1() const { return m_view; }
    QLabel *summary() const { return m_summary; }
    QPushButton *shuffleButton() const { return m_shuffle; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *closeButton() const { return m_close; }

    // The list commands, by data row (1-based).
    void playRow(int row);
    void deleteRow(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ShuffleClick();
    void ClearClick();

    TPlayer &m_player;
    TFindTitle m_findTitle;
    TMyStringGrid *m_grid;
    TMyStringGridView *m_view;
    QLabel *m_summary;
    QPushButton *m_close;
    QPushButton *m_shuffle;
    QPushButton *m_clear;
};
