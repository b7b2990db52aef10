#pragma once

#include "SeamHooks.h"
#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryViews.h"
#include "store/DbFeedback.h"
#include "store/TitleUnpacker.h"
#include "zip/ZipOperations.h"
#include "zip/ZipProgressSink.h"

class TArchiveForm;
class TCreateArchiveForm;
class QProgressBar;
class TMasterFrm;

// The library as the main window holds it: the data module with its title store and performers,
// the category and album lists with their listings, the ZIP writer and reader, and the window
// services they report through (status bar, progress bar, message dialog, event pump). It plugs
// itself into the main window's start-up and shutdown. The main window must outlive it.
class MasterLibrary : public DbFeedback, public TZipProgressSink, public TitleUnpacker
{
public:
    explicit MasterLibrary(TMasterFrm &master);
    ~MasterLibrary() override;

    TDMM2 &DMM2() { return m_dmm2; }
    TCatList &categories() { return m_categories; }
    TAlbList &albums() { return m_albums; }
    TLibraryViews &views() { return m_views; }
    TZipOperations &zip() { return m_zip; }
    // The archive window whose bars and Cancel follow archive extraction; it must outlive the
    // link (or be unset).
    void setArchiveForm(TArchiveForm *form) { m_archiveForm = form; }
    // The create-archive window whose bar and Cancel follow archive writing; the same rule.
    void setCreateArchiveForm(TCreateArchiveForm *form) { m_createArchiveForm = form; }

    // Deferred start-up, in this order.
    void loadCategories();
    // Opens the store on the program folder + "Music" and loads the listings.
    void openDatabase();
    void loadAlbums();

    // Shutdown, in this order.
    void saveAlbums();
    // Saves the categories, purging those no title uses.
    void saveCategories();
    // Saves the performers, packs and releases the store.
    void closeDatabase();

    // DbFeedback
    void showStatus(const QString &text) override;
    void progressStart(int maximum) override;
    void progressSet(int value) override;
    void progressEnd() override;
    void pumpEvents() override;
    void showMessage(MessageType type, const QString &text) override;

    // TZipProgressSink
    void pumpMessages() override;
    bool cancelFlag() const override;
    bool isWindowVisible(Window window) const override;
    bool isWindowCancelled(Window window) const override;
    void startPercentBar(Window window) override;
    void setPercent(Window window, int percent) override;
    void showError(const QString &text, Sound sound) override;

    // TitleUnpacker
    bool unzipTitleFile(const QString &packedPath, const QString &folder,
                        QString &extractedPath) override;
    bool zipTitleFile(const QString &sourcePath, const QString &packedPath) override;

private:
    // The percentage bar of the window that follows a writer or a reader, if it exists.
    QProgressBar *percentBar(Window window) const;
    void reportListFailure(const QString &what, const QString &error);
    // What a load kept aside, in the status bar (with what the store mended) and on stderr.
    void reportKeptAside(const QStringList &notes);

    TMasterFrm &m_master;
    TDMM2 m_dmm2;
    TCatList m_categories;
    TAlbList m_albums;
    TLibraryViews m_views;
    TZipOperations m_zip;
    TArchiveForm *m_archiveForm = nullptr;
    TCreateArchiveForm *m_createArchiveForm = nullptr;
    QStringList m_listNotes;
    SeamHooks m_hooks; // last: cleared first
};
