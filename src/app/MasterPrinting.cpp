/*
 * Prints lists of library titles as reports for the main window. Each print path (menu commands,
 * the printTitles seam, drops on PrintCat) works out a set of title keys and a proposed heading,
 * then goes through printList. printList asks the parameters dialog, makes sure the printer has a
 * destination, builds a TitleReport from the library store and prints it through TReportPrinter.
 * While it prints, setBusy blocks the menu bar and command panel, and the progress bar counts
 * pages. The outcome then decides whether a warning or an error message is shown.
 */
#include "MasterPrinting.h"

#include "CommandRow.h"
#include "LibraryDrag.h"
#include "LibraryWindow.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "print/TitleReport.h"
#include "printwindows/PrintParamFrm.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace {

// A null grid gives an empty list rather than a failure.
QStringList allKeys(const TMyStringGrid *grid)
{
    QStringList keys;
    if (grid)
        grid->ShownKeys(keys);
    return keys;
}

} // namespace

MasterPrinting::MasterPrinting(TMasterFrm &master, MasterLibrary &library, LibraryWindow &window)
    : m_master(master), m_library(library), m_window(window),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_hooks(master.seams())
{
    // The dialog is given m_printer, the same printer that hasDestination checks and printList
    // prints to.
    m_dialog = std::make_unique<TPrintParamFrm>(*m_printer, &master);
    // The heading depends on the count: one key gives "One title", more give "Selected titles".
    m_hooks.set(&MasterSeams::printTitles, [this](const QStringList &keys) {
        printList(keys, keys.size() == 1 ? QStringLiteral("One title")
                                         : QStringLiteral("Selected titles"));
    });

    PrintCat = window.commandRow().PrintCat;
    PrintCat->setEnabled(true);
    setHint(PrintCat, QStringLiteral("Print|Drop titles, a category or an album here to print "
                                     "them as a list"));
    // Every drag kind is accepted here; PrintCatDragDrop decides what each kind prints.
    new TitleDropTarget(PrintCat, TitleDropTarget::allKinds(),
                        [this](const LibraryDrag &drag) { PrintCatDragDrop(drag); });

    LibraryMenus &m = window.menus();
    // Pairs each menu action with its handler so that one loop connects them all.
    const std::pair<QAction *, void (MasterPrinting::*)()> commands[] = {
        {m.Allcategories5, &MasterPrinting::Allcategories5Click},
        {m.Categoryselected1, &MasterPrinting::Categoryselected1Click},
        {m.Titlesselected12, &MasterPrinting::Titlesselected12Click},
        {m.Albumselected5, &MasterPrinting::Albumselected5Click},
        {m.Titlesselected11, &MasterPrinting::Titlesselected11Click},
        {m.Print3, &MasterPrinting::Print3Click}};
    for (const auto &[item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);
}

MasterPrinting::~MasterPrinting() = default;

QString MasterPrinting::categoryName() const
{
    const LibraryTabs &t = m_window.tabs();
    // If the active key has no page (negative index), the first tab's text is used instead.
    const int index = t.categoryPageIndex(t.activeCategoryKey());
    return t.Categories->tabText(index < 0 ? 0 : index).trimmed();
}

QString MasterPrinting::albumName(int key) const
{
    const LibraryTabs &t = m_window.tabs();
    // Only a page index above 0 is read from the tabs. Otherwise the name comes from the album
    // list, and an unknown key gives an empty name.
    if (const int index = t.albumPageIndex(key); index > 0)
        return t.Albums->tabText(index).trimmed();
    TAlbList &albums = m_library.albums();
    const int index = albums.indexOfKey(key);
    return index < 0 ? QString() : albums.at(index).rec.name.trimmed();
}

QString MasterPrinting::selectionTitle(const QStringList &keys, Side side) const
{
    QString title =
        keys.size() == 1 ? QStringLiteral("One title") : QStringLiteral("Selected titles");
    if (side == Side::Albums)
        return title + QStringLiteral(" from custom album: ") +
               albumName(m_window.tabs().shownAlbumKey());
    // Key 0 is the summary page, so it reads "from:" and not "from category:". For example, two
    // keys there give "Selected titles from: " followed by the tab text.
    if (m_window.tabs().activeCategoryKey() == 0)
        return title + QStringLiteral(" from: ") + categoryName();
    return title + QStringLiteral(" from category: ") + categoryName();
}

void MasterPrinting::Allcategories5Click()
{
    printList(allKeys(&m_library.categories().summaryGrid()),
              LibraryTabs::kAllCategoriesCaption.trimmed());
}

void MasterPrinting::Categoryselected1Click()
{
    // The summary page is no category of its own.
    const int key = m_window.tabs().activeCategoryKey();
    // When no grid has this key, nothing is printed and no dialog opens.
    if (TMyStringGrid *grid = m_library.categories().gridOfKey(key))
        printList(allKeys(grid), QStringLiteral("Category: ") + categoryName());
}

void MasterPrinting::Titlesselected12Click()
{
    m_window.collectWorkList();
    const QStringList keys = m_window.categorySelection();
    // An empty selection ends here, before the parameters dialog is shown.
    if (keys.isEmpty())
        return;
    printList(keys, (keys.size() == 1 ? QStringLiteral("One title from category: ")
                                      : QStringLiteral("Selected titles from category: ")) +
                        categoryName());
}

void MasterPrinting::printAlbum(int key)
{
    if (TMyStringGrid *grid = m_library.albums().gridOfKey(key))
        printList(allKeys(grid), QStringLiteral("Custom album: ") + albumName(key));
}

void MasterPrinting::Albumselected5Click()
{
    TAlbList &albums = m_library.albums();
    // A negative index means there is no active album, and then nothing prints.
    if (const int index = albums.activeAlbum(); index >= 0)
        printAlbum(albums.at(index).rec.key);
}

void MasterPrinting::Titlesselected11Click()
{
    m_window.collectWorkList();
    const QStringList keys = m_window.albumSelection();
    if (keys.isEmpty())
        return;
    printList(keys, (keys.size() == 1 ? QStringLiteral("One title from custom album: ")
                                      : QStringLiteral("Selected titles from custom album: ")) +
                        albumName(m_window.tabs().shownAlbumKey()));
}

void MasterPrinting::Print3Click()
{
    // Unlike the two selection commands, this one prints the collected work list itself. Its
    // heading side follows whichever side is active.
    const QStringList keys = m_window.collectWorkList();
    if (keys.isEmpty())
        return;
    printList(keys,
              selectionTitle(keys, m_window.albumsActive() ? Side::Albums : Side::Categories));
}

void MasterPrinting::printDroppedTab(Side side)
{
    if (side == Side::Albums) {
        // A shown album key of 0 is taken as no album, so nothing is printed.
        if (const int key = m_window.tabs().shownAlbumKey())
            printAlbum(key);
        return;
    }
    if (m_window.tabs().activeCategoryKey() == 0)
        Allcategories5Click();
    else
        Categoryselected1Click();
}

void MasterPrinting::PrintCatDragDrop(const LibraryDrag &drag)
{
    switch (drag.kind) {
    case LibraryDragKind::CategoryTab:
        printDroppedTab(Side::Categories);
        return;
    case LibraryDragKind::AlbumTab:
        printDroppedTab(Side::Albums);
        return;
    case LibraryDragKind::AlbumList: {
        const TExtListView &list = *m_window.tabs().AllAlbLV;
        // Only the first selected row counts, and its tag is used as the album key.
        if (const QList<int> rows = list.selectedRows(); !rows.isEmpty())
            printAlbum(list.tagAt(rows.first()));
        return;
    }
    case LibraryDragKind::Titles: {
        // The work list is read as the drag left it. fromAlbums picks the heading side.
        const QStringList keys = m_window.workList();
        if (!keys.isEmpty())
            printList(keys,
                      selectionTitle(keys, m_window.fromAlbums ? Side::Albums : Side::Categories));
        return;
    }
    case LibraryDragKind::None:
        return;
    }
}

bool MasterPrinting::hasDestination() const
{
    // Any non-PDF output counts as a destination. PDF output counts only once it has a file name.
    return m_printer->outputFormat() != QPrinter::PdfFormat ||
           !m_printer->outputFileName().isEmpty();
}

void MasterPrinting::setBusy(bool busy)
{
    // The earlier enabled states are saved so that setBusy(false) restores them, rather than
    // enabling controls that were off before. Calls must pair true then false, because each one
    // pushes or pops the override cursor.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_menusWereEnabled = m_master.menuBar()->isEnabled();
        m_commandsWereEnabled = m_master.CommandPanel->isEnabled();
        m_master.menuBar()->setEnabled(false);
        m_master.CommandPanel->setEnabled(false);
        return;
    }
    m_master.menuBar()->setEnabled(m_menusWereEnabled);
    m_master.CommandPanel->setEnabled(m_commandsWereEnabled);
    // Clears the progress display and status text that the print hooks filled in.
    QProgressBar *bar = m_master.progressBar();
    bar->reset();
    bar->hide();
    m_master.setStatusText(0, QString());
    QApplication::restoreOverrideCursor();
}

