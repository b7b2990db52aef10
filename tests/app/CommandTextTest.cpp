/*
 * Checks the command-text layer. VerbCommand splits a verb letter, a path and an optional
 * bracketed source out of a command string. handOverMessages packs arguments into bus messages and
 * readHandOver unpacks them. nativepath round-trips the bytes of file names. absoluteArguments
 * anchors relative paths to a folder. Most checks are tabled, and the case's text is attached to
 * any failure.
 */
#include "acquisition/ImportPipeline.h"
#include "app/HandOver.h"
#include "app/VerbCommand.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using Action = VerbCommand::Action;

TEST(VerbCommand, ParsesVerbsPlainPathsAndPlugInCommands)
{
    // One row per command text, with every field that parse should yield.
    struct Case
    {
        const char *text;
        bool wellFormed;
        bool plugIn;
        Action action;
        const char *path;
        const char *title;
        const char *source;
        const char *category;
    };
    // The rows encode these rules: P and O play, M mails, Z and Q only add, and no letter means
    // play. NV marks a plug-in command whose path runs up to the first '[' and whose trimmed
    // source follows it; the title is the source's last path segment. An empty path or a missing
    // bracket is not well formed. Empty text is well formed and only adds.
    const Case cases[] = {
        {"P/music/a b.mid", true, false, Action::Play, "/music/a b.mid", "a b.mid",
         "/music/a b.mid", "Windows default"},
        {"O/music/x.rmi", true, false, Action::Play, "/music/x.rmi", "x.rmi", "/music/x.rmi",
         "Windows default"},
        {"M/music/x.mid", true, false, Action::Mail, "/music/x.mid", "x.mid", "/music/x.mid",
         "Email default"},
        {"Z/music/x.mid", true, false, Action::AddOnly, "/music/x.mid", "x.mid", "/music/x.mid",
         "Windows default"},
        {"Q/music/x.mid", true, false, Action::AddOnly, "/music/x.mid", "x.mid", "/music/x.mid",
         "Windows default"},
        {"/music/plain.mid", true, false, Action::Play, "/music/plain.mid", "plain.mid",
         "/music/plain.mid", "Windows default"},
        {"NV/tmp/np1.mid[ http://example.org/tunes/song.mid ", true, true, Action::Play,
         "/tmp/np1.mid", "song.mid", "http://example.org/tunes/song.mid", "Netscape default"},
        {"NV/tmp/np1.mid[noslash", true, true, Action::Play, "/tmp/np1.mid", "noslash", "noslash",
         "Netscape default"},
        {"NV/tmp/a[b[c", true, true, Action::Play, "/tmp/a", "b[c", "b[c", "Netscape default"},
        {"NV[http://x/y.mid", false, true, Action::Play, "", "", "", "Netscape default"},
        {"NV/tmp/no-bracket.mid", false, true, Action::Play, "", "", "", "Netscape default"},
        {"NVa[", false, true, Action::Play, "", "", "", "Netscape default"},
        {"", true, false, Action::AddOnly, "", "", "", "Windows default"},
    };
    for (const Case &c : cases) {
        const VerbCommand v = VerbCommand::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(v.wellFormed, c.wellFormed) << c.text;
        EXPECT_EQ(v.plugIn, c.plugIn) << c.text;
        EXPECT_EQ(v.action, c.action) << c.text;
        EXPECT_EQ(v.filePath, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(v.titleName, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(v.sourceText, QString::fromUtf8(c.source)) << c.text;
        EXPECT_EQ(v.categoryName, QString::fromUtf8(c.category)) << c.text;
    }
}

// Every argument arrives whole and in order, whatever bytes it holds and however many there are.
TEST(HandOverText, ArgumentsArriveWholeInOrderInRunsThatFitTheBus)
{
    const QString latin1Name = nativepath::fromNative("/music/\xe9t\xe9.mid");
    const QList<QStringList> cases = {
        {"P/a.mid", "/b c.mid", "Z/d.mid"},
        // A line break inside a path must not forge a second command.
        {"P/music/x\r\nZ/music/other.mid"},
        {"Z" + latin1Name, "", "a\nb"},
    };
    // Each small set fits in one message whose wParam is the argument count and whose numbering
    // starts at 1.
    for (const QStringList &args : cases) {
        const QList<BusMessage> messages = handOverMessages(args);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].wParam, args.size());
        const auto handed = readHandOver(messages[0]);
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->firstPosition, 1);
        EXPECT_EQ(handed->arguments, args);
    }
    // The name converts back to exactly the bytes it came from.
    EXPECT_EQ(nativepath::toNative(latin1Name), QByteArray("/music/\xe9t\xe9.mid"));

    // 10,000 paths of 120 bytes are more than one message may carry.
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many << QString("P/music/%1.mid").arg(i, 110, 10, QChar('0'));
    const QList<BusMessage> messages = handOverMessages(many);
    ASSERT_GT(messages.size(), 1);
    QStringList arrived;
    for (const BusMessage &m : messages) {
        EXPECT_LE(m.atomData.size(), MessageBus::kMaxAtomBytes);
        const auto handed = readHandOver(m);
        ASSERT_TRUE(handed);
        // firstPosition is the 1-based index of a message's first argument within the whole list,
        // so the runs can be joined in order.
        EXPECT_EQ(handed->firstPosition, arrived.size() + 1);
        arrived += handed->arguments;
    }
    EXPECT_EQ(arrived, many);

    // No arguments: one message without an atom; a damaged atom yields nothing.
    const QList<BusMessage> none = handOverMessages({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0].hasAtom);
    // A message without an atom still reads as an empty list, not as a failure.
    EXPECT_EQ(readHandOver(none[0])->arguments, QStringList());
    BusMessage torn = handOverMessages({"P/a.mid", "P/b.mid"}).first();
    // An atom three bytes short is rejected whole.
    torn.atomData.chop(3);
    EXPECT_FALSE(readHandOver(torn));
    BusMessage miscounted = handOverMessages({"P/a.mid"}).first();
    // A wParam that disagrees with the atom's contents is rejected.
    miscounted.wParam = 2;
    EXPECT_FALSE(readHandOver(miscounted));
}

