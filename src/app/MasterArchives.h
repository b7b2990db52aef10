#pragma once

#include "CreateArchiveForm.h"
#include "acquisition/ArchiveCreator.h"
#include "acquisition/TitleSaver.h"

#include <QObject>
#include <QStringList>
#include <functional>

class LibraryWindow;
class MasterLibrary;
class QDropEvent;
class QFileDialog;
class QToolButton;
class TMasterFrm;

// Titles out as the main window runs them: the Archive commands with their save dialog and the
// create-archive window, the Save to disk commands with the one reused save dialog, and the
// Archive and ExportTitle buttons of the command row, on which titles dragged from a title grid
// or albums dragged from the album list are dropped. The work itself is TArchiveCreator's and
// TTitleSaver's. The main window, the library and the library window must outlive it.
class MasterArchives : public QObject, public ArchiveHost, public TitleSaveHost
{
    Q_OBJECT
public:
    static const QString kArchiveFilter;
    static const QString kMidiFilter;
    static const QString kCompressedFilter;

    // Shows a file dialog modally and answers its result; by default exec().
    using DialogRunner = std::function<int(QFileDialog &dialog)>;

    MasterArchives(TMasterFrm &master, MasterLibrary &library, LibraryWindow &libraryWindow);
    ~MasterArchives() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    TCreateArchiveForm &createArchiveForm() { return m_form; }
    QFileDialog *archiveDialog() const { return m_archiveDialog; }
    QFileDialog *SaveDialog1() const { return m_saveDialog; }
    QToolButton *Archive = nullptr;
    QToolButton *ExportTitle = nullptr;
    // The outcome of the last archive written, for the curious (tests, the status line).
    const TArchiveOutcome &lastArchive() const { return m_lastArchive; }
    const TSaveReport &lastSave() const { return m_lastSave; }

    // Asks for the archive name and runs the create-archive window.
    void ArchiveTitles(const QStringList &keys);
    void CreateArchive(const QString &name, const QStringList &keys);
    void SaveTitlesToDisk(const QStringList &keys);

    // Archive menus.
    void Titlesselected9Click();
    void Titlesselected10Click();
    void Albumsselected1Click();
    void Allalbums6Click();
    void Activecategory3Click();
    void Allcategories4Click();
    // Save to disk menus.
    void Titlesselected2Click();
    void Titlesselected5Click();
    void Albumselected2Click();
    void Categoryselected2Click();
    void Allalbums3Click();
    void Allcategories2Click();
    // "Save" of the title pop-up menu: the first marked title of the side last used.
    void Save1Click();

    // ArchiveHost
    void setBusy(bool busy) override;
    void setPrepared(int done) override;
    void pumpMessages() override;
    bool stopRequested() const override;
    void showResult(MessageType type, const QString &text) override;

    // TitleSaveHost
    std::optional<SaveChoice> askSavePath(const QString &fileName, const QString &caption) override;
    bool askReplace(const QString &path) override;
    bool askContinue(const QString &question) override;
    void setHourglass(bool on) override;
    void repaintMain() override;
    void showError(const QString &text) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createButtons();
    void connectMenus();
    // The title keys a drag from this window's title grids or album list carries, in display
    // order; empty for any other drag.
    QStringList droppedKeys(const QDropEvent *event) const;
    QStringList albumSelectionKeys();
    QStringList categorySelectionKeys();
    QStringList selectedAlbumKeys() const;
    QStringList allAlbumKeys() const;
    QStringList activeCategoryKeys() const;
    QStringList allCategoryKeys() const;
    bool busy() const;

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    LibraryWindow &m_libraryWindow;
    TCreateArchiveForm m_form;
    TArchiveCreator m_creator;
    TTitleSaver m_saver;
    QFileDialog *m_archiveDialog = nullptr;
    QFileDialog *m_saveDialog = nullptr;
    DialogRunner m_runDialog;
    TArchiveOutcome m_lastArchive;
    TSaveReport m_lastSave;
    bool m_busy = false;
    bool m_menusWereEnabled = true;
    bool m_commandsWereEnabled = true;
};
