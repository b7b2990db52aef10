/*
 * Drives the mail form through the composed main window against a local SMTP test server. The
 * fixture builds the window with library window, import, mail and editing parts and silently
 * imports three MIDI files. Each test writes the server into the settings file with setServer
 * before opening the form, then opens it by a menu action, MailTitles, a drop or a command. It
 * checks the form's status texts, the server's envelopes, parsed parts and commands, and the
 * settings file afterwards.
 */
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "acquisition/ImportTestSupport.h"
#include "app/CommandRow.h"
#include "app/LibraryDrag.h"
#include "app/LibraryEditing.h"
#include "app/LibraryWindow.h"
#include "app/MailForm.h"
#include "app/MasterAcquisition.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterMail.h"
#include "app/SetupDlg.h"
#include "mail/SmtpTestServer.h"
#include "platform/IniFile.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"
#include "zip/ZipTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The main window with its library, library window, import, mail and editing commands on a
// program folder of its own, started, with three titles: "One", "Two" and another "One".
class MailWindowTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        m_shutdown = Shutdown::Forced;
        compose(WindowPart::LibraryWindow | WindowPart::Acquisition | WindowPart::Mail |
                WindowPart::Editing);
        m_frame->Remindtoscan1->setChecked(false);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        for (const char *title : {"One", "Two", "One"}) {
            // m_added is raised before use, so the files are One1.mid, Two2.mid and One3.mid, each
            // with its own midiBytes seed; the two "One" titles later become "One.mid" and "One
            // (3).mid" in the mail folder.
            const QString path = m_files.path() + "/" + title + QString::number(++m_added) + ".mid";
            writeFile(path, midiBytes(2000 + m_added, m_added));
            // ImportFile answers "OK" on success; an assert fails inside the loop and ends SetUp
            // before the remaining titles.
            ASSERT_EQ(m_acquisition->pipeline().ImportFile(path, title, "Windows default",
                                                           "Unknown", path, ImportMode::Silent,
                                                           DuplicateCheck::Off),
                      "OK");
        }
        // Fills the category grids now, so the tests can click rows without waiting for them.
        m_library->categories().finishAllGrids();
    }
    // An empty server makes Send open the setup dialog first; the address written here is the
    // sender, the first entry of each envelope.
    void setServer(const QString &server)
    {
        IniFile ini(m_frame->settingsPath());
        ini.writeString("Setup", "Server", server);
        ini.writeString("Setup", "EMail Address", "me@x.org");
    }
    // The folder the mailed titles are copied into as attachments.
    QString mailFolder() const { return m_frame->workFolders().tempMail; }

    QTemporaryDir m_files;
    // Counts the imported files; it makes their names unique and seeds their contents.
    int m_added = 0;
};

} // namespace

