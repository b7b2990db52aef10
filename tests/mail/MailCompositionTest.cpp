/*
 * Tests turning library titles into mail. loadMailAttachments extracts titles into a mail folder
 * under distinct, file-safe names. attachMailFiles either packs them into one archive and adds a
 * listing to the body, or attaches each file. The tvlib command-line tool sends mail as a separate
 * process. Messages go to SmtpTestServer, and its parsed output lines are tab-separated records
 * read by part().
 */
#include "SmtpTestServer.h"
#include "acquisition/TitlesOutSupport.h"
#include "mail/MailComposer.h"
#include "mail/MailErrors.h"
#include "mail/SmtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes, so the comparison fails instead of the test
// crashing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "name<TAB>base64" per member of the ZIP bytes, read by Python's zipfile.
QStringList zipMembers(const QByteArray &zip, const QString &folder)
{
    // The bytes are written out as received.zip so that Python can open them by path. The script
    // asserts the archive passes zipfile's integrity check.
    const QString path = folder + "received.zip";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(zip);
    f.close();
    return QString::fromUtf8(
               runPython(
                   {"-c",
                    "import base64,sys,zipfile\n"
                    "z=zipfile.ZipFile(sys.argv[1])\n"
                    "assert z.testzip() is None\n"
                    "for n in z.namelist(): print(n+'\\t'+base64.b64encode(z.read(n)).decode())",
                    path}))
        .split('\n', Qt::SkipEmptyParts);
}

// Returns one column of the nth "part" record, or "<missing>" when there are fewer parts.
QString part(const QStringList &parsed, int nth, int column)
{
    int seen = 0;
    for (const QString &l : parsed) {
        // Because of the &&, seen counts only lines that start with "part\t".
        if (l.startsWith("part\t") && seen++ == nth)
            return l.split('\t').value(column);
    }
    return "<missing>";
}

struct MailLibrary : TitlesLibrary
{
    // Two titles share the name "Alpha", and one contains a slash, which exercises name clashes
    // and unsafe characters.
    MailLibrary()
    {
        keys << QString::number(add("Alpha", titleBytes(1)))
             << QString::number(add("Alpha", titleBytes(2)))
             << QString::number(add("a/b", titleBytes(3)));
        mailFolder = folder() + "TempMail/";
        QDir().mkpath(mailFolder);
        QDir().mkpath(trash());
    }
    MailLoadReport load(const QString &into)
    {
        // Both callbacks are left empty.
        return loadMailAttachments(dmm2.store(), *zip, trash(), into, keys, {}, {});
    }
    QStringList keys;
    QString mailFolder;
};

} // namespace

TEST(MailComposition, TitlesLoadUnderSafeDistinctNames)
{
    MailLibrary lib;
    QList<int> progress;
    const MailLoadReport r =
        loadMailAttachments(lib.dmm2.store(), *lib.zip, lib.trash(), lib.mailFolder, lib.keys,
                            [&](int i) { progress << i; }, {});
    // Progress reports a running count starting at 1, once per title.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    ASSERT_EQ(r.lines.size(), 3);
    EXPECT_TRUE(r.failures.isEmpty());
    // The second "Alpha" gets " (2)" and the slash becomes "_", while the reported title keeps its
    // slash.
    const QStringList names{"Alpha.mid", "Alpha (2).mid", "a_b.mid"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.lines[i].path, lib.mailFolder + names[i]);
        EXPECT_EQ(fileBytes(r.lines[i].path), titleBytes(i + 1));
    }
    EXPECT_EQ(r.lines[2].title, "a/b");

    // A folder that cannot take files: every title is named, no file is left.
    QFile blocker(lib.folder() + "notafolder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The target is a file rather than a folder, so every write fails and each failure names its
    // title.
    const MailLoadReport failed = lib.load(blocker.fileName() + "/");
    EXPECT_TRUE(failed.lines.isEmpty());
    ASSERT_EQ(failed.failures.size(), 3);
    EXPECT_TRUE(failed.failures[0].startsWith("Alpha: could not be written to "));
}

