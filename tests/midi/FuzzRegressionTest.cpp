#include "MidiInvariants.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Inputs the fuzzer once found troublesome, its seeds and its merged corpus (a few hundred
// small inputs, malformed in every way it found): each must load or fail cleanly, with the
// model's invariants intact. Under the sanitizer build this replays them all.
TEST(FuzzFindings, EveryKeptInputIsHandledCleanly)
{
    const QString source = qEnvironmentVariable("TV_SOURCE_DIR");
    int seen = 0;
    for (const QString folder : {"/tests/midi/fuzz-regressions", "/fuzz/seeds", "/fuzz/corpus"}) {
        const QDir dir(source + folder);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_NO_THROW(exerciseMidiBytes(
                std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size())))
                << name.toStdString();
            ++seen;
        }
    }
    EXPECT_GT(seen, 0);
}

} // namespace