TEST_F(MailWindowTest, SetupThenSendWithClicks)
{
    SmtpTestServer server("plain");
    ASSERT_TRUE(server.running());
    setServer(QString());
    m_window->menus().Allcategories1->trigger();
    ASSERT_TRUE(m_mail->hasMailForm());
    TMailForm &form = m_mail->mailForm();
    EXPECT_TRUE(form.isVisible());
    // All three imported titles are attached, hence "3 title(s)".
    EXPECT_EQ(form.windowTitle(), " Mail the attached 3 title(s)");
    EXPECT_EQ(form.statusText(0), QString());
    ASSERT_EQ(form.ListView1->count(), 3);
    EXPECT_EQ(QDir(mailFolder()).entryList(QDir::Files),
              (QStringList{"One (3).mid", "One.mid", "Two.mid"}));

    // The server is empty: the setup dialog comes first and its values are kept.
    QStringList dialogs;
    // Replaces the modal run of any dialog; only the setup dialog is expected, and accepting it
    // with the server's address lets the send go on and stores that server (checked below).
    form.setDialogRunner([&](QDialog &d) {
        dialogs << d.windowTitle();
        auto &setup = static_cast<TSetupDlg &>(d);
        EXPECT_EQ(setup.RASComboBox->count(), 1);
        setup.ServerEdit->setText(server.address());
        return int(QDialog::Accepted);
    });
    // Two recipients split by ';'; the trailing ';' adds none, so the envelope has the sender plus
    // two.
    QTest::keyClicks(form.ToEdit, "bob@y.org; carl@z.org;");
    QTest::keyClicks(form.SubjectEdit, "Three tunes");
    QTest::keyClicks(form.BodyMemo, "Hello");
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_EQ(dialogs, QStringList{"Setup"});
    EXPECT_EQ(form.statusText(0), "Mail sent");
    EXPECT_FALSE(form.transferring());
    EXPECT_TRUE(form.SendButton->isEnabled());
    EXPECT_EQ(IniFile(m_frame->settingsPath()).readString("Setup", "Server", ""), server.address());
    EXPECT_EQ(server.envelope(1), (QStringList{"me@x.org", "bob@y.org", "carl@z.org"}));
    const QStringList parsed = server.parsed(1);
    // With CheckBox1 checked, the three titles go as one zip part named "3MIDI files.zip"; the
    // server reports each part as a tab-separated line.
    EXPECT_TRUE(
        parsed.filter(QRegularExpression("^part\tapplication/zip\t3MIDI files.zip\t")).size() == 1)
        << parsed.join('\n').left(400).toStdString();
    // Only the first 30 characters are compared: the body, then empty lines, then the start of a
    // separator.
    EXPECT_EQ(parsed.filter("text\t").join("").left(30).toStdString(),
              "text\tus-ascii\tHello\\n\\n\\n=====");

    // Unchecked: each title as its own file.
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    // The second message is index 2; with the box unchecked it carries three audio/midi parts.
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_EQ(form.statusText(0), "Mail sent");
    EXPECT_EQ(server.parsed(2).filter(QRegularExpression("^part\taudio/midi\t")).size(), 3);
}

