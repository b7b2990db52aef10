/*
 * Checks single-file imports through the import pipeline that ImportLibrary sets up. The tests
 * cover the status string for each kind of file, how titles are named from file names, and the
 * prompts of interactive mode and what each answer leads to. They also cover duplicate refusal,
 * finding or creating categories and artists, splitting artist names at the first comma, failures
 * that must not count as success, and the cancel flag. A stored title is checked by extracting it
 * as a one-member archive and reading it with unzip.
 */
#include "ImportTestSupport.h"
#include "zip/ZipReader.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// One file to import and what the pipeline must make of it.
struct StatusCase
{
    const char *name;
    QByteArray bytes;
    // "%1" stands for the file's path.
    const char *status;
    const char *title; // nullptr: nothing is stored
    // The expected stored duration; unused when title is nullptr.
    int duration;
};

} // namespace

TEST(ImportPipeline, SilentStatusesAndTitles)
{
    const QByteArray text("just some words\n");
    // Sizes tie to the statuses: "just some words\n" is 16 bytes, and files of 5 and 3 bytes are
    // reported as "Invalid file size" instead of being parsed.
    const StatusCase cases[] = {
        {"My_Song.mid", smallSmf(), "OK", "My Song", 2},
        {"song.MID.mid", smallSmf(), "OK", "song.MID", 2},
        {" spaced_name.MID", smallSmf(), "OK", " spaced name", 2},
        {"x.mid", text, "%1 is not MIDI file, has 16 bytes", nullptr, 0},
        {"five.mid", QByteArray("MThd\0", 5), "Invalid file size", nullptr, 0},
        {"three.mid", QByteArray("MTh"), "Invalid file size", nullptr, 0},
        {"broken.mid", corruptedSmf(), "Corrupted MIDI file", nullptr, 0},
        // RIFF files are stored unparsed, with a duration of 0, and keep their extension.
        {"Tune.rmi", riffMidi(), "OK", "Tune.rmi", 0},
        {"karaoke.kar", smallSmf(), "OK", "karaoke.kar", 2},
        {"long.midi", smallSmf(), "OK", "long.midi", 2},
        // Neither a MIDI nor an archive name: nothing happens.
        {"notes.txt", smallSmf(), "", nullptr, 0},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        ImportLibrary lib;
        const QString path = lib.file(QString::fromUtf8(c.name), c.bytes);
        // A case's status with "%1" replaced by the file's path.
        EXPECT_EQ(lib.import(path).toStdString(),
                  QString(c.status).replace("%1", path).toStdString());
        // The scratch copy is removed whatever the outcome.
        EXPECT_FALSE(QFile::exists(lib.pipeline->scratchCopyPath())) << "a scratch copy stayed";
        const QList<TitleRec> titles = lib.titles();
        if (!c.title) {
            EXPECT_TRUE(titles.isEmpty());
            continue;
        }
        ASSERT_EQ(titles.size(), 1);
        // The store trims titles.
        EXPECT_EQ(titles[0].title, QString::fromUtf8(c.title).trimmed());
        EXPECT_EQ(titles[0].duration, c.duration);
        EXPECT_EQ(titles[0].origin, path);
        // Titles imported without a category or artist get these defaults.
        EXPECT_EQ(titles[0].categoryName, "Windows default");
        EXPECT_EQ(titles[0].artist, "Unknown");
        EXPECT_EQ(lib.pipeline->lastAddedKey(), titles[0].titleKey);
        EXPECT_FALSE(QFile::exists(lib.pipeline->packedScratchPath()));
        EXPECT_TRUE(lib.host.shown.isEmpty()) << lib.host.shown.join('|').toStdString();

        // The stored title is a one-member archive holding the file byte for byte.
        const QString packed = lib.folder() + "packed.zip";
        TitleRec rec;
        // extractData writes the stored title as an archive at packed, and unzip reads it back.
        ASSERT_TRUE(lib.dmm2.store().extractData(titles[0].titleKey, rec, packed));
        const PeerRun unzip = runPeer("unzip", {"-Z1", packed});
        // The only member is always named AAATune.TTT, whatever the file was called.
        EXPECT_EQ(unzip.out, "AAATune.TTT\n");
        EXPECT_EQ(runPeer("unzip", {"-p", packed, "AAATune.TTT"}).out, c.bytes);
    }
}

