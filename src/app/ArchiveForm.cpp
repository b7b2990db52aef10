/*
 * Runs an archive import from a timer tick while showing two progress bars, then closes itself.
 * setUp stores the job and scales both bars to its member count, and showEvent clears the cancel
 * flag and starts the 50 ms Timer1. The first tick runs the Work function on this thread. Code
 * elsewhere moves EPB1 and EPB2 through the public members. Cancel, Escape and closing the window
 * all go through BitBtn1Click: before the work starts they reject the dialog at once, and during
 * the work they only set the flags and call m_onCancel.
 */
#include "ArchiveForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each bar sits alone in a vertical layout inside its group box.
QProgressBar *bar(QGroupBox *box, const char *name)
{
    auto *b = new QProgressBar(box);
    b->setObjectName(QString::fromLatin1(name));
    b->setTextVisible(false);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(b);
    return b;
}

} // namespace

TArchiveForm::TArchiveForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TArchiveForm"));
    setWindowTitle(QStringLiteral("Archive processing status"));
    setCursor(Qt::WaitCursor);
    auto *column = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    EPB1 = bar(GroupBox1, "EPB1");
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    EPB2 = bar(GroupBox2, "EPB2");
    // The button keeps the arrow cursor while the rest of the window shows the wait cursor.
    BitBtn1 = new QPushButton(tr("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setCursor(Qt::ArrowCursor);
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    column->addLayout(buttons);
    resize(501, 190);

    // The tick comes only after the show event has returned, so the window is on screen before the
    // work blocks the thread.
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TArchiveForm::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &TArchiveForm::BitBtn1Click);
}

void TArchiveForm::setUp(const ArchiveJob &job)
{
    m_job = job;
    m_result.clear();
    const QString count = QString::number(job.memberCount);
    GroupBox1->setTitle(QStringLiteral(" Extracting ") + count +
                        QStringLiteral(" files from archive "));
    GroupBox2->setTitle(QStringLiteral(" Importing ") + count +
                        QStringLiteral(" files into database "));
    // Both bars start by counting members; Timer1Timer later changes EPB1 to 0..100 for the
    // extraction percentage.
    for (QProgressBar *b : {EPB1, EPB2}) {
        b->setRange(0, job.memberCount);
        b->setValue(0);
    }
    BitBtn1->setEnabled(true);
}

void TArchiveForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A cancel from an earlier showing is forgotten.
    m_cancelled = false;
    Timer1.start();
}

void TArchiveForm::Timer1Timer()
{
    resize(501, 190);
    Timer1.stop();
    // A cancel seen at the tick closes the window without running the work; resultText stays
    // empty, as setUp cleared it.
    if (m_cancelled) {
        close();
        return;
    }
    EPB1->setRange(0, 100);
    EPB1->setValue(0);
    m_working = true;
    // Without a Work function the result is empty. m_working brackets the call, so Cancel and
    // close during it only set flags.
    m_result = m_work ? m_work(m_job) : QString();
    m_working = false;
    hide();
    repaintOwner();
    // The dialog is accepted even if Cancel was pressed during the work; cancelled() tells the two
    // cases apart.
    done(Accepted);
}

void TArchiveForm::BitBtn1Click()
{
    m_cancelled = true;
    if (m_onCancel)
        m_onCancel();
    // While the import runs it sees the flags at its next step and returns; the window stays
    // until then, so that the extraction's progress handler still finds it cancelled.
    if (m_working) {
        BitBtn1->setEnabled(false);
        return;
    }
    Timer1.stop();
    // When no work runs, Cancel rejects the dialog at once.
    done(Rejected);
    repaintOwner();
}

void TArchiveForm::reject()
{
    // Escape is handled exactly like the Cancel button.
    BitBtn1Click();
}

void TArchiveForm::closeEvent(QCloseEvent *event)
{
    // Closing the window during the work counts as Cancel, and the close is refused until the work
    // returns.
    if (m_working) {
        BitBtn1Click();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TArchiveForm::repaintOwner()
{
    if (QWidget *owner = parentWidget())
        owner->repaint();
}
