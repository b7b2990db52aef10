/*
 * Checks that safeFileName turns any title into one plain file name. Separators, reserved
 * characters and control characters become underscores, and leading dots and trailing blanks or
 * dots are trimmed. A name with nothing left becomes "Untitled", and a long name is cut to at most
 * kMaxSafeNameBytes of UTF-8 without splitting a character. Each result is also written into a
 * temporary folder to prove it creates exactly one file there.
 */
#include "zip/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SafeFileName, HostileTitlesBecomeOneOrdinaryName)
{
    const QString e = QString::fromUtf8("\xc3\xa9");             // 2 bytes
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80"); // 4 bytes, a surrogate pair
    struct Case
    {
        const char *what;
        QString title;
        QString expected;
    };
    // The cut rows all fit a 200-byte result: 200 one-byte x's, or 100 two-byte characters. The
    // pair row keeps 1 + 49 × 4 = 197 bytes, because a 50th pair would reach 201. 199 x's plus "
    // y" cut to 200 ends in a blank, which is then dropped.
    const Case cases[] = {
        {"plain", "Moonlight Sonata", "Moonlight Sonata"},
        {"parent path", "../x", "_x"},
        {"folder", "a/b", "a_b"},
        {"empty", "", "Untitled"},
        {"dot dot", "..", "Untitled"},
        {"blanks and dots only", " . . ", "Untitled"},
        {"control character", QStringLiteral("a\x01z\tb"), "a_z_b"},
        {"every reserved character", R"(1/2\3:4*5?6"7<8>9|0)", "1_2_3_4_5_6_7_8_9_0"},
        {"drive path", R"(C:\Music\tune)", "C__Music_tune"},
        {"hidden file", ".bashrc", "bashrc"},
        {"ends trimmed", "  Tune ... ", "Tune"},
        {"inner dots kept", "Op. 27 No. 2", "Op. 27 No. 2"},
        {"300 characters", QString(300, u'x'), QString(200, u'x')},
        {"two-byte characters cut whole", QString(150, e[0]), QString(100, e[0])},
        {"pairs never split", "a" + smile.repeated(60), "a" + smile.repeated(49)},
        {"cut leaves no trailing blank", QString(199, u'x') + " y", QString(199, u'x')},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = safeFileName(c.title);
        EXPECT_EQ(name.toStdString(), c.expected.toStdString());
        EXPECT_LE(name.toUtf8().size(), kMaxSafeNameBytes);
        // Written into a folder, the name makes a file in that folder and nowhere else.
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        file.close();
        // Hidden files are listed too, so a name that kept its leading dot would still show. A
        // name that landed in a subfolder would leave this list without it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // Removing the file leaves the folder empty, so the next case's listing holds only its own
        // name.
        file.remove();
    }
}
