#include "ListFilesFixture.h"
#include "ProgramProcess.h"
#include "store/StoreFile.h"

#include "store/Records.h"

#include "store/MyDB.h"

#include <QDir>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *kNotOpened = "library not opened: ";

// Starts the program on a library it cannot open, sees it ask instead of running on, ends it
// from outside (as a user closing the question would) and answers what it printed.
QString startOnUnopenableLibrary(Install &inst, const QString &runtimeDir = {})
{
    Watched app(inst.start({}, {}, runtimeDir));
    EXPECT_TRUE(app.waitFor(kNotOpened)) << app.output().toStdString();
    EXPECT_FALSE(app.output().contains(kReady)) << "the program ran on without its library";
    EXPECT_TRUE(app.endsWith(SIGTERM));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    return app.output();
}

} // namespace

TEST(NothingLost, ALibraryHeldByAnotherProgramIsLeftAsItWas)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QString folder = inst.programFolder();
    listfixture::write(folder);
    const auto before = listfixture::read(folder);
    StoreLock held;
    ASSERT_EQ(held.acquire(folder + "Music.lock"), StoreLock::Result::Acquired);

    const QString output = startOnUnopenableLibrary(inst);
    // The lock names its holder: this test program.
    EXPECT_TRUE(output.contains(QString("is in use by app_process_tests (process %1)")
                                    .arg(QCoreApplication::applicationPid())))
        << output.toStdString();
    EXPECT_EQ(listfixture::read(folder), before);
    EXPECT_FALSE(QFile::exists(folder + "Music.des"));
}

TEST(NothingLost, AStartFromAnotherSessionLeavesTheRunningLibraryAlone)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QString folder = inst.programFolder();
    listfixture::write(folder);
    const auto before = listfixture::read(folder);
    Watched first(inst.start({}));
    ASSERT_TRUE(first.waitFor(kReady)) << first.output().toStdString();

    QTemporaryDir otherSession;
    const QString output = startOnUnopenableLibrary(inst, otherSession.path());
    EXPECT_TRUE(output.contains("is in use by Tunevarium (process " + QString::number(first.pid())))
        << output.toStdString();
    EXPECT_EQ(listfixture::read(folder), before);
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(first.endsWith(SIGTERM));
}

TEST(NothingLost, ADescriptorFileThatCannotBeOpenedLeavesTheListsAlone)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QString folder = inst.programFolder();
    listfixture::write(folder);
    const auto before = listfixture::read(folder);
    ASSERT_TRUE(QDir().mkpath(folder + "Music.des"));
    QFile data(folder + "Music.dat");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();

    const QString output = startOnUnopenableLibrary(inst);
    EXPECT_TRUE(output.contains("Music.des")) << output.toStdString();
    EXPECT_EQ(listfixture::read(folder), before);
    EXPECT_TRUE(QFileInfo(folder + "Music.des").isDir());
    EXPECT_EQ(QFileInfo(folder + "Music.dat").size(), 0);
}

namespace {

// One note in one track, 72 s: a title the import takes.
QByteArray tune()
{
    QByteArray track;
    for (int i = 0; i < 120; ++i)
        track.append("\x00\x90\x3c\x40\x60\x80\x3c\x00", 8);
    track.append("\x00\xff\x2f\x00", 4);
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    for (int shift : {24, 16, 8, 0})
        smf.append(char(track.size() >> shift));
    return smf + track;
}

// Writes `bytes` to a path given as bytes (it need not be UTF-8).
bool writeNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Every title record of the library's descriptor file, read after the program ended.
QList<TitleRec> storedTitles(const QString &folder)
{
    QList<TitleRec> titles;
    QFile des(folder + "Music.des");
    if (!des.open(QIODevice::ReadOnly))
        return titles;
    const QByteArray bytes = des.readAll();
    for (qsizetype at = 0; at + titlelayout::kSize <= bytes.size(); at += titlelayout::kSize)
        titles << decodeTitle(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at);
    return titles;
}

} // namespace

