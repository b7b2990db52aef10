/*
 * Links the data module, its title store, the category and album lists and their listings to one
 * another, then registers this object's load, open, save and close steps as callbacks on the main
 * window's seams, so the main window drives start-up and shutdown. The class also answers the
 * store's, the ZIP code's and the title unpacker's feedback calls. It forwards them to the main
 * window's status bar, progress bar, message dialog and event pump, or to the archive windows when
 * those are set. Load notes build up in m_listNotes and are always shown together with the store's
 * open notes. Saving does nothing unless the store opened, and opening repeats a Retry/Quit dialog
 * until it succeeds or the user quits.
 */
#include "MasterLibrary.h"

#include "AppLog.h"
#include "ArchiveForm.h"
#include "CreateArchiveForm.h"
#include "EventPump.h"
#include "MasterFrm.h"

#include <QApplication>
#include <QProgressBar>

namespace {

// Maps the feedback interface's message kinds onto the dialog's kinds; the return after the switch
// covers a value none of the four cases matches.
TMessageDialog::Type dialogType(MessageType type)
{
    switch (type) {
    case MessageType::Warning:
        return TMessageDialog::Type::Warning;
    case MessageType::Error:
        return TMessageDialog::Type::Error;
    case MessageType::Information:
        return TMessageDialog::Type::Information;
    case MessageType::Confirmation:
        return TMessageDialog::Type::Confirmation;
    }
    return TMessageDialog::Type::Information;
}

} // namespace

// Initialisation follows declaration order: m_views is built from m_categories and m_albums, which
// are declared before it, and m_zip is given this object, which is its progress sink.
MasterLibrary::MasterLibrary(TMasterFrm &master)
    : m_master(master), m_categories(master.programFolder()), m_albums(master.programFolder()),
      m_views(m_categories, m_albums), m_zip(*this), m_hooks(master.seams())
{
    m_dmm2.setFeedback(this);
    m_dmm2.setProgramFolder(master.programFolder());
    // The store exports through this object and uses the temporary trash folder as its work place.
    m_dmm2.store().setExportSupport(this, master.workFolders().tempTrash);
    m_dmm2.setCategories(&m_categories);
    m_dmm2.setViews(&m_views);
    m_categories.setStore(&m_dmm2.store());
    m_categories.setAlbums(&m_albums);
    m_albums.setStore(&m_dmm2.store());

    // Each lambda captures this, so the seams may only be called while this object lives.
    m_hooks.set(&MasterSeams::loadCategories, [this] { loadCategories(); });
    m_hooks.set(&MasterSeams::openDatabase, [this] { openDatabase(); });
    m_hooks.set(&MasterSeams::loadAlbums, [this] { loadAlbums(); });
    m_hooks.set(&MasterSeams::saveAlbums, [this] { saveAlbums(); });
    m_hooks.set(&MasterSeams::saveCategories, [this] { saveCategories(); });
    m_hooks.set(&MasterSeams::closeDatabase, [this] { closeDatabase(); });
}

// Members are destroyed in reverse order, so m_views and m_categories go before m_dmm2; its
// pointers to them and to this object are cleared first so that nothing reaches a destroyed
// object.
MasterLibrary::~MasterLibrary()
{
    m_dmm2.setFeedback(nullptr);
    m_dmm2.setViews(nullptr);
    m_dmm2.setCategories(nullptr);
    m_dmm2.store().setExportSupport(nullptr, QString());
}

// Shows "what: error" in an error dialog with only Ok, for example "The albums could not be read:
// " followed by the list's error text.
void MasterLibrary::reportListFailure(const QString &what, const QString &error)
{
    m_master.showMessage(what + QStringLiteral(": ") + error, TMessageDialog::Type::Error,
                         TMessageDialog::Ok);
}

// Notes are never cleared here, so each call shows every earlier note again; openDatabase calls it
// with an empty list only to repaint the store's notes. Example: categories note "A", albums none,
// store note "B" gives the status text "A; B".
void MasterLibrary::reportKeptAside(const QStringList &notes)
{
    for (const QString &note : notes)
        qCWarning(lcStartup).noquote() << note;
    m_listNotes += notes;
    // Shown beside what the store mended, and after the loading texts, so it stays in view.
    const QStringList all = m_listNotes + m_dmm2.store().openNotes();
    // With no notes at all, the status text is left as it was.
    if (!all.isEmpty())
        m_master.setStatusText(0, all.join(QStringLiteral("; ")));
}

void MasterLibrary::loadCategories()
{
    // A failed load is reported, but its notes are still shown afterwards.
    if (!m_categories.load())
        reportListFailure(QStringLiteral("The categories could not be read"),
                          m_categories.errorText());
    reportKeptAside(m_categories.loadNotes());
}

void MasterLibrary::loadAlbums()
{
    if (!m_albums.load())
        reportListFailure(QStringLiteral("The albums could not be read"), m_albums.errorText());
    reportKeptAside(m_albums.loadNotes());
}

void MasterLibrary::saveAlbums()
{
    // The lists are written only over a library that was opened: one that never opened was
    // never loaded, and writing would replace the files with what little is in memory.
    if (!m_dmm2.store().isOpen())
        return;
    if (!m_albums.save())
        reportListFailure(QStringLiteral("The albums could not be saved"), m_albums.errorText());
}

