#pragma once

#include "ArchiveForm.h"
#include "SeamHooks.h"
#include "acquisition/ImportPipeline.h"

#include <QObject>
#include <QStringList>
#include <optional>

class MasterLibrary;
class QMimeData;
class TMasterFrm;
struct VerbCommand;

// The import pipeline as the main window runs it: it answers the pipeline's questions with the
// main window's message dialog, runs archives of five or more members in the archive window,
// imports the files handed over on the command line, and the files dropped on the main window.
// The main window and the library must outlive it.
class MasterAcquisition : public QObject, public ImportHost
{
    Q_OBJECT
public:
    MasterAcquisition(TMasterFrm &master, MasterLibrary &library);
    ~MasterAcquisition() override;

    TImportPipeline &pipeline() { return m_pipeline; }
    TArchiveForm &archiveForm() { return m_archiveForm; }

    // The title a command names: found by its source text, or imported silently.
    std::optional<qint32> titleForCommand(const VerbCommand &command);
    // The local files a drag carries, in order; none while an import or a scan runs, or
    // before start-up has finished.
    QStringList droppedFiles(const QMimeData *mime) const;
    // Imports files dropped on the main window, in drop order, into the category of the
    // active tab; answers the keys of the titles added, in order.
    QStringList importDroppedFiles(const QStringList &paths);

    // ImportHost
    bool cancelFlag() const override;
    void beep() override;
    void showInformation(const QString &text) override;
    void showError(const QString &text) override;
    Answer askError(const QString &text) override;
    Answer askConfirmation(const QString &text) override;
    void repaintMain() override;
    void setHourglass(bool on) override;
    std::optional<QString> runArchiveWindow(const ArchiveJob &job) override;
    bool archiveWindowVisible() const override;
    void setArchiveExtractCaption(const QString &caption) override;
    void setArchiveMembersDone(int done) override;
    void refreshCategoryViews() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBusy(bool busy);
    // The buttons of the window that take library drags take files too, as the window does.
    void takeFilesOnButtons();

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    TImportPipeline m_pipeline;
    TArchiveForm m_archiveForm;
    bool m_busy = false;
    bool m_menusWereEnabled = true;
    bool m_commandsWereEnabled = true;
    SeamHooks m_hooks; // last: cleared first
};
