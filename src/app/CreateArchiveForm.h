#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>

class QGroupBox;
class QProgressBar;
class QPushButton;

// "Archiving...": writes titles into one archive while it is shown, with the titles prepared in
// EPB1 and the archive's writing percentage in EPB2. The work starts at the first tick of Timer1
// after the window appears; the window closes itself when the work is done.
class TCreateArchiveForm : public QDialog
{
    Q_OBJECT
public:
    // Runs CreateArchive for the archive name and keys.
    using Work = std::function<void(const QString &name, const QStringList &keys)>;

    explicit TCreateArchiveForm(QWidget *parent = nullptr);

    void setWork(Work work) { m_work = std::move(work); }

    void setUp(const QString &archiveName, const QStringList &keys);
    const QString &archiveName() const { return m_archiveName; }
    bool cancelled() const { return m_cancelled; }
    // True from the first tick until the work has returned.
    bool working() const { return m_working; }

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
    QString m_archiveName;
    QStringList m_keys;
    bool m_cancelled = false;
    bool m_working = false;
};
