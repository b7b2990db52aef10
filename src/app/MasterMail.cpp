/*
 * Routes mail requests to MailTitles: seven menu actions, titles dropped on the command row's
 * MailTitle button, and the mailTitle seam, which mails one key. MailTitles then shows the mail
 * window and fills it with attachments. The mail window is made by mailForm at the first mailing
 * and kept afterwards; it asks m_password for passwords. While attachments load, m_loading turns
 * away further mail requests, and the menu bar and command panel are disabled and later returned
 * to their earlier state. The closeMail seam cancels a transfer and hides the window if one was
 * made.
 */
#include "MasterMail.h"

#include "CommandRow.h"
#include "LibraryDrag.h"
#include "LibraryWindow.h"
#include "MailForm.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "ui/ExtListView.h"
#include "ui/Hint.h"

#include <QApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>

namespace {

// A null grid gives an empty list, which MailTitles ignores.
QStringList keysOf(TMyStringGrid *grid)
{
    QStringList keys;
    if (grid)
        grid->ShownKeys(keys);
    return keys;
}

} // namespace

MasterMail::MasterMail(TMasterFrm &master, MasterLibrary &library, LibraryWindow &libraryWindow)
    : m_master(master), m_library(library), m_libraryWindow(libraryWindow), m_password(&master),
      m_hooks(master.seams())
{
    m_hooks.set(&MasterSeams::mailTitle,
                [this](qint32 key) { MailTitles({QString::number(key)}); });
    m_hooks.set(&MasterSeams::closeMail, [this] {
        // Reports false when no mail window was ever made, so nothing was closed.
        if (!m_form)
            return false;
        m_form->msSMTP1.Cancel();
        m_form->hide();
        return true;
    });

    // The drag filled the work list when it started; a click shows the button's help.
    MailTitle = libraryWindow.commandRow().MailTitle;
    MailTitle->setEnabled(true);
    setHint(MailTitle, QStringLiteral("Mail|Drop titles, a category or an album here to mail them"),
            1102);
    new TitleDropTarget(MailTitle, TitleDropTarget::allKinds(),
                        [this](const LibraryDrag &) { MailTitles(m_libraryWindow.workList()); });

    LibraryMenus &m = libraryWindow.menus();
    // Each menu action is paired with its handler so that one loop connects all seven.
    const std::pair<QAction *, void (MasterMail::*)()> commands[] = {
        {m.Titlesselected4, &MasterMail::Titlesselected4Click},
        {m.Category2, &MasterMail::Category2Click},
        {m.Allcategories1, &MasterMail::Allcategories1Click},
        {m.Titlesselected1, &MasterMail::Titlesselected1Click},
        {m.Albumselected1, &MasterMail::Albumselected1Click},
        {m.Allalbums2, &MasterMail::Allalbums2Click},
        {m.Mail3, &MasterMail::Mail3Click}};
    for (const auto &[item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);
}

MasterMail::~MasterMail() = default;

TMailForm &MasterMail::mailForm()
{
    if (!m_form) {
        m_form = std::make_unique<TMailForm>(m_master.settingsPath(),
                                             m_master.workFolders().tempMail, m_library.zip());
        // Closing only hides the window, so m_form stays valid and keeps its state for the next
        // mailing.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->setPasswordSource(
            [this](const MailSettings &s) { return m_password.passwordFor(s); },
            [this](const MailSettings &s) { m_password.forget(s); });
    }
    return *m_form;
}