void MasterLibrary::saveCategories()
{
    // The same guard as saveAlbums, for the same reason.
    if (!m_dmm2.store().isOpen())
        return;
    if (!m_categories.save())
        reportListFailure(QStringLiteral("The categories could not be saved"),
                          m_categories.errorText());
}

// The performers load first; a failure is reported but does not stop the store from opening.
void MasterLibrary::openDatabase()
{
    TPerfList &performers = m_dmm2.loadPerformers(m_master.programFolder());
    if (!performers.errorText().isEmpty())
        reportListFailure(QStringLiteral("The performers could not be read"),
                          performers.errorText());
    reportKeptAside(performers.loadNotes());
    TMyDB &store = m_dmm2.store();
    for (;;) {
        // No separator is added, so a program folder "/x/" gives the path "/x/Music".
        const TMyDB::OpenResult result =
            store.open(m_master.programFolder() + QStringLiteral("Music"));
        if (result == TMyDB::OpenResult::Opened) {
            // The listings are filled only after a successful open; the empty report then puts the
            // store's mended notes in the status bar.
            store.loadIntoViews();
            reportKeptAside({});
            return;
        }
        // Running on without the library would show it empty and, at shutdown, purge every
        // category and performer as unused: the user decides, and nothing is written meanwhile.
        const QString text =
            result == TMyDB::OpenResult::Locked
                ? store.errorText() +
                      QStringLiteral(".\n\nClose that program and choose Retry, or Quit.")
                : QStringLiteral("The library in ") + m_master.programFolder() +
                      QStringLiteral(" could not be opened: ") + store.errorText() +
                      QStringLiteral(".\n\nMend or restore its files and choose Retry, or Quit.");
        // Each failed attempt is logged, retries included.
        qCWarning(lcStartup).noquote()
            << QStringLiteral("library not opened: ") + store.errorText();
        // Asked to end meanwhile (a termination signal): nobody is there to answer.
        if (m_master.forcedClose())
            return;
        // Any answer other than Retry force-closes the main window; Retry goes round the loop and
        // opens again.
        if (m_master.showMessage(text, TMessageDialog::Type::Error,
                                 TMessageDialog::Retry | TMessageDialog::Quit) !=
            TMessageDialog::Retry) {
            m_master.forceClose();
            return;
        }
    }
}

void MasterLibrary::closeDatabase()
{
    m_dmm2.close();
}

void MasterLibrary::showStatus(const QString &text)
{
    m_master.setStatusText(0, text);
}

// The bar runs from 0 to maximum; progressEnd puts it back to 0 and hides it.
void MasterLibrary::progressStart(int maximum)
{
    QProgressBar *bar = m_master.progressBar();
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->show();
}

void MasterLibrary::progressSet(int value)
{
    m_master.progressBar()->setValue(value);
}

void MasterLibrary::progressEnd()
{
    QProgressBar *bar = m_master.progressBar();
    bar->setValue(0);
    bar->hide();
}

void MasterLibrary::pumpEvents()
{
    // pumpEvents and pumpMessages use the same helper, one for the store and one for the ZIP code.
    pumpEventsNowAndThen();
}

void MasterLibrary::showMessage(MessageType type, const QString &text)
{
    m_master.showMessage(text, dialogType(type), TMessageDialog::Ok);
}

void MasterLibrary::pumpMessages()
{
    pumpEventsNowAndThen();
}

bool MasterLibrary::cancelFlag() const
{
    return m_master.cancelFlag();
}

bool MasterLibrary::isWindowVisible(Window window) const
{
    // Any window other than CreateArchive means the archive window; a form that is not set counts
    // as neither visible nor cancelled.
    if (window == Window::CreateArchive)
        return m_createArchiveForm && m_createArchiveForm->isVisible();
    return m_archiveForm && m_archiveForm->isVisible();
}

bool MasterLibrary::isWindowCancelled(Window window) const
{
    if (window == Window::CreateArchive)
        return m_createArchiveForm && m_createArchiveForm->cancelled();
    return m_archiveForm && m_archiveForm->cancelled();
}

void MasterLibrary::startPercentBar(Window window)
{
    // The bar runs from 0 to 100 percent; without its window the call does nothing.
    if (QProgressBar *bar = percentBar(window)) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
}

void MasterLibrary::setPercent(Window window, int percent)
{
    if (QProgressBar *bar = percentBar(window))
        bar->setValue(percent);
}

QProgressBar *MasterLibrary::percentBar(Window window) const
{
    // Returns the form's bar, or null when that form has not been set.
    if (window == Window::CreateArchive)
        return m_createArchiveForm ? m_createArchiveForm->EPB2 : nullptr;
    return m_archiveForm ? m_archiveForm->EPB1 : nullptr;
}

void MasterLibrary::showError(const QString &text, Sound sound)
{
    // The beep sounds before the dialog, which waits for the user.
    if (sound == Sound::Beep)
        QApplication::beep();
    m_master.showMessage(text, TMessageDialog::Type::Error, TMessageDialog::Ok);
}

bool MasterLibrary::unzipTitleFile(const QString &packedPath, const QString &folder,
                                   QString &extractedPath)
{
    // Both title file calls go straight to m_zip.
    return m_zip.UnzipTitleFile(packedPath, folder, extractedPath);
}

bool MasterLibrary::zipTitleFile(const QString &sourcePath, const QString &packedPath)
{
    return m_zip.ZipTitleFile(sourcePath, packedPath);
}