TEST(NativePath, EveryByteSurvivesAndValidUtf8ReadsAsText)
{
    const QByteArray cases[] = {
        "/plain/ascii.mid", "/caf\xc3\xa9/\xe2\x82\xac.mid", "/\xe9t\xe9.mid",
        // Overlong, surrogate and truncated sequences, stray continuation bytes, U+10000.
        "\xc0\xaf\xed\xa0\x80\xe2\x82\x80\xbf\xf0\x90\x80\x80", "\xff\xfe end \xe2\x82"};
    // Every byte sequence, whether valid UTF-8 or not, must come back byte for byte.
    for (const QByteArray &bytes : cases)
        EXPECT_EQ(nativepath::toNative(nativepath::fromNative(bytes)), bytes)
            << bytes.toHex().constData();
    // Valid UTF-8 reads as the same text QString::fromUtf8 gives.
    EXPECT_EQ(nativepath::fromNative("/caf\xc3\xa9.mid"), QString::fromUtf8("/caf\xc3\xa9.mid"));
    EXPECT_EQ(storedText(nativepath::fromNative("/\xe9t\xe9\x80.mid")),
              QString::fromUtf8("/\xc3\xa9t\xc3\xa9\xe2\x82\xac.mid"));

    QTemporaryDir dir;
    const QString file = nativepath::fromNative(QFile::encodeName(dir.path()) + "/\xe9t\xe9.mid");
    // The file is created through POSIX open with the native bytes, so isFile and fileSize are
    // checked against a name Qt did not write.
    const int fd = ::open(nativepath::toNative(file).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "MThd", 4), 4);
    ::close(fd);
    EXPECT_TRUE(nativepath::isFile(file));
    EXPECT_EQ(nativepath::fileSize(file), 4);
    // A folder does not count as a file.
    EXPECT_FALSE(nativepath::isFile(dir.path()));
}

TEST(HandOverText, RelativePathsNamingFilesBecomeAbsolute)
{
    QTemporaryDir dir;
    const QString cwd = dir.path();
    QDir(cwd).mkpath("sub");
    for (const char *name : {"sub/a.mid", "b.mid", "Pfile.mid"}) {
        QFile f(cwd + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList in{"sub/a.mid",
                         "Psub/../b.mid",
                         "b.mid",
                         "Pfile.mid",
                         "Pmissing.mid",
                         "/abs/x.mid",
                         "NVsub/a.mid[http://x/y.mid",
                         "Zb.mid"};
    // Bare and verb paths that name existing files become normalised paths under cwd, so
    // Psub/../b.mid gives P<cwd>/b.mid. Pfile.mid exists whole, so it is read as a plain path, not
    // as P plus file.mid. Pmissing.mid names no file and is left as it was, and the absolute and
    // plug-in texts pass through unchanged.
    const QStringList out{cwd + "/sub/a.mid",           "P" + cwd + "/b.mid", cwd + "/b.mid",
                          cwd + "/Pfile.mid",           "Pmissing.mid",       "/abs/x.mid",
                          "NVsub/a.mid[http://x/y.mid", "Z" + cwd + "/b.mid"};
    EXPECT_EQ(absoluteArguments(in, cwd), out);
}
