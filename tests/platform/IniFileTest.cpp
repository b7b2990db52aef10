/*
 * Checks IniFile against real files in a temporary folder. It covers defaults when a file or key
 * is absent, rewriting in place that keeps comments, unknown lines and other sections, and section
 * and key lookup that ignores case. It also checks that values which do not parse give the
 * default. Expected bytes are compared whole, so the CRLF line endings and where new keys land are
 * part of what is tested.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed open gives an empty array and the comparison after it fails.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFile, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tunevarium.ini"));
    EXPECT_EQ(ini.readString("Setup", "Server", "x"), "x");
    EXPECT_EQ(ini.readInteger("Format", "Top", 100), 100);
    EXPECT_TRUE(ini.readBool("Setup", "ShowTools", true));
    EXPECT_FALSE(ini.hasKey("Setup", "ShowTools"));

    ASSERT_TRUE(ini.writeBool("Initialization", "Initialization", true));
    // The file did not exist before this write, so its whole content is the one new section with
    // its key.
    EXPECT_EQ(readAll(ini.path()), "[Initialization]\r\nInitialization=1\r\n");
}

TEST(IniFile, WriteChangesOneKeyInPlaceAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "; a comment\n[Setup]\nShowTools=1\nUnknown line\nServer = mail.example\n\n"
                   "[Format]\nTop=7\n");
    IniFile ini(path);
    // Section and key are given in other cases than in the file; the key line is replaced in place
    // and takes the spelling used by the writer.
    ASSERT_TRUE(ini.writeBool("setup", "SHOWTOOLS", false));
    ASSERT_TRUE(ini.writeInteger("Setup", "RAS", 2));
    ASSERT_TRUE(ini.writeInteger("Other", "X", -5));
    // The input used bare LF and comes back with CRLF on every line; RAS lands after the last line
    // of [Setup], before its blank line, and the new section [Other] is appended after a blank
    // line.
    EXPECT_EQ(readAll(path), "; a comment\r\n[Setup]\r\nSHOWTOOLS=0\r\nUnknown line\r\n"
                             "Server = mail.example\r\nRAS=2\r\n\r\n[Format]\r\nTop=7\r\n\r\n"
                             "[Other]\r\nX=-5\r\n");
    EXPECT_EQ(ini.readString("Setup", "Server", ""), "mail.example");
    EXPECT_EQ(ini.readInteger("FORMAT", "top", 0), 7);
    EXPECT_EQ(ini.readInteger("Other", "X", 0), -5);
}

TEST(IniFile, MalformedValuesGiveTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    static const char bytes[] = "[Format]\r\nTop=abc\r\nLeft=\r\n\0\xff\xfe garbage\r\n[Setup]\r\n"
                                "ShowTools=2\r\nName=\"quoted\"\r\n";
    // sizeof minus one drops only the literal's terminator, so the embedded zero byte stays inside
    // the written data.
    writeAll(path, QByteArray(bytes, sizeof bytes - 1));
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Format", "Top", 100), 100);
    EXPECT_EQ(ini.readInteger("Format", "Left", 100), 100);
    // A value of 2 reads as true, not as the default false.
    EXPECT_TRUE(ini.readBool("Setup", "ShowTools", false));
    EXPECT_EQ(ini.readString("Setup", "Name", ""), "quoted");
}