// A command line of any length reaches the running program whole and in order, and the second
// start never runs as an instance of its own.
TEST(NothingLost, AHandOverOfTenThousandPathsArrivesCompleteAndInOrder)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    // Long enough together (about 1.3 MB) for more than one message of the bus.
    const QString dir = inst.root() + "/" + QString(100, 'd');
    ASSERT_TRUE(QDir().mkpath(dir));
    QStringList args;
    for (int i = 0; i < 10000; ++i) {
        const QString path = dir + QString("/%1.mid").arg(i, 5, 10, QChar('0'));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
        args << "Z" + path;
    }
    Watched first(inst.start({}));
    ASSERT_TRUE(first.waitFor(kReady)) << first.output().toStdString();
    Watched second(inst.start(args));
    // The first one's log is read meanwhile: a full pipe would stop it handling the commands.
    QElapsedTimer waited;
    waited.start();
    while (!second.process().waitForFinished(20) && waited.elapsed() < 60000) {
        first.process().waitForReadyRead(20);
        first.output();
    }
    ASSERT_EQ(second.process().state(), QProcess::NotRunning);
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("published")) << "the second start made a window";
    EXPECT_FALSE(second.output().contains(kNotOpened));

    ASSERT_TRUE(first.waitFor("command 10000: ", 60000));
    QStringList expected;
    for (int i = 0; i < args.size(); ++i)
        expected << QString("command %1: %2").arg(i + 1).arg(args[i]);
    EXPECT_EQ(commandLines(first.output()), expected);
    EXPECT_TRUE(first.endsWith(SIGTERM));
}

// A line break inside a path forges no command, a name that is not UTF-8 is imported, and the
// next start naming it finds the title by its origin instead of importing it again.
TEST(NothingLost, HandedOverPathsKeepEveryByte)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QString root = inst.root();
    const QString forged = root + "/other.mid";
    const QString withBreak = root + "/x\r\nZ" + forged;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(withBreak).path()));
    const QByteArray latin1 = QFile::encodeName(root) + "/\xe9t\xe9.mid";
    for (const QByteArray &path : {QFile::encodeName(forged), QFile::encodeName(withBreak), latin1})
        ASSERT_TRUE(writeNative(path, tune())) << path.constData();

    Watched first(inst.start({}));
    ASSERT_TRUE(first.waitFor(kReady)) << first.output().toStdString();
    {
        Watched second(inst.start({"Z" + withBreak}));
        ASSERT_TRUE(second.process().waitForFinished(10000));
        EXPECT_EQ(second.process().exitCode(), 0);
    }
    ASSERT_TRUE(first.waitFor("window restored, 1 command(s)"));
    // Arguments that are not UTF-8 can only be given as bytes: through the shell.
    for (int start = 0; start < 2; ++start) {
        QProcess byShell;
        byShell.setProcessEnvironment(inst.environment());
        byShell.start("/bin/sh", {"-c", "exec \"$0\" \"Z$1/$(printf '\\351t\\351.mid')\"",
                                  inst.programFolder() + "Tunevarium", root});
        ASSERT_TRUE(byShell.waitForFinished(10000));
        EXPECT_EQ(byShell.exitCode(), 0) << byShell.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(first.waitFor("window restored, 1 command(s)"));
    QElapsedTimer t;
    t.start();
    while (first.output().count("window restored, 1 command(s)") < 3 && t.elapsed() < 10000)
        first.process().waitForReadyRead(100);
    EXPECT_EQ(first.output().count("window restored, 1 command(s)"), 3);
    ASSERT_TRUE(first.endsWith(SIGTERM));

    ::unlink(latin1.constData()); // a name QTemporaryDir cannot remove
    const QList<TitleRec> titles = storedTitles(inst.programFolder());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0].origin, withBreak);
    EXPECT_EQ(titles[1].origin, root + QString::fromUtf8("/\xc3\xa9t\xc3\xa9.mid"));
    EXPECT_EQ(titles[1].title, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

// tvlib takes such a name too, and finds it again by its origin.
TEST(NothingLost, TvlibImportsANameThatIsNotUtf8)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QByteArray latin1 = QFile::encodeName(inst.root()) + "/\xe9t\xe9.mid";
    ASSERT_TRUE(writeNative(latin1, tune()));
    const QString tvlib = inst.builtTool("tools/tvlib/tvlib");
    const auto run = [&](const char *options) {
        QProcess p;
        p.start("/bin/sh", {"-c",
                            QString("exec \"$0\" --folder \"$1\" import %1 \"$2/$(printf "
                                    "'\\351t\\351.mid')\"")
                                .arg(options),
                            tvlib, inst.programFolder(), inst.root()});
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(run(""), "OK\t" + latin1 + "\n");
    EXPECT_EQ(run("--no-duplicates"), "Duplicate\t" + latin1 + "\n");
    ::unlink(latin1.constData()); // a name QTemporaryDir cannot remove
    const QList<TitleRec> titles = storedTitles(inst.programFolder());
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0].origin, inst.root() + QString::fromUtf8("/\xc3\xa9t\xc3\xa9.mid"));
}

