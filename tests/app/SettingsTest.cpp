/*
 * Tests Settings, MailSettings and SplashPlacement reading and writing an IniFile in a temporary
 * folder, and the helpers that inspect a settings file and rename a damaged one. Files are built
 * and compared as raw bytes with CRLF line ends, so the exact text layout is checked: key order,
 * blank lines between sections, and lines the program does not know. The tests also cover defaults
 * for a missing file, clamping of small window edges, leaving the saved rectangle alone for a
 * maximised window, the one-time initialization marker, and the exception thrown when the file
 * cannot be written.
 */
#include "app/Settings.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the enclosing function on failure, which gtest allows only in functions
// returning void, hence this helper's return type.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The exact bytes that writing a default Settings produces: three sections in a fixed key order,
// CRLF ends, and one empty line between sections but none after the last.
const QByteArray kDefaultSettings = "[Setup]\r\n"
                                    "ShowTools=1\r\n"
                                    "FullScanDone=0\r\n"
                                    "ShowAllHints=1\r\n"
                                    "ShowAlbTabs=1\r\n"
                                    "ShowCatTabs=1\r\n"
                                    "ConfirmBeforeExit=1\r\n"
                                    "RemindToScan=1\r\n"
                                    "AutoLooping=1\r\n"
                                    "GMGSReset=0\r\n"
                                    "GSGMReset=0\r\n"
                                    "GMReset=0\r\n"
                                    "GSReset=0\r\n"
                                    "StartNotification=0\r\n"
                                    "LaunchOnWinStart=1\r\n"
                                    "DisableTempConPI=0\r\n"
                                    "\r\n"
                                    "[Format]\r\n"
                                    "AlbPanelWidth=200\r\n"
                                    "Top=100\r\n"
                                    "Left=100\r\n"
                                    "Height=400\r\n"
                                    "Width=585\r\n"
                                    "TabActiveColor=12632256\r\n"
                                    "TabActiveFontColor=32768\r\n"
                                    "\r\n"
                                    "[Mixer]\r\n"
                                    "MidiLeft=65535\r\n"
                                    "MidiRight=65535\r\n"
                                    "MidiMute=0\r\n"
                                    "MasterLeft=65535\r\n"
                                    "MasterRight=65535\r\n"
                                    "MasterMute=0\r\n"
                                    "Treble=32768\r\n"
                                    "Bass=32768\r\n";

} // namespace

// No file exists in the fresh folder, so every value comes from the readers' defaults. The same
// email key reads as "NoEMail" through Settings but as empty through MailSettings.
TEST(Settings, MissingFileReadsEveryDefault)
{
    QTemporaryDir dir;
    const Settings s = Settings::read(IniFile(dir.filePath("Tunevarium.ini")));
    EXPECT_EQ(s.emailAddress, "NoEMail");
    EXPECT_FALSE(s.fullScanDone);
    EXPECT_TRUE(s.showAllHints && s.showAlbTabs && s.showCatTabs && s.showTools);
    EXPECT_TRUE(s.confirmBeforeExit && s.remindToScan && s.autoLooping && s.launchOnWinStart);
    EXPECT_FALSE(s.gmgsReset || s.gsgmReset || s.gmReset || s.gsReset || s.disableTempConPI);
    EXPECT_FALSE(s.startNotification);
    EXPECT_TRUE(s.noReset());
    // These match the values in kDefaultSettings, so reading a missing file and reading a freshly
    // written default file give the same settings.
    EXPECT_EQ(s.albPanelWidth, 200);
    EXPECT_EQ(s.top, 100);
    EXPECT_EQ(s.left, 100);
    EXPECT_EQ(s.height, 400);
    EXPECT_EQ(s.width, 585);
    EXPECT_EQ(s.tabActiveColor, 12632256);
    EXPECT_EQ(s.tabActiveFontColor, 32768);

    const MailSettings m = MailSettings::read(IniFile(dir.filePath("Tunevarium.ini")));
    EXPECT_EQ(m.emailAddress, "");
    EXPECT_EQ(m.server, "");
    EXPECT_EQ(m.ras, 0);
    EXPECT_FALSE(m.notification);

    const SplashPlacement p = SplashPlacement::read(IniFile(dir.filePath("Tunevarium.ini")));
    EXPECT_EQ(p.width, 500);
    EXPECT_EQ(p.height, 400);
}

