#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
struct SplashPlacement;

// The start-up picture: borderless, on top, at least four seconds and until the deferred
// start-up is complete; a click closes it at once.
class TSplashFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashFrm(std::function<bool()> startupComplete, QWidget *parent = nullptr);

    // Centred over the main window's saved rectangle when a settings file exists, otherwise
    // on the screen.
    void place(const SplashPlacement *saved);
    static QPoint centredOver(const SplashPlacement &saved, QSize splash);

    QString labelText() const;
    int ticks() const { return m_ticks; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void Timer1Timer();

    QTimer Timer1;
    QLabel *m_picture = nullptr;
    QLabel *m_label = nullptr;
    std::function<bool()> m_startupComplete;
    int m_ticks = 0;
};