namespace {

// Every file of the program folder's library, by name.
QMap<QString, QByteArray> libraryFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files)) {
        if (!fi.fileName().contains(".des") && !fi.fileName().contains(".dat"))
            continue;
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly))
            files.insert(fi.fileName(), f.readAll());
    }
    return files;
}

// The first four bytes of every whole record: the keys of a list, the live flags of titles.
QList<QByteArray> recordHeads(const QByteArray &bytes, int recordSize, int offset = 0)
{
    QList<QByteArray> heads;
    for (qsizetype at = 0; at + recordSize <= bytes.size(); at += recordSize)
        heads << bytes.mid(at + offset, 4);
    std::sort(heads.begin(), heads.end());
    return heads;
}

// What `before` held of `name` is still there, or was kept beside it: a file that grew or was
// rewritten with the same records, a torn tail kept as <name>.torn-..., or a whole copy.
QString lostFrom(const QString &name, const QByteArray &before,
                 const QMap<QString, QByteArray> &now)
{
    const QByteArray after = now.value(name);
    if (after.startsWith(before))
        return {};
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.key().startsWith(name + ".") && it.value() == before)
            return {};
    }
    // Record sizes, and where a record keeps its key (the title key of album members).
    static const QMap<QString, QPair<int, int>> layouts = {{"Categories.des", {68, 0}},
                                                           {"Artists.des", {104, 0}},
                                                           {"Albums_A.des", {72, 0}},
                                                           {"Albums_AT.des", {324, 24}},
                                                           {"Music.des", {324, 24}}};
    if (!layouts.contains(name))
        return QString("%1 changed without a copy").arg(name);
    const auto [size, offset] = layouts.value(name);
    QByteArray whole = before;
    if (const qsizetype tail = before.size() % size; tail > 0) {
        bool kept = false;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            kept =
                kept || (it.key().startsWith(name + ".torn-") && it.value() == before.right(tail));
        if (!kept)
            return QString("the torn tail of %1 was not kept").arg(name);
        whole.chop(tail);
    }
    if (after.startsWith(whole))
        return {};
    // Lists are rewritten at shutdown (sorted, counts recomputed): their records are their keys.
    const QList<QByteArray> was = recordHeads(whole, size, offset);
    const QList<QByteArray> is = recordHeads(after, size, offset);
    if (std::includes(is.begin(), is.end(), was.begin(), was.end()))
        return {};
    return QString("%1 lost records: %2 before, %3 after").arg(name).arg(was.size()).arg(is.size());
}

} // namespace

