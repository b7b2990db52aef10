#pragma once

#include "MailPassword.h"
#include "SeamHooks.h"

#include <QObject>
#include <QStringList>
#include <memory>

class LibraryWindow;
class MasterLibrary;
class QToolButton;
class TMailForm;
class TMasterFrm;

// Mail as the main window runs it: the Mail commands of the album, category and title menus,
// the MailTitle button of the command row (titles dropped on it are mailed), and the verb M.
// Each copies the titles' MIDI files into the temporary mail folder and shows the mail window,
// which is made at the first mailing. The main window, the library and the library window must
// outlive it.
class MasterMail : public QObject
{
    Q_OBJECT
public:
    MasterMail(TMasterFrm &master, MasterLibrary &library, LibraryWindow &libraryWindow);
    ~MasterMail() override;

    // Nothing happens for an empty list.
    void MailTitles(const QStringList &keys);
    // The mail window, made on first use.
    TMailForm &mailForm();
    bool hasMailForm() const { return m_form != nullptr; }
    MailPassword &password() { return m_password; }

    // The command row's Mail button; titles, tabs and albums dropped on it are mailed.
    QToolButton *MailTitle = nullptr;

    void Titlesselected4Click();
    void Category2Click();
    void Allcategories1Click();
    void Titlesselected1Click();
    void Albumselected1Click();
    void Allalbums2Click();
    void Mail3Click();

private:
    QStringList albumKeys(int albumKey) const;

    TMasterFrm &m_master;
    MasterLibrary &m_library;
    LibraryWindow &m_libraryWindow;
    std::unique_ptr<TMailForm> m_form;
    MailPassword m_password;
    bool m_loading = false;
    SeamHooks m_hooks; // last: cleared first
};
