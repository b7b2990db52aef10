/*
 * Compares durations of system-installed MIDI files, and of ones converted from ABC tune examples,
 * with a Python reference script. It also checks the tvlib tool's duration output. realFiles
 * gathers the paths and referenceDurations runs the script once over all of them. The main test
 * then compares MidiFileSeconds and the tempo map's time of each file's last event with the
 * script's two figures. It needs the packages installed and the TV_SOURCE_DIR and TV_BUILD_DIR
 * environment variables set.
 */
#include "midi/MidiData.h"
#include "midi/MidiPosition.h"
#include "midi/TempoMap.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// MIDI files nobody here wrote: two games' music sets shipped by Debian, and the tune examples
// of an ABC converter turned into MIDI files by that converter.
QStringList realFiles(const QTemporaryDir &scratch)
{
    QStringList files;
    for (const char *folder :
         {"/usr/share/games/openttd/baseset/openmsx", "/usr/share/planetblupi/music"}) {
        const QDir music(folder);
        for (const QString &name : music.entryList({"*.mid"}, QDir::Files, QDir::Name))
            files << music.filePath(name);
    }
    const QDir tunes("/usr/share/doc/abcmidi/examples");
    for (const QString &name : tunes.entryList({"*.abc"}, QDir::Files, QDir::Name)) {
        // Converted files go into the scratch folder, which must outlive the returned list; a
        // conversion that writes no file is left out.
        const QString out = scratch.filePath(QFileInfo(name).completeBaseName() + ".mid");
        QProcess convert;
        convert.start("abc2midi", {tunes.filePath(name), "-o", out});
        EXPECT_TRUE(convert.waitForFinished(30000)) << name.toStdString();
        if (QFileInfo::exists(out))
            files << out;
    }
    return files;
}

// Whole seconds by this program's timing rules and mido's own length, per path, from an
// independent reader.
QMap<QString, QPair<int, double>> referenceDurations(const QStringList &files)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{qEnvironmentVariable("TV_SOURCE_DIR") +
                                                 "/tests/midi/reference_duration.py"} +
                                         files);
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QMap<QString, QPair<int, double>> out;
    // Each useful line is seconds, length and path separated by tabs. Other lines are skipped, and
    // a repeated path keeps its last line.
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 3)
            out[fields[2]] = {fields[0].toInt(), fields[1].toDouble()};
    }
    return out;
}

// mido parses these files slowly: one run serves both checks.
TEST(RealFiles, DurationsAndTempoMapAgreeWithAnIndependentReader)
{
    QTemporaryDir scratch;
    const QStringList files = realFiles(scratch);
    // Fewer than 50 files means the packages are not installed, so the test stops.
    ASSERT_GE(files.size(), 50) << "install openttd-openmsx, planetblupi-music-midi and abcmidi";
    const auto reference = referenceDurations(files);
    // Every path must have come back from the script.
    ASSERT_EQ(reference.size(), files.size());
    TMidiData model;
    for (const QString &file : files) {
        const std::string path = file.toStdString();
        const int seconds = MidiFileSeconds(model, path);
        EXPECT_EQ(seconds, reference[file].first) << path;
        EXPECT_GT(seconds, 0) << path;

        // mido's own length runs to the last event of any kind, at 500,000 us a quarter until
        // the first tempo change: the tempo map must time that event alike.
        model.setFileName(path);
        // The file is named and the model activated before its tracks are read below, and the
        // model is deactivated at the end of each pass.
        model.setActive(true);
        std::int32_t last = 0;
        // Takes each present track's final record as its latest event and keeps the latest over
        // all slots.
        for (int slot = 0; slot < TMidiData::kMaxTracks; ++slot) {
            if (const TMidiTrack *track = model.GetTrack(slot))
                last = std::max(last, track->GetEvent(track->EventCount() - 1).time());
        }
        const double exact = double(TTempoMap(model).microsecondsAt(last)) / 1e6;
        // Allows 2 ms between the tempo map and the reference length.
        EXPECT_NEAR(exact, reference[file].second, 0.002) << path;
        model.setActive(false);
    }
}

TEST(RealFiles, TvlibDurationPrintsKindSecondsAndPath)
{
    QTemporaryDir dir;
    const QString song = "/usr/share/games/openttd/baseset/openmsx/tttheme2.mid";
    const QString riff = dir.filePath("a.rmi");
    const QString text = dir.filePath("b.txt");
    const QString missing = dir.filePath("c.mid");
    for (const auto &[path, bytes] : {std::pair{riff, QByteArray("RIFF\0\0\0\0RMID", 12)},
                                      std::pair{text, QByteArray("just text")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QProcess tvlib;
    tvlib.start(qEnvironmentVariable("TV_BUILD_DIR") + "/tools/tvlib/tvlib",
                {"duration", song, riff, text, missing});
    ASSERT_TRUE(tvlib.waitForFinished(30000));
    EXPECT_EQ(tvlib.exitCode(), 0);
    // One line per path, giving kind, seconds and path: 1 with the song's seconds, 2 and 0 for the
    // RIFF file, 0 and -1 for plain text, -1 and -1 for the absent path.
    const QString expected = QString("1\t%1\t%2\n2\t0\t%3\n0\t-1\t%4\n-1\t-1\t%5\n")
                                 .arg(MidiFileSeconds(song.toStdString()))
                                 .arg(song, riff, text, missing);
    EXPECT_EQ(QString::fromUtf8(tvlib.readAllStandardOutput()), expected);

    tvlib.start(qEnvironmentVariable("TV_BUILD_DIR") + "/tools/tvlib/tvlib", {"duration"});
    ASSERT_TRUE(tvlib.waitForFinished(30000));
    // With no paths, tvlib exits with code 2.
    EXPECT_EQ(tvlib.exitCode(), 2);
}

} // namespace