TEST_F(MailWindowTest, ClosingIsRefusedDuringATransferUntilCancel)
{
    // This server never answers, so the transfer stays open until it is cancelled.
    SmtpTestServer silent("silent");
    ASSERT_TRUE(silent.running());
    setServer(silent.address());
    m_mail->MailTitles({"2"});
    TMailForm &form = m_mail->mailForm();
    form.ToEdit->setText("bob@y.org");
    // Answers the refusal message with Ok and keeps its text for the check below.
    DialogAnswer refused(TMessageDialog::Ok);
    bool stillShown = false;
    bool keptAttachments = false;
    // Both timers fire while the Send click's transfer is still running; the checks after that
    // click read what they stored.
    QTimer::singleShot(300, &form, [&] { form.close(); });
    QTimer::singleShot(600, &form, [&] {
        stillShown = form.isVisible() && form.transferring() && !form.SendButton->isEnabled();
        // A mailing asked for meanwhile leaves the files on their way alone.
        m_mail->MailTitles({"1", "3"});
        // Still the one title of the running mailing, not the two asked for.
        keptAttachments = form.ListView1->count() == 1;
        QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_EQ(refused.text(), "Transfer in Progress.  Click Cancel button first.");
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(keptAttachments);
    EXPECT_EQ(form.statusText(0), "Operation has been canceled");
    EXPECT_EQ(form.statusText(1), "Connection closed");
    EXPECT_TRUE(form.isVisible());
    // With no transfer running, closing is no longer refused.
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MailWindowTest, VerbDropsAndEmptySelections)
{
    // Nothing selected: no window.
    m_window->menus().Titlesselected4->trigger();
    // With no row selected, neither item opens a form.
    m_window->menus().Allalbums2->trigger();
    EXPECT_FALSE(m_mail->hasMailForm());

    // A marked row enables the mail items, which mail the selection.
    LibraryTabs &tabs = m_window->tabs();
    QTabBar *bar = tabs.Categories->tabBar();
    // Selects the first category tab, then the first row through its second column.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    TMyStringGridView *view = tabs.activeCategoryView();
    ASSERT_TRUE(view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 1)).center());
    // Called directly so the menu items are enabled from the new selection.
    m_window->CategoriesChange();
    LibraryMenus &m = m_window->menus();
    for (QAction *item : {m.Titlesselected4, m.Allcategories1, m.Mail3})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    m.Mail3->trigger();
    ASSERT_TRUE(m_mail->hasMailForm());
    EXPECT_EQ(m_mail->mailForm().ListView1->count(), 1);

    // The Mail button of the command row takes every library drag; the drag's start filled the
    // work list.
    QToolButton *button = m_window->commandRow().MailTitle;
    ASSERT_EQ(m_mail->MailTitle, button);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Mail");
    // The work list is what the drop mails, so two keys give two attachments.
    m_window->setWorkList({"1", "2"});
    std::unique_ptr<QMimeData> mime(librarydrag::tabMime(LibraryDragKind::CategoryTab, 0));
    const QPoint at = button->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    // The drop is only sent after the enter event was accepted, as a real drag would need.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drop);
    ASSERT_TRUE(drop.isAccepted());
    QTest::qWait(20);
    ASSERT_TRUE(m_mail->hasMailForm());
    EXPECT_EQ(m_mail->mailForm().ListView1->count(), 2);

    // The verb M: the file is imported into "Email default" and mailed alone; the previous
    // mailing's files are gone.
    const QString path = m_files.path() + "/Sent by verb.mid";
    writeFile(path, midiBytes(3000, 9));
    // The "M" verb is followed by the file path; the file is imported and mailed alone.
    m_frame->handleCommand("M" + path, 1);
    TMailForm &form = m_mail->mailForm();
    ASSERT_EQ(form.ListView1->count(), 1);
    EXPECT_EQ(form.ListView1->caption(0), "Email default");
    // Column 2 holds the title, taken from the file name without ".mid".
    EXPECT_EQ(form.ListView1->subItem(0, 2), "Sent by verb");
    // Only the new file is left in the mail folder.
    EXPECT_EQ(QDir(mailFolder()).entryList(QDir::Files), QStringList{"Sent by verb.mid"});
    EXPECT_EQ(form.windowTitle(), " Mail the attached 1 title(s)");
}

TEST_F(MailWindowTest, LoginOverStartTlsAsksForThePasswordOncePerRun)
{
    // No keyring answers here: the password is asked for and kept for this run only.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    SmtpTestServer server("tls");
    ASSERT_TRUE(server.running());
    setServer(server.address());
    IniFile ini(m_frame->settingsPath());
    ini.writeInteger("Setup", "Security", 1);
    ini.writeString("Setup", "User", "tv");
    QStringList asked;
    // Records each account asked for and always answers "secret".
    m_mail->password().setAsk([&](const QString &account) -> std::optional<QString> {
        asked << account;
        return QString("secret");
    });
    m_mail->MailTitles({"1"});
    TMailForm &form = m_mail->mailForm();
    EXPECT_EQ(form.settings().security, 1);
    // Lets the client trust the test server's certificate during StartTLS.
    form.msSMTP1.ExtraCaCertificates = QSslCertificate::fromPath(server.certificatePath());
    form.ToEdit->setText("bob@y.org");
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_EQ(form.statusText(0), "Mail sent");
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_EQ(form.statusText(0), "Mail sent");
    // Two sends, one question: the password is kept for the rest of the run, keyed by
    // "user@server".
    EXPECT_EQ(asked, QStringList{"tv@" + server.address()});
    // Each send logged in again with the kept password.
    EXPECT_EQ(server.commands().filter("AUTH PLAIN accepted").size(), 2);
    form.close();
    QFile settings(m_frame->settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The password is never written to the settings file.
    EXPECT_FALSE(settings.readAll().contains("secret"));
}
