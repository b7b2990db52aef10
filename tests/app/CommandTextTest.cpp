#include "app/HandOver.h"
#include "app/VerbCommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Action = VerbCommand::Action;

TEST(VerbCommand, ParsesVerbsPlainPathsAndPlugInCommands)
{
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

TEST(HandOverText, JoinsWithCrLfAndSplitsBackInOrder)
{
    const QStringList args{"P/a.mid", "/b c.mid", "Z/d.mid"};
    EXPECT_EQ(joinArguments(args), "P/a.mid\r\n/b c.mid\r\nZ/d.mid");
    EXPECT_EQ(splitArguments(joinArguments(args)), args);
    EXPECT_EQ(joinArguments({"one"}), "one");
    EXPECT_EQ(splitArguments("one"), QStringList{"one"});
    // A lone LF is part of an argument, not a separator.
    EXPECT_EQ(splitArguments("a\nb\r\nc"), (QStringList{"a\nb", "c"}));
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
    const QStringList out{cwd + "/sub/a.mid",           "P" + cwd + "/b.mid", cwd + "/b.mid",
                          cwd + "/Pfile.mid",           "Pmissing.mid",       "/abs/x.mid",
                          "NVsub/a.mid[http://x/y.mid", "Z" + cwd + "/b.mid"};
    EXPECT_EQ(absoluteArguments(in, cwd), out);
}