TEST(Settings, DefaultsAreWrittenInTheFixedOrder)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tunevarium.ini"));
    // markInitialized runs first, so its section heads the file, ahead of the three default
    // sections.
    Settings::markInitialized(ini);
    Settings().write(ini, Settings::Geometry::Write);
    EXPECT_EQ(readAll(ini.path()),
              "[Initialization]\r\nInitialization=1\r\n\r\n" + kDefaultSettings);
}

// A Top or Left below 5 reads as 10, while 5 and above is kept. For example "4" gives 10, "5"
// gives 5, and "-3000" gives 10.
TEST(Settings, EdgesBelowFiveReadAsTen)
{
    struct Case
    {
        const char *value;
        int expected;
    };
    // Each case gets its own temporary folder and file, so no case sees an earlier one's value.
    const Case cases[] = {{"0", 10}, {"-3000", 10}, {"4", 10}, {"5", 5}, {"250", 250}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tunevarium.ini");
        writeAll(path, QByteArray("[Format]\r\nTop=") + c.value + "\r\nLeft=" + c.value + "\r\n");
        const Settings s = Settings::read(IniFile(path));
        EXPECT_EQ(s.top, c.expected) << c.value;
        EXPECT_EQ(s.left, c.expected) << c.value;
    }
}

TEST(Settings, MaximisedWindowKeepsTheSavedRectangle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tunevarium.ini");
    writeAll(path, "[Format]\r\nAlbPanelWidth=321\r\nTop=11\r\nLeft=22\r\nHeight=333\r\n"
                   "Width=444\r\n");
    IniFile ini(path);
    // The read values are changed here so that the check below can show which ones the Keep write
    // left alone.
    Settings s = Settings::read(ini);
    s.albPanelWidth = 1;
    s.top = 2;
    s.left = 3;
    s.height = 4;
    s.width = 5;
    s.tabActiveColor = 255;
    // Geometry::Keep leaves the panel width and window rectangle in the file as they were. The
    // colour is written anyway, so 255 comes back while the rectangle stays at 11, 22, 333 by 444.
    s.write(ini, Settings::Geometry::Keep);
    const Settings back = Settings::read(ini);
    EXPECT_EQ(back.albPanelWidth, 321);
    EXPECT_EQ(back.top, 11);
    EXPECT_EQ(back.left, 22);
    EXPECT_EQ(back.height, 333);
    EXPECT_EQ(back.width, 444);
    EXPECT_EQ(back.tabActiveColor, 255); // colours are always written
}