TEST(ImportPipeline, InteractiveImportsAskAndFollowTheAnswer)
{
    {
        ImportLibrary lib;
        const QString path = lib.file("x.mid", "hello");
        // The interactive path also returns the status, alongside the message it shows.
        EXPECT_EQ(lib.import(path, ImportMode::Interactive),
                  path + " is not MIDI file, has 5 bytes");
        EXPECT_EQ(lib.host.shown, QStringList{"information: " + path +
                                              " is not a valid MIDI file.\r\nIt will not be "
                                              "added to the database"});
    }
    // Both answers to the "add it anyway" question are tried, each in a fresh library.
    for (const auto answer : {ImportHost::Answer::No, ImportHost::Answer::Yes}) {
        ImportLibrary lib;
        lib.host.answer = answer;
        const QString path = lib.file("Bad_One.mid", corruptedSmf());
        const QString status = lib.import(path, ImportMode::Interactive);
        // A corrupted file beeps before asking.
        EXPECT_EQ(lib.host.shown,
                  (QStringList{"beep", "ask error: \"Bad_One.mid\" is not in the right format "
                                       "and may be corrupted.\r\n\r\nAdd it anyway?"}));
        if (answer == ImportHost::Answer::No) {
            EXPECT_EQ(status, "Corrupted MIDI file");
            EXPECT_TRUE(lib.titles().isEmpty());
        } else {
            EXPECT_EQ(status, "OK");
            ASSERT_EQ(lib.titles().size(), 1);
            // A corrupted file added anyway has an unknown duration: -1, shown as "?".
            EXPECT_EQ(lib.titles()[0].duration, -1);
            EXPECT_EQ(lib.titles()[0].durationText, "?");
            EXPECT_EQ(lib.titles()[0].title, "Bad One");
        }
    }
}

TEST(ImportPipeline, DuplicatesAreRefusedSilentlyOrAfterAsking)
{
    ImportLibrary lib;
    const QString path = lib.file("tune.mid", smallSmf());
    ASSERT_EQ(lib.import(path), "OK");
    // Without the check the same file goes in again.
    EXPECT_EQ(lib.import(path), "OK");
    // Only with the check on is the second copy refused, and silently.
    EXPECT_EQ(lib.import(path, ImportMode::Silent, DuplicateCheck::On), "Duplicate");
    EXPECT_TRUE(lib.host.shown.isEmpty());

    lib.host.answer = ImportHost::Answer::No;
    // Answering No to the duplicate prompt gives an empty status and stores nothing.
    EXPECT_EQ(lib.import(path, ImportMode::Interactive, DuplicateCheck::On), "");
    EXPECT_EQ(lib.host.shown,
              QStringList{"confirm: " + path + " already exists in database. Add it anyway?"});
    EXPECT_EQ(lib.titles().size(), 2);
    lib.host.answer = ImportHost::Answer::Yes;
    EXPECT_EQ(lib.import(path, ImportMode::Interactive, DuplicateCheck::On), "OK");
    EXPECT_EQ(lib.titles().size(), 3);
}

TEST(ImportPipeline, CategoryAndArtistAreFoundOrCreated)
{
    ImportLibrary lib;
    ASSERT_EQ(lib.import(lib.file("a.mid", smallSmf()), ImportMode::Silent, DuplicateCheck::Off,
                         "Baroque", "Bach, Johann S."),
              "OK");
    ASSERT_EQ(lib.import(lib.file("b.mid", smallSmf()), ImportMode::Silent, DuplicateCheck::Off,
                         "Baroque", "Bach, Johann S."),
              "OK");
    ASSERT_EQ(lib.import(lib.file("c.mid", smallSmf()), ImportMode::Silent, DuplicateCheck::Off,
                         "Pop", "Beatles, The"),
              "OK");
    const QList<TitleRec> t = lib.titles();
    ASSERT_EQ(t.size(), 3);
    // The same category and artist names map to the same keys; new names get new ones.
    EXPECT_EQ(t[0].categoryKey, t[1].categoryKey);
    EXPECT_EQ(t[0].performerKey, t[1].performerKey);
    EXPECT_NE(t[0].categoryKey, t[2].categoryKey);
    EXPECT_EQ(t[0].categoryName, "Baroque");
    // "Last, First" is stored as "First Last".
    EXPECT_EQ(t[0].artist, "Johann S. Bach");
    EXPECT_EQ(t[2].artist, "The Beatles");
    EXPECT_EQ(lib.categories->keyOfName("Pop"), t[2].categoryKey);
}

TEST(ImportPipeline, ArtistNamesSplitAtTheFirstComma)
{
    const struct
    {
        const char *text, *before, *after;
    } cases[] = {
        {"Bach, Johann S.", "Bach", " Johann S."},
        {"Mozart", "Mozart", ""},
        {"  Beatles, The  ", "Beatles", " The"},
        {"Last,", "Last", ""},
        {",", "", ""},
        {"   ", "", ""},
        {"a,b,c", "a", "b,c"},
    };
    for (const auto &c : cases) {
        // Seeded with other values, so each case shows both outputs are overwritten.
        QString before = "x", after = "y";
        // The text is trimmed, then split at the first comma. The part after keeps its leading
        // space, and later commas stay in it, as "a,b,c" giving "b,c" shows.
        SplitArtistName(c.text, before, after);
        EXPECT_EQ(before, c.before) << c.text;
        EXPECT_EQ(after, c.after) << c.text;
    }
}