// Damaged library files, each opened by tvlib (check, import) and by the program, which is then
// closed: nothing shrinks or disappears without being kept aside.
TEST(NothingLost, DamagedLibraryFilesLoseNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &folder)> damage;
    };
    const auto rewrite = [](const QString &path, const std::function<QByteArray(QByteArray)> &f) {
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        file.close();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(f(bytes));
    };
    const auto random = [](int size, quint32 seed) {
        QRandomGenerator gen(seed);
        QByteArray bytes(size, '\0');
        for (char &c : bytes)
            c = char(gen.bounded(256));
        return bytes;
    };
    const Case cases[] = {
        {"torn categories",
         [&](const QString &f) {
             rewrite(f + "Categories.des", [](QByteArray b) { return b.chopped(10); });
         }},
        {"torn performers",
         [&](const QString &f) {
             rewrite(f + "Artists.des", [](QByteArray b) { return b + "xyz"; });
         }},
        {"torn albums",
         [&](const QString &f) {
             rewrite(f + "Albums_A.des", [](QByteArray b) { return b.chopped(5); });
         }},
        {"torn members",
         [&](const QString &f) {
             rewrite(f + "Albums_AT.des", [](QByteArray b) { return b.chopped(7); });
         }},
        {"random albums",
         [&](const QString &f) {
             rewrite(f + "Albums_A.des", [&](QByteArray) { return random(3 * 72, 7); });
         }},
        {"random members",
         [&](const QString &f) {
             rewrite(f + "Albums_AT.des", [&](QByteArray) { return random(2 * 324 + 9, 11); });
         }},
        {"duplicate category key",
         [&](const QString &f) {
             rewrite(f + "Categories.des", [](QByteArray b) { return b + b.left(68); });
         }},
        {"zero performer key",
         [&](const QString &f) {
             rewrite(f + "Artists.des", [](QByteArray b) { return b + QByteArray(104, '\0'); });
         }},
        {"Music.dat cut in half",
         [&](const QString &f) {
             rewrite(f + "Music.dat", [](QByteArray b) { return b.left(b.size() / 2); });
         }},
        {"Music.des missing", [](const QString &f) { QFile::remove(f + "Music.des"); }},
        {"Music.des a folder",
         [](const QString &f) {
             QFile::remove(f + "Music.des");
             QDir().mkpath(f + "Music.des");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Install inst;
        ASSERT_TRUE(inst.ok());
        const QString folder = inst.programFolder();
        listfixture::write(folder);
        {
            // Two titles that use both categories and both performers.
            TMyDB store;
            ASSERT_EQ(store.open(folder + "Music"), TMyDB::OpenResult::Opened);
            for (int key : {1, 2}) {
                const QString archive = inst.root() + QString("/archive%1").arg(key);
                QFile f(archive);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(500 * key, char('a' + key)));
                f.close();
                TitleRec rec;
                rec.titleKey = key;
                rec.categoryKey = key;
                rec.performerKey = key;
                rec.title = QString("Title %1").arg(key);
                ASSERT_TRUE(store.append(rec, archive, AppendMode::Quiet));
            }
        }
        c.damage(folder);
        const auto before = libraryFiles(folder);

        const auto tvlib = [&](const QStringList &args) {
            QProcess p;
            p.start(inst.builtTool("tools/tvlib/tvlib"), QStringList{"--folder", folder} + args);
            EXPECT_TRUE(p.waitForFinished(20000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
            return p.exitCode();
        };
        // The check sees the damage first and changes nothing.
        EXPECT_NE(tvlib({"check"}), 0);
        EXPECT_EQ(libraryFiles(folder), before);
        {
            Watched app(inst.start({}));
            EXPECT_TRUE(app.waitFor(kReady) || app.output().contains(kNotOpened))
                << app.output().toStdString();
            EXPECT_TRUE(app.endsWith(SIGTERM));
        }
        const QString midi = inst.root() + "/new.mid";
        ASSERT_TRUE(writeNative(QFile::encodeName(midi), tune()));
        tvlib({"import", "--category", "Baroque", "--artist", "Bach, Johann S.", midi});
        const auto after = libraryFiles(folder);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(lostFrom(it.key(), it.value(), after), QString()) << c.what;
    }
}
