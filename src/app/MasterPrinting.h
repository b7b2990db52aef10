#pragma once

#include "SeamHooks.h"
#include "print/PrintColumns.h"
#include "print/ReportPrinter.h"

#include <QObject>
#include <QStringList>
#include <memory>

class LibraryWindow;
class MasterLibrary;
class QPrinter;
class QToolButton;
class TMasterFrm;
class TPrintParamFrm;

// Printing as the main window holds it: the printer, the print parameters dialog, the Print
// commands of the Albums, Categories and Titles menus, and the PrintCat button of the command
// row, onto which titles and albums are dropped to be printed. A report prints with the hourglass
// and the window's commands disabled, its pages counted in the progress bar. The main window,
// the library and the library window must outlive it.
class MasterPrinting : public QObject
{
    Q_OBJECT

public:
    MasterPrinting(TMasterFrm &master, MasterLibrary &library, LibraryWindow &window);
    ~MasterPrinting() override;

    QPrinter &printer() { return *m_printer; }
    TPrintParamFrm *dialog() const { return m_dialog.get(); }
    QToolButton *PrintCat = nullptr;

    // Menu commands.
    void Allcategories5Click();
    void Categoryselected1Click();
    void Titlesselected12Click();
    void Albumselected5Click();
    void Titlesselected11Click();
    void Print3Click();

    // Asks for the parameters with `title` proposed, then prints the titles with these keys.
    void printList(const QStringList &keys, const QString &title);

private:
    enum class Side { Categories, Albums };
    // Tabs dropped on PrintCat: the category side's active tab prints as "&All categories" or
    // "Active &category", an album tab as "&Album selected". Drags are started by the editing
    // commands, which fill the library window's work list.
    void printDroppedTab(Side side);

    QString categoryName() const;
    QString albumName(int key) const;
    QString selectionTitle(const QStringList &keys, Side side) const;
    void printAlbum(int key);
    bool hasDestination() const;
    void setBusy(bool busy);
    void showOutcome(PrintOutcome outcome, const QString &error);
    void PrintCatDragDrop(const struct LibraryDrag &drag);

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    LibraryWindow &m_window;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TPrintParamFrm> m_dialog;
    bool m_menusWereEnabled = true;
    bool m_commandsWereEnabled = true;
    SeamHooks m_hooks; // last: cleared first
};