void MasterPrinting::printList(const QStringList &keys, const QString &title)
{
    m_dialog->setReportTitle(title);
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    // Without a printer the report goes to a PDF file, which has to be named first.
    if (!hasDestination() && (!m_dialog->setUpPrinter() || !hasDestination()))
        return;
    const PrintColumnList columns = m_dialog->columns();

    // Everything from here to setBusy(false) runs with the commands disabled. No return path skips
    // the restore.
    setBusy(true);
    // Uses the title as it stands after the dialog, which the user may have edited.
    const TitleReport report = titleReport(m_library.DMM2().store(), keys, m_dialog->reportTitle());
    TReportPrinter printer(report, columns);
    QProgressBar *bar = m_master.progressBar();
    PrintHooks hooks;
    // Processing events keeps the window repainting and lets the cancel flag change while pages
    // print.
    hooks.pump = [] { QCoreApplication::processEvents(); };
    // Called per page. For page 3 of 10, the bar is set to 3 out of 10 and the status reads
    // "Printing page 3 of 10".
    hooks.progress = [this, bar](int page, int pages) {
        bar->setRange(0, pages);
        bar->setValue(page);
        bar->show();
        m_master.setStatusText(0, QStringLiteral("Printing page %1 of %2").arg(page).arg(pages));
    };
    hooks.cancelled = [this] { return m_master.cancelFlag(); };
    const PrintOutcome outcome = printer.print(*m_printer, hooks);
    // Restored before any message so the message box appears with a normal cursor and live menus.
    setBusy(false);
    showOutcome(outcome, printer.errorText());
}

void MasterPrinting::showOutcome(PrintOutcome outcome, const QString &error)
{
    switch (outcome) {
    // A finished or cancelled print shows nothing. A page that is too small shows only the
    // printer's text as a warning, and a failure prefixes it as an error.
    case PrintOutcome::Printed:
    case PrintOutcome::Cancelled:
        return;
    case PrintOutcome::PageTooSmall:
        m_master.showMessage(error, TMessageDialog::Type::Warning, TMessageDialog::Ok);
        return;
    case PrintOutcome::Failed:
        m_master.showMessage(QStringLiteral("The report was not printed. ") + error,
                             TMessageDialog::Type::Error, TMessageDialog::Ok);
        return;
    }
}