TEST(MailComposition, ArchiveWithListingReachesTheServer)
{
    SmtpTestServer server("plain");
    ASSERT_TRUE(server.running());
    MailLibrary lib;
    const MailLoadReport loaded = lib.load(lib.mailFolder);
    TmsMessage m;
    m.Sender = {"Ann", "ann@x.org"};
    m.Recipients = {{QString(), "bob@y.org"}};
    m.Body = QStringList{"Three tunes."};
    EXPECT_EQ(attachMailFiles(m, loaded.lines, MailPacking::Archive, lib.mailFolder, *lib.zip),
              QString());
    // The archive exists only in memory and inside the message; nothing is left in the mail
    // folder.
    EXPECT_FALSE(QFileInfo::exists(lib.mailFolder + "3MIDI files.zip"));
    const QString rule(76, '=');
    // The listing is appended after two blank lines, between two rules of 76 '=' characters, with
    // one line per title, and ends with an empty line.
    EXPECT_EQ(m.Body, (QStringList{"Three tunes.", "", "", rule,
                                   "The attached archive (3MIDI files.zip) contains 3 MIDI(s):",
                                   "    \"Alpha\" by " + loaded.lines[0].artist,
                                   "    \"Alpha\" by " + loaded.lines[1].artist,
                                   "    \"a/b\" by " + loaded.lines[2].artist, rule, ""}));
    TmsSMTP client;
    client.Server = server.address();
    client.MailMessage = &m;
    ASSERT_NO_THROW(client.Send());
    const QStringList parsed = server.parsed(1);
    EXPECT_EQ(part(parsed, 0, 1), "application/zip");
    EXPECT_EQ(part(parsed, 0, 2), "3MIDI files.zip");
    const QStringList members =
        zipMembers(QByteArray::fromBase64(part(parsed, 0, 3).toLatin1()), lib.folder());
    ASSERT_EQ(members.size(), 3);
    // The members carry the same distinct names that the extraction produced.
    EXPECT_EQ(members[1], "Alpha (2).mid\t" + titleBytes(2).toBase64());

    // Separate files: one attachment each, no listing.
    TmsMessage separate = m;
    separate.Body = QStringList{"x"};
    EXPECT_EQ(attachMailFiles(separate, loaded.lines, MailPacking::SeparateFiles, lib.mailFolder,
                              *lib.zip),
              QString());
    // Separate attachments leave the body as it was.
    EXPECT_EQ(separate.Body, QStringList{"x"});
    ASSERT_EQ(separate.Attachments.size(), 3);
    EXPECT_EQ(separate.Attachments[2].fileName, "a_b.mid");
    EXPECT_EQ(separate.Attachments[2].contentType, "audio/midi");
    EXPECT_EQ(separate.Attachments[2].data, titleBytes(3));
}

TEST(MailComposition, TvlibMailRunsAsAProcess)
{
    SmtpTestServer server("plain");
    ASSERT_TRUE(server.running());
    MailLibrary lib;
    lib.dmm2.store().release(); // the tool takes the library's lock
    const auto tvlib = [&](const QStringList &words, QString *out) {
        QProcess p;
        p.start(TVLIB_PATH, QStringList{"--folder", lib.folder(), "mail"} + words);
        // Waits up to 60 seconds for the tool to finish.
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    // The --to text is split at ';' and trimmed into two recipients, and --no-zip sends one
    // attachment per title.
    EXPECT_EQ(tvlib({"--server", server.address(), "--from", "ann@x.org", "--name", "Ann", "--to",
                     " bob@y.org ; carl@z.org", "--subject", "Tunes", "--no-zip", lib.keys[0],
                     lib.keys[2]},
                    &out),
              0);
    EXPECT_EQ(out, "Mail sent\n");
    // The envelope lists the sender first and then each recipient.
    EXPECT_EQ(server.envelope(1), (QStringList{"ann@x.org", "bob@y.org", "carl@z.org"}));
    const QStringList parsed = server.parsed(1);
    EXPECT_EQ(part(parsed, 0, 2), "Alpha.mid");
    // Part 1 is the second attachment, which is the third title, keys[2].
    EXPECT_EQ(QByteArray::fromBase64(part(parsed, 1, 3).toLatin1()), titleBytes(3));

    EXPECT_EQ(tvlib({"--server", "127.0.0.1:" + QString::number(freeLoopbackPort()), "--from",
                     "ann@x.org", "--to", "bob@y.org", lib.keys[0]},
                    &out),
              1);
    // A refused connection gives exit code 1 and prints the error text; leaving out --server and
    // --to gives exit code 2.
    EXPECT_EQ(out, "[10061] Connection refused\n");
    EXPECT_EQ(tvlib({"--from", "ann@x.org", lib.keys[0]}, &out), 2);
}