void MasterMail::MailTitles(const QStringList &keys)
{
    // processEvents in the progress callback can deliver another mail command while attachments
    // load; m_loading turns it away.
    if (keys.isEmpty() || m_loading)
        return;
    TMailForm &form = mailForm();
    if (form.transferring()) {
        // The message on its way keeps its attachments; the window shows why nothing happened.
        form.show();
        form.raise();
        return;
    }
    m_loading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The earlier states are kept so that a menu bar or panel that was already disabled stays
    // disabled afterwards.
    const bool menus = m_master.menuBar()->isEnabled();
    const bool commands = m_master.CommandPanel->isEnabled();
    m_master.menuBar()->setEnabled(false);
    m_master.CommandPanel->setEnabled(false);
    form.setWindowTitle(QStringLiteral(" Mail the attached ") + QString::number(keys.size()) +
                        QStringLiteral(" title(s)"));
    form.show();
    form.raise();
    form.setStatus(0, tr("Attaching files..."));
    form.setStatus(1, QString());
    form.clearAttachments();
    // The range ends at count minus one so the last position fills the bar; five keys give 0 to 4,
    // one key gives 0 to 0.
    form.ProgressBar1->setRange(0, int(keys.size()) - 1);
    form.ProgressBar1->setVisible(true);
    const MailLoadReport report = loadMailAttachments(
        m_library.DMM2().store(), m_library.zip(), m_master.workFolders().tempTrash,
        m_master.workFolders().tempMail, keys,
        [&form](int position) {
            form.ProgressBar1->setValue(position);
            QApplication::processEvents();
        },
        [&form] { return form.loadingCancelled() || !form.isVisible(); });
    for (const MailAttachmentLine &line : report.lines)
        form.addAttachment(line);
    form.ProgressBar1->setRange(0, 100);
    form.ProgressBar1->setValue(0);
    form.ProgressBar1->setVisible(false);
    // An empty failure list clears the status line; otherwise every failure is listed, separated
    // by semicolons.
    form.setStatus(0, report.failures.isEmpty()
                          ? QString()
                          : tr("Not attached: ") + report.failures.join(QStringLiteral("; ")));
    m_master.menuBar()->setEnabled(menus);
    m_master.CommandPanel->setEnabled(commands);
    QApplication::restoreOverrideCursor();
    m_loading = false;
}

QStringList MasterMail::albumKeys(int albumKey) const
{
    return keysOf(m_library.albums().gridOfKey(albumKey));
}

void MasterMail::Titlesselected4Click()
{
    m_libraryWindow.collectWorkList();
    MailTitles(m_libraryWindow.categorySelection());
}

void MasterMail::Category2Click()
{
    // The summary page ("ALL CATEGORIES") is no category of its own.
    MailTitles(
        keysOf(m_library.categories().gridOfKey(m_libraryWindow.tabs().activeCategoryKey())));
}

void MasterMail::Allcategories1Click()
{
    MailTitles(keysOf(&m_library.categories().summaryGrid()));
}

void MasterMail::Titlesselected1Click()
{
    m_libraryWindow.collectWorkList();
    MailTitles(m_libraryWindow.albumSelection());
}

void MasterMail::Albumselected1Click()
{
    TAlbList &albums = m_library.albums();
    // A negative index means no album is active, and nothing is mailed.
    const int index = albums.activeAlbum();
    if (index >= 0)
        MailTitles(keysOf(albums.at(index).grid.get()));
}

void MasterMail::Allalbums2Click()
{
    // Every album row's tag is used as an album key, and the keys are added without removing
    // duplicates, so a title in two albums is counted and mailed twice.
    const TExtListView &list = *m_libraryWindow.tabs().AllAlbLV;
    QStringList keys;
    for (int row = 0; row < list.count(); ++row)
        keys += albumKeys(list.tagAt(row));
    if (keys.isEmpty())
        return;
    QApplication::beep();
    if (m_master.showMessage(QStringLiteral("Are you sure you want to mail ") +
                                 QString::number(keys.size()) + QStringLiteral(" title(s)?"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Ok | TMessageDialog::Cancel) == TMessageDialog::Ok)
        MailTitles(keys);
}

void MasterMail::Mail3Click()
{
    m_libraryWindow.collectWorkList();
    // Mails the album selection when the album side is active, otherwise the category selection.
    MailTitles(m_libraryWindow.albumsActive() ? m_libraryWindow.albumSelection()
                                              : m_libraryWindow.categorySelection());
}
