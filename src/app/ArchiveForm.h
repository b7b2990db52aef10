#pragma once

#include "acquisition/ImportHost.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QGroupBox;
class QProgressBar;
class QPushButton;

// "Archive processing status": imports an archive of five or more members while it is shown,
// with the extraction percentage in EPB1 and the members imported in EPB2. The work starts at
// the first tick of Timer1 after the window appears and the window closes itself when the work
// is done; resultText() is then the import's status.
class TArchiveForm : public QDialog
{
    Q_OBJECT
public:
    // Runs the member import for the job and answers its status.
    using Work = std::function<QString(const ArchiveJob &)>;

    explicit TArchiveForm(QWidget *parent = nullptr);

    void setWork(Work work) { m_work = std::move(work); }
    // Called by Cancel, to stop the member loop of the import.
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    void setUp(const ArchiveJob &job);
    const ArchiveJob &job() const { return m_job; }
    bool cancelled() const { return m_cancelled; }
    // True from the first tick until the work has returned.
    bool working() const { return m_working; }
    QString resultText() const { return m_result; }

    QGroupBox *GroupBox1 = nullptr;
    QProgressBar *EPB1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QProgressBar *EPB2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Timer1Timer();
    void BitBtn1Click();
    void repaintOwner();

    Work m_work;
    std::function<void()> m_onCancel;
    ArchiveJob m_job;
    QString m_result;
    bool m_cancelled = false;
    bool m_working = false;
};
