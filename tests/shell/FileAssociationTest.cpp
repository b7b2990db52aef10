/*
 * Tests TRegistry, a registry kept in a text file, and TFileAssociation, which registers the
 * program for MIDI files both in that store and on the freedesktop desktop through desktop
 * entries, hicolor icons and xdg-mime defaults. Both fixtures build on PrivateDesktopTest, which
 * supplies the folder paths and the run helper used here. FileAssociationTest also creates a
 * runnable fake executable and a desktop entry that already owns the MIDI types. Tests call
 * registration, takeover, restore and launch-at-login in turn, then check the results through the
 * store, xdg-mime and the files written.
 */
#include "shell/FileAssociation.h"
#include "PrivateDesktop.h"
#include "shell/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty string, so a missing file compares equal to
    // "".
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString &path, const QByteArray &text)
{
    // Parent folders are made first, so files can be written into folders the test has not created
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT in a void helper only returns from the helper; the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class RegistryTest : public PrivateDesktopTest
{
protected:
    QString file() const { return path("config/Tunevarium/registry.reg"); }
};

TEST_F(RegistryTest, ValuesSurviveAReopenWithQuotesBackslashesAndCaseFolding)
{
    {
        TRegistry reg(file());
        reg.setRootKey(RegRoot::ClassesRoot);
        // OpenExisting fails on a fresh store, and CreateIfMissing then makes the key.
        EXPECT_FALSE(reg.openKey("Tunevarium.Document\\Shell", KeyAccess::OpenExisting));
        ASSERT_TRUE(reg.openKey("Tunevarium.Document\\Shell", KeyAccess::CreateIfMissing));
        // The empty name is the key's default value. Quotes, backslashes and an embedded newline
        // must all survive the reopen.
        EXPECT_TRUE(reg.writeString("", "\"/opt/a b/Tunevarium\" P\"%1\""));
        EXPECT_TRUE(reg.writeString("Path", "C:\\x\\\nsecond line"));
    }
    TRegistry reg(file());
    reg.setRootKey(RegRoot::CurrentUser);
    // The same path under CurrentUser is looked up in lower case and is not found there.
    EXPECT_FALSE(reg.keyExists("tunevarium.document\\shell")) << "roots are separate";
    reg.setRootKey(RegRoot::ClassesRoot);
    // Key and value names match regardless of case: the key is opened in upper case, and "path"
    // reads the value written as "Path".
    ASSERT_TRUE(reg.openKey("TUNEVARIUM.DOCUMENT\\SHELL", KeyAccess::ReadOnly));
    EXPECT_EQ(reg.readString(""), "\"/opt/a b/Tunevarium\" P\"%1\"");
    EXPECT_EQ(reg.readString("path"), "C:\\x\\\nsecond line");
    EXPECT_FALSE(reg.writeString("Path", "y")) << "opened read-only";
    ASSERT_TRUE(reg.openKey("Tunevarium.Document\\Shell", KeyAccess::OpenExisting));
    EXPECT_TRUE(reg.deleteValue("PATH"));
    EXPECT_FALSE(reg.valueExists("Path"));
    // Deleting a value that is already gone returns false.
    EXPECT_FALSE(reg.deleteValue("Path"));
    // A store that parsed without trouble leaves no .damaged copy.
    EXPECT_FALSE(QFileInfo::exists(file() + ".damaged"));
}

TEST_F(RegistryTest, UnreadableLinesAreKeptAsideBeforeTheFirstRewrite)
{
    // The "broken= line has an unclosed quote, yet the lines before and after it still parse.
    const QByteArray damaged = "; Tunevarium registry\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n"
                               "\"broken=\n@=\"kept\"\n";
    writeText(file(), damaged);
    TRegistry reg(file());
    reg.setRootKey(RegRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey("A", KeyAccess::OpenExisting));
    EXPECT_EQ(reg.readString("x"), "1");
    EXPECT_EQ(reg.readString(""), "kept");
    ASSERT_TRUE(reg.writeString("y", "2"));
    // The first write saves the original bytes to .damaged, then rewrites the store without the
    // unreadable line.
    EXPECT_EQ(readAll(file() + ".damaged").toUtf8(), damaged);
    EXPECT_FALSE(readAll(file()).contains("broken"));
}

class FileAssociationTest : public PrivateDesktopTest
{
protected:
    void SetUp() override
    {
        PrivateDesktopTest::SetUp();
        m_paths.executable = makeProgram("opt/Tunevarium/");
        // Icons are taken from the source tree named by TV_SOURCE_DIR.
        m_paths.iconFolder = qEnvironmentVariable("TV_SOURCE_DIR") + "/src/app/resources/";
        m_paths.programFolder = programFolder();
        m_paths.dataHome = dataHome();
        m_paths.configHome = configHome();
        // The association writes through this registry, and hkcr reads back through the same
        // object.
        m_registry = std::make_unique<TRegistry>(path("config/Tunevarium/registry.reg"));
        m_assoc = std::make_unique<TFileAssociation>(*m_registry, m_paths, "Tunevarium");
        // Another player owns MIDI files to begin with.
        writeText(dataHome() + "/applications/other.desktop",
                  "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"
                  "MimeType=audio/midi;audio/x-midi;\n");
    }

    // xdg-mime answers only entries whose program it finds and may run.
    QString makeProgram(const QString &folder)
    {
        const QString exe = path(folder) + "Tunevarium";
        writeText(exe, "#!/bin/sh\n");
        // Owner read, write and execute bits only.
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return exe;
    }

    QString hkcr(const QString &key)
    {
        m_registry->setRootKey(RegRoot::ClassesRoot);
        const QString v =
            m_registry->openKey(key, KeyAccess::ReadOnly) ? m_registry->readString("") : "<none>";
        m_registry->closeKey();
        return v;
    }
    static QString query(const QString &mime)
    {
        return run("xdg-mime", {"query", "default", mime});
    }
    static void setDefault(const QString &entry, const QString &mime)
    {
        int rc = -1;
        run("xdg-mime", {"default", entry, mime}, &rc);
        // Inside a static helper this ASSERT ends only the helper.
        ASSERT_EQ(rc, 0);
    }
    QString firstLine(const QString &name)
    {
        // Saved-owner files use CRLF line ends; their first line names the previous owner's entry.
        return readAll(programFolder() + name).section("\r\n", 0, 0);
    }

    ShellPaths m_paths;
    std::unique_ptr<TRegistry> m_registry;
    std::unique_ptr<TFileAssociation> m_assoc;
};

TEST_F(FileAssociationTest, DocumentTypeWritesTheSixEntriesAValidDesktopEntryAndTheIcon)
{
    // A program path that needs quoting and escaping in a desktop entry.
    m_paths.executable = makeProgram("opt/My Apps 100%/");
    // A new association is built because the first one was created with the earlier program path.
    m_assoc = std::make_unique<TFileAssociation>(*m_registry, m_paths, "Tunevarium");
    m_assoc->registerDocumentType();
    // Open and Play both run the quoted program with "P" joined to the quoted file; Send as email
    // uses "M" and Zip into database uses "Z".
    const QString play = "\"" + m_paths.executable + "\" P\"%1\"";
    EXPECT_EQ(hkcr("Tunevarium.Document"), "Tunevarium MIDI file");
    EXPECT_EQ(hkcr("Tunevarium.Document\\Shell\\Open\\Command"), play);
    EXPECT_EQ(hkcr("Tunevarium.Document\\Shell\\Play\\Command"), play);
    EXPECT_EQ(hkcr("Tunevarium.Document\\Shell\\Send as email\\Command"),
              "\"" + m_paths.executable + "\" M\"%1\"");
    EXPECT_EQ(hkcr("Tunevarium.Document\\Shell\\Zip into database\\Command"),
              "\"" + m_paths.executable + "\" Z\"%1\"");
    EXPECT_EQ(hkcr("Tunevarium.Document\\DefaultIcon"), m_paths.iconFolder + "TVicon.svg");

    const QString entry = dataHome() + "/applications/tunevarium.desktop";
    int rc = -1;
    // desktop-file-validate must exit with 0 and print nothing.
    const QString complaints = run("desktop-file-validate", {entry}, &rc);
    EXPECT_EQ(rc, 0) << complaints.toStdString();
    EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();

    const QString text = readAll(entry);
    for (const char *line :
         {"\nName=Tunevarium\n", "\nMimeType=audio/midi;audio/x-midi;\n", "\nIcon=tunevarium\n",
          "\nActions=Play;SendAsEmail;ZipIntoDatabase;\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // Quoted for the blanks, "%" doubled, and the verb joined to the file as one argument.
    const QString exe = "\"" + QString(m_paths.executable).replace("%", "%%") + "\"";
    EXPECT_TRUE(text.contains("Exec=" + exe + " P%f\n")) << text.toStdString();
    for (const char *action : {"Name=Play\nExec=%1 P%f", "Name=Send as email\nExec=%1 M%f",
                               "Name=Zip into database\nExec=%1 Z%f"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(action).arg(exe))) << action;

    // The icon is installed into the user's hicolor theme as SVG and at two PNG sizes.
    for (const char *icon : {"scalable/apps/tunevarium.svg", "48x48/apps/tunevarium.png",
                             "256x256/apps/tunevarium.png"})
        EXPECT_TRUE(QFileInfo::exists(dataHome() + "/icons/hicolor/" + icon)) << icon;
}

TEST_F(FileAssociationTest, ALaterStartWritesNothing)
{
    m_assoc->registerDocumentType();
    const QString entry = dataHome() + "/applications/tunevarium.desktop";
    const QDateTime entryTime = QFileInfo(entry).lastModified();
    const QDateTime storeTime = QFileInfo(m_registry->filePath()).lastModified();
    // The pause lets any rewrite show up as a newer modification time. A second association on the
    // same store must leave both files untouched.
    QThread::msleep(20);
    TFileAssociation(*m_registry, m_paths, "Tunevarium").registerDocumentType();
    EXPECT_EQ(QFileInfo(entry).lastModified(), entryTime);
    EXPECT_EQ(QFileInfo(m_registry->filePath()).lastModified(), storeTime);
}

TEST_F(FileAssociationTest, MakeDefaultSavesThePreviousOwnerOnceAndRestoreGivesItBack)
{
    m_assoc->registerDocumentType();
    // Both MIME types are given to the other entry first, so there is a previous owner to save.
    setDefault("other.desktop", "audio/midi");
    setDefault("other.desktop", "audio/x-midi");
    EXPECT_FALSE(m_assoc->isDefaultPlayer());

    ASSERT_TRUE(m_assoc->makeDefault());
    EXPECT_EQ(query("audio/midi"), "tunevarium.desktop");
    EXPECT_EQ(query("audio/x-midi"), "tunevarium.desktop");
    EXPECT_EQ(hkcr(".mid"), "Tunevarium.Document");
    EXPECT_EQ(hkcr(".rmi"), "Tunevarium.Document");
    // The previous owner of each extension is saved in its own file in the program folder.
    EXPECT_EQ(firstLine("Old_MID_Key"), "other.desktop");
    EXPECT_EQ(firstLine("Old_RMI_Key"), "other.desktop");
    EXPECT_TRUE(m_assoc->isDefaultPlayer());

    // A second time finds the program already there and keeps the first saved owner.
    ASSERT_TRUE(m_assoc->makeDefault());
    EXPECT_EQ(firstLine("Old_MID_Key"), "other.desktop");

    // restorePrevious reports success separately for each extension.
    const auto restored = m_assoc->restorePrevious();
    EXPECT_TRUE(restored.mid);
    EXPECT_TRUE(restored.rmi);
    EXPECT_EQ(query("audio/midi"), "other.desktop");
    EXPECT_EQ(query("audio/x-midi"), "other.desktop");
    EXPECT_EQ(hkcr(".mid"), "other.desktop");
    // After the restore, the .mid save file is still present while the .rmi one is gone.
    EXPECT_TRUE(QFileInfo::exists(programFolder() + "Old_MID_Key"));
    EXPECT_FALSE(QFileInfo::exists(programFolder() + "Old_RMI_Key"));
    EXPECT_FALSE(m_assoc->isDefaultPlayer());
}

TEST_F(FileAssociationTest, OneExtensionTakenIsNotTheDefaultPlayer)
{
    m_assoc->registerDocumentType();
    ASSERT_TRUE(m_assoc->makeDefault());
    // Another program takes ".rmi" back, in the store and on the desktop.
    setDefault("other.desktop", "audio/x-midi");
    m_registry->setRootKey(RegRoot::ClassesRoot);
    ASSERT_TRUE(m_registry->openKey(".rmi", KeyAccess::OpenExisting));
    ASSERT_TRUE(m_registry->writeString("", "Other.Document"));
    // Losing one extension in both the store and the desktop is enough for isDefaultPlayer to turn
    // false.
    EXPECT_FALSE(m_assoc->isDefaultPlayer());

    // The desktop alone changing its mind counts as well.
    ASSERT_TRUE(m_registry->openKey(".rmi", KeyAccess::OpenExisting));
    ASSERT_TRUE(m_registry->writeString("", "Tunevarium.Document"));
    // The store now names our document type again, but the desktop still answers the other entry,
    // so the result stays false.
    EXPECT_FALSE(m_assoc->isDefaultPlayer());
    setDefault("tunevarium.desktop", "audio/x-midi");
    EXPECT_TRUE(m_assoc->isDefaultPlayer());
}

TEST_F(FileAssociationTest, RestoringWhenNobodyOwnedTheTypesRemovesOurDefault)
{
    // Our entry is the only one for the types: the desktop answers it without any choice made.
    QFile::remove(dataHome() + "/applications/other.desktop");
    m_assoc->registerDocumentType();
    ASSERT_EQ(query("audio/midi"), "tunevarium.desktop");
    ASSERT_TRUE(m_assoc->makeDefault());
    // With no previous owner, the save file holds only a line end. makeDefault still writes an
    // explicit default into mimeapps.list.
    EXPECT_EQ(readAll(programFolder() + "Old_MID_Key"), "\r\n") << "the previous owner: nobody";
    EXPECT_TRUE(readAll(configHome() + "/mimeapps.list").contains("audio/midi=tunevarium.desktop"));
    EXPECT_TRUE(m_assoc->isDefaultPlayer());

    ASSERT_TRUE(m_assoc->restorePrevious().mid);
    // Restoring an empty owner removes our line from mimeapps.list rather than naming another
    // entry.
    EXPECT_FALSE(readAll(configHome() + "/mimeapps.list").contains("tunevarium"));
    EXPECT_FALSE(m_assoc->isDefaultPlayer());
}

TEST_F(FileAssociationTest, RestoreWithoutSavedOwnerReportsFailure)
{
    // makeDefault never ran, so nothing was saved and both flags are false.
    const auto restored = m_assoc->restorePrevious();
    EXPECT_FALSE(restored.mid);
    EXPECT_FALSE(restored.rmi);
}

TEST_F(FileAssociationTest, APreviousOwnerThatCannotBeSavedEndsTheTakeOver)
{
    setDefault("other.desktop", "audio/midi");
    // A folder sitting at the path of the .mid save file keeps the previous owner from being
    // written.
    ASSERT_TRUE(QDir().mkpath(programFolder() + "Old_MID_Key/in the way"));
    try {
        m_assoc->makeDefault();
        FAIL() << "no error";
    } catch (const EShellError &e) {
        // makeDefault throws EShellError with this message, and the MIME default stays with the
        // other entry.
        EXPECT_STREQ(e.what(), "Unable to save key data for .mid");
    }
    EXPECT_EQ(query("audio/midi"), "other.desktop");
}

TEST_F(FileAssociationTest, TheStartAtLogInEntryAppearsAndGoes)
{
    const QString entry = configHome() + "/autostart/tunevarium.desktop";
    // Turning it on writes an autostart desktop entry and a Run value under CurrentUser; turning
    // it off removes both.
    ASSERT_TRUE(m_assoc->setLaunchAtLogin(LaunchAtLogin::On));
    ASSERT_TRUE(QFileInfo::exists(entry));
    int rc = -1;
    const QString complaints = run("desktop-file-validate", {entry}, &rc);
    EXPECT_EQ(rc, 0) << complaints.toStdString();
    m_registry->setRootKey(RegRoot::CurrentUser);
    ASSERT_TRUE(m_registry->openKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                    KeyAccess::ReadOnly));
    // The Run value holds the executable path without quotes.
    EXPECT_EQ(m_registry->readString("Tunevarium"), m_paths.executable);

    ASSERT_TRUE(m_assoc->setLaunchAtLogin(LaunchAtLogin::Off));
    EXPECT_FALSE(QFileInfo::exists(entry));
    ASSERT_TRUE(m_registry->openKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                    KeyAccess::ReadOnly));
    EXPECT_FALSE(m_registry->valueExists("Tunevarium"));
    EXPECT_TRUE(m_assoc->setLaunchAtLogin(LaunchAtLogin::Off)) << "already off";
}

} // namespace
