/*
 * Checks that interrupting the store's file work leaves a library that reopens with exactly the
 * live titles it had before, or, for an append, with the new title either whole or absent. A hook
 * on the file layer counts operations and fails or crashes at a chosen one; a crash surfaces as a
 * SimulatedCrash exception. everyStep repeats the work on a fresh copy of a prepared library for
 * each operation number, in turn, until a run ends without reaching the fault. Each copy is then
 * reopened without faults, its live archives are compared byte for byte, and its files are checked
 * by StoreCheck once the store has let go of them.
 */
#include "DbTestSupport.h"
#include "store/FileFaults.h"
#include "store/StoreCheck.h"

#include <QDir>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Makes the `step`-th file operation from now on (1-based) fail or crash; counts operations.
class FaultAt
{
public:
    FaultAt(int step, FaultAction action)
    {
        // The hook counts every file operation, including those after the chosen one, so seen()
        // below `step` means the work ended before reaching it. The hook refers to this object, so
        // the object must outlive it; the destructor clears the hook.
        filefaults::setHook([this, step, action](FileOp, const QString &) {
            return ++m_seen == step ? action : FaultAction::Proceed;
        });
    }
    ~FaultAt() { filefaults::setHook({}); }
    int seen() const { return m_seen; }

private:
    int m_seen = 0;
};

void copyFolder(const QString &from, const QString &to)
{
    // On a failed copy, ASSERT_TRUE ends only this helper; callers notice it through
    // HasFatalFailure.
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + '/' + name, to + '/' + name));
}

// Reopens the library in `folder` and checks that exactly `expected` are live, byte for byte,
// and that the files are sound.
void expectIntact(const QTemporaryDir &folder, const QMap<int, QByteArray> &expected,
                  const QList<int> &optional = {})
{
    TMyDB store;
    ASSERT_EQ(store.open(folder.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened)
        << qPrintable(store.errorText());
    QMap<int, QByteArray> live = liveArchives(store, folder);
    // An optional key may be absent, or present with its whole 5000-byte archive; only in that
    // second case is it dropped from the comparison, so a partly written title stays in `live` and
    // fails the key check.
    for (int key : optional) {
        if (live.contains(key) && live.value(key) == archiveBytes(key, 5000))
            live.remove(key);
    }
    EXPECT_EQ(live.keys(), expected.keys());
    EXPECT_TRUE(live == expected) << "archive bytes differ";
    // The store lets go of the files before StoreCheck reads them.
    store.release();
    const StoreCheck check = StoreCheck::run(folder.path() + '/', QStringLiteral("Music"));
    EXPECT_TRUE(check.problems.isEmpty()) << qPrintable(check.problems.join('\n'));
}

class CrashSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TMyDB store;
        ASSERT_EQ(store.open(original.filePath(QStringLiteral("Music"))),
                  TMyDB::OpenResult::Opened);
        // Archives of 700 to 4200 bytes; deleting 2 and 5 leaves gaps for pack to close, and
        // `survivors` ends up holding 1, 3, 4 and 6.
        for (int key = 1; key <= 6; ++key)
            appendTitle(store, original, key, 700 * key);
        for (int key : {2, 5})
            ASSERT_TRUE(store.deleteAt(store.positionOfKey(key), ViewUpdate::None));
        survivors = liveArchives(store, original);
        store.release();
        // The append sources are removed so that the copies don't carry them.
        for (const QString &name : QDir(original.path()).entryList({QStringLiteral("source-*")}))
            QFile::remove(original.filePath(name));
    }

    // Runs `work` on a fresh copy of the library once for every file operation it performs,
    // failing or crashing at that operation, and hands the copy to `verify`.
    void everyStep(const std::function<void(TMyDB &, const QTemporaryDir &)> &work,
                   const std::function<void(const QTemporaryDir &, FaultAction)> &verify)
    {
        for (FaultAction action : {FaultAction::Fail, FaultAction::Crash}) {
            for (int step = 1;; ++step) {
                SCOPED_TRACE(testing::Message() << (action == FaultAction::Crash ? "crash" : "fail")
                                                << " at operation " << step);
                QTemporaryDir copy;
                copyFolder(original.path(), copy.path());
                int seen = 0;
                {
                    // Store and fault live in this block: the fault is destroyed first and clears
                    // the hook, then the store is dropped, both before verify reopens the copy,
                    // which a second open of the same files would be refused.
                    TMyDB store;
                    ASSERT_EQ(store.open(copy.filePath(QStringLiteral("Music"))),
                              TMyDB::OpenResult::Opened);
                    FaultAt fault(step, action);
                    try {
                        work(store, copy);
                    } catch (const SimulatedCrash &) {
                        // the process ends here: the store is dropped without any further write
                    }
                    seen = fault.seen();
                }
                verify(copy, action);
                // When the run saw fewer operations than `step`, the fault never fired and the
                // work ran to its end, so every operation has had its turn; the 200 cap stops a
                // run whose operation count keeps growing.
                if (HasFatalFailure() || seen < step)
                    break;
                ASSERT_LT(step, 200) << "runaway";
            }
        }
    }

    QTemporaryDir original;
    QMap<int, QByteArray> survivors;
};