// Writes into a file with a comment line, keys this class does not use and a foreign section. The
// write must keep all of them, and the mail keys Server and RAS must stay readable through
// MailSettings.
TEST(Settings, RoundTripKeepsUnknownLinesAndTheMailKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tunevarium.ini");
    writeAll(path, "; written by hand\r\n[Setup]\r\nServer=smtp.example.org\r\nRAS=2\r\n"
                   "Favourite=yes\r\nGSReset=1\r\n\r\n[Elsewhere]\r\nKeep=me\r\n");
    IniFile ini(path);
    Settings s = Settings::read(ini);
    EXPECT_TRUE(s.gsReset);
    EXPECT_FALSE(s.noReset());
    s.confirmBeforeExit = false;
    s.write(ini, Settings::Geometry::Write);

    const QByteArray text = readAll(path);
    // Existing [Setup] lines keep their place and order, including GSReset, which is rewritten
    // where it stands. Keys the file lacked, starting with ShowTools, are added after the
    // section's existing lines.
    EXPECT_TRUE(text.startsWith("; written by hand\r\n[Setup]\r\nServer=smtp.example.org\r\n"
                                "RAS=2\r\nFavourite=yes\r\nGSReset=1\r\nShowTools=1\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("\r\n[Elsewhere]\r\nKeep=me\r\n"));
    const Settings back = Settings::read(ini);
    EXPECT_FALSE(back.confirmBeforeExit);
    EXPECT_TRUE(back.gsReset);
    EXPECT_EQ(MailSettings::read(ini).server, "smtp.example.org");
    EXPECT_EQ(MailSettings::read(ini).ras, 2);
}

// Writes every MailSettings field and reads each one back. The final check shows that Settings
// reads the same email key that MailSettings writes.
TEST(Settings, MailSettingsRoundTrip)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tunevarium.ini"));
    MailSettings m;
    m.emailAddress = "me@example.org";
    m.server = "mail.example.org";
    m.name = "Me Myself";
    m.ras = 1;
    m.logFile = "/tmp/smtp.log";
    m.charSet = 3;
    m.encoding = 1;
    m.notification = true;
    m.write(ini);
    const MailSettings back = MailSettings::read(ini);
    EXPECT_EQ(back.emailAddress, m.emailAddress);
    EXPECT_EQ(back.server, m.server);
    EXPECT_EQ(back.name, m.name);
    EXPECT_EQ(back.ras, 1);
    EXPECT_EQ(back.logFile, m.logFile);
    EXPECT_EQ(back.charSet, 3);
    EXPECT_EQ(back.encoding, 1);
    EXPECT_TRUE(back.notification);
    EXPECT_EQ(Settings::read(ini).emailAddress, "me@example.org");
}

// An existing Initialization key is left untouched even when it is 0, so the file's bytes stay
// exactly as written.
TEST(Settings, InitializationIsWrittenOnlyWhenMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tunevarium.ini");
    writeAll(path, "[Initialization]\r\nInitialization=0\r\n");
    IniFile ini(path);
    Settings::markInitialized(ini);
    EXPECT_EQ(readAll(path), "[Initialization]\r\nInitialization=0\r\n");
}

// Walks inspectSettingsFile through its four outcomes and setSettingsFileAside through a name
// clash. Missing means no file. Readable means INI text. Damaged means binary bytes. Unreadable
// means a directory stands at the path.
TEST(Settings, FileStateAndSettingAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tunevarium.ini");
    EXPECT_EQ(inspectSettingsFile(path), SettingsFileState::Missing);
    writeAll(path, "[Setup]\r\nShowTools=0\r\n");
    EXPECT_EQ(inspectSettingsFile(path), SettingsFileState::Readable);
    // Sixteen bytes that are not INI text; the explicit length keeps the embedded zero bytes.
    writeAll(path, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_EQ(inspectSettingsFile(path), SettingsFileState::Damaged);

    // The first rename takes the plain ".damaged" suffix. With that name taken, the second damaged
    // file gets ".damaged.2", and the first one's content stays where it is.
    EXPECT_EQ(setSettingsFileAside(path), path + ".damaged");
    writeAll(path, QByteArray(4, '\0'));
    EXPECT_EQ(setSettingsFileAside(path), path + ".damaged.2");
    EXPECT_EQ(readAll(path + ".damaged").left(4), "\x89PNG");
    EXPECT_FALSE(QFile::exists(path));

    // A directory with the settings file's name cannot be opened as a file, which yields
    // Unreadable rather than Missing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Tunevarium.ini"));
    EXPECT_EQ(inspectSettingsFile(path), SettingsFileState::Unreadable);
}

TEST(Settings, UnwritableFileThrows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/Tunevarium.ini"); // the folder does not exist
    IniFile ini(path);
    // The missing parent folder makes writing fail, and write reports this with SettingsWriteError
    // rather than a return value.
    EXPECT_THROW(Settings().write(ini, Settings::Geometry::Write), SettingsWriteError);
}