TEST(ImportPipeline, FailuresAreNeverReportedAsSuccess)
{
    {
        // The store cannot take the title: the status names the cause and nothing is counted.
        ImportLibrary lib;
        // A released store cannot take titles.
        lib.dmm2.store().release();
        const QString status = lib.import(lib.file("a.mid", smallSmf()));
        EXPECT_EQ(status, "Not added to the database: the library is not open");
        // No key is recorded for a title that was not stored.
        EXPECT_EQ(lib.pipeline->lastAddedKey(), 0);
        EXPECT_FALSE(QFile::exists(lib.pipeline->packedScratchPath()));
        EXPECT_FALSE(QFile::exists(lib.pipeline->scratchCopyPath()));
    }
    {
        // A file over the limit a packed title may hold is refused before it is read, with the
        // limit the library's check applies to stored titles.
        ImportLibrary lib;
        const QString path = lib.file("huge.mid", smallSmf());
        QFile huge(path);
        ASSERT_TRUE(huge.resize(70 * 1000 * 1000)); // sparse: a MIDI header, then zeros
        // 64 MiB is 67108864 bytes, so 70000000 is refused.
        EXPECT_EQ(lib.import(path), "File too large: 70000000 bytes (the limit is 64 MiB)");
        EXPECT_TRUE(lib.titles().isEmpty());
        EXPECT_FALSE(QFile::exists(lib.pipeline->scratchCopyPath()));
        EXPECT_EQ(lib.import(path, ImportMode::Interactive),
                  "File too large: 70000000 bytes (the limit is 64 MiB)");
        // In interactive mode the refusal is shown once.
        EXPECT_EQ(lib.host.shown.size(), 1);
        // One byte over the limit is too large.
        ASSERT_TRUE(huge.resize(TZipReader::kMaxMemberSize + 1));
        // kMaxMemberSize + 1 is 67108865 bytes, just past 64 MiB, and is refused.
        EXPECT_TRUE(lib.import(path).startsWith("File too large: 67108865 bytes"));
    }
    {
        // The scratch copy cannot be written: the file stops there, with the copy's message.
        ImportLibrary lib;
        const QString path = lib.file("a.mid", smallSmf());
        // Removing TempZips leaves the scratch copy nowhere to go.
        ASSERT_TRUE(QDir(lib.folder() + "TempZips").removeRecursively());
        const QString status = lib.import(path);
        EXPECT_TRUE(status.startsWith("Copyfile exception2: ")) << status.toStdString();
        // The copy error is shown to the host.
        EXPECT_EQ(lib.host.shown, QStringList{"error: " + status});
        EXPECT_TRUE(lib.titles().isEmpty());
    }
    {
        // Copying the scratch copy onto itself is refused before anything is overwritten.
        ImportLibrary lib;
        const QString scratch = lib.pipeline->scratchCopyPath();
        QFile f(scratch);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smallSmf());
        f.close();
        // Same source and target throws ECopyFile, while a missing source returns false.
        EXPECT_THROW(lib.pipeline->CopyWholeFile(scratch, scratch), ECopyFile);
        EXPECT_FALSE(lib.pipeline->CopyWholeFile(lib.folder() + "missing.mid", scratch));
        // Neither call touched the scratch file.
        EXPECT_EQ(QFileInfo(scratch).size(), smallSmf().size());
    }
}

TEST(ImportPipeline, TheCancelFlagLeavesTheStatusAlone)
{
    ImportLibrary lib;
    // The host reports a cancel from now on.
    lib.host.cancel = true;
    QString status = "untouched";
    lib.pipeline->PendingOrigin = "origin";
    lib.pipeline->AddMidiFile(lib.file("a.mid", smallSmf()), ImportMode::Silent, status,
                              DuplicateCheck::Off);
    // A cancelled add leaves the status as the caller set it and stores nothing.
    EXPECT_EQ(status, "untouched");
    EXPECT_TRUE(lib.titles().isEmpty());

    // An archive import cancelled after its extraction leaves no extracted member behind.
    const QString archive = lib.folder() + "in/two.zip";
    ASSERT_EQ(runPeer("zip", {"-q", "-9", "-j", archive, lib.file("b.mid", smallSmf()),
                              lib.file("c.mid", smallSmf())})
                  .exitCode,
              0);
    // Extraction still runs, but its members are not stored, and the archive folder is removed.
    lib.pipeline->ImportArchiveMembers(archive, ImportMode::Silent, status, DuplicateCheck::Off);
    EXPECT_TRUE(lib.titles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lib.pipeline->archiveFolder()));
}