TEST_F(CrashSafety, PackInterruptedAtAnyStepLosesNothing)
{
    // Failing or crashing at any pack operation must leave exactly the survivors.
    everyStep([](TMyDB &store, const QTemporaryDir &) { store.pack(); },
              [&](const QTemporaryDir &copy, FaultAction) { expectIntact(copy, survivors); });
}

TEST_F(CrashSafety, OpenRecoveringAnInterruptedPackCanItselfBeInterrupted)
{
    // Crash packing at each step, then crash the recovering open at each of its steps.
    for (int packStep = 1; packStep < 40; ++packStep) {
        // The 40 and 20 bounds cap the two loops; each stops early once a run finishes before its
        // fault.
        QTemporaryDir crashed;
        copyFolder(original.path(), crashed.path());
        int seen = 0;
        {
            TMyDB store;
            ASSERT_EQ(store.open(crashed.filePath(QStringLiteral("Music"))),
                      TMyDB::OpenResult::Opened);
            FaultAt fault(packStep, FaultAction::Crash);
            try {
                store.pack();
            } catch (const SimulatedCrash &) {
            }
            seen = fault.seen();
        }
        // Pack finished without reaching this step, so all earlier crash points are covered.
        if (seen < packStep)
            break;
        for (int openStep = 1; openStep < 20; ++openStep) {
            SCOPED_TRACE(testing::Message()
                         << "pack step " << packStep << ", open step " << openStep);
            QTemporaryDir twice;
            copyFolder(crashed.path(), twice.path());
            int openSeen = 0;
            {
                TMyDB store;
                FaultAt fault(openStep, FaultAction::Crash);
                try {
                    store.open(twice.filePath(QStringLiteral("Music")));
                } catch (const SimulatedCrash &) {
                }
                openSeen = fault.seen();
            }
            // A third open, now without faults, must still show the survivors whatever the two
            // interrupted runs left.
            expectIntact(twice, survivors);
            if (HasFatalFailure() || openSeen < openStep)
                break;
        }
    }
}

TEST_F(CrashSafety, AppendInterruptedAtAnyStepLeavesNoHalfTitle)
{
    // Title 9 has a 5000-byte archive, and verification lets it be either whole or absent.
    everyStep(
        [](TMyDB &store, const QTemporaryDir &copy) {
            const QString source = copy.filePath(QStringLiteral("new.zip"));
            {
                QFile f(source);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(archiveBytes(9, 5000));
            }
            TitleRec rec = sampleTitle(9);
            store.append(rec, source, AppendMode::Quiet);
        },
        [&](const QTemporaryDir &copy, FaultAction) { expectIntact(copy, survivors, {9}); });
}

} // namespace
