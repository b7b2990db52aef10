/*
 * Tests TPerfList. It covers name lookup that ignores ASCII case, key numbering, and the
 * Artists.des file as read back by an independent Python script. It also checks that closing the
 * data module drops performers that no title uses.
 */
#include "lists/PerfList.h"
#include "ListsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Artists.des as an independent reader sees it: key|first|last|full per record.
QString performerFile(const QString &path)
{
    // The script takes the file as 104-byte records. Each record holds a little-endian int32 key,
    // followed by length-prefixed UTF-8 strings at offsets 4, 30 and 56 with capacities of 25, 25
    // and 40 bytes. It asserts the whole file divides into records.
    return QString::fromUtf8(runPython(QStringLiteral(R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert len(data) % 104 == 0, len(data)
def short(at, cap):
    n = data[at]
    assert n <= cap
    return data[at + 1:at + 1 + n].decode('utf-8')
for i in range(0, len(data), 104):
    key, = struct.unpack_from('<i', data, i)
    print(key, short(i + 4, 25), short(i + 30, 25), short(i + 56, 40), sep='|')
)"),
                                       {path}));
}

TEST(Performers, NamesInAnyCaseAreOnePerformer)
{
    QTemporaryDir dir;
    TPerfList list(dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(list.load()) << "a missing file is an empty list";
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getOrCreate(QStringLiteral("Johann Sebastian"), QStringLiteral("Bach")), 1);
    EXPECT_EQ(list.getOrCreate(QStringLiteral("JOHANN sebastian"), QStringLiteral("bACH")), 1);
    // "ö" is not folded to "o", so this name becomes a second performer with key 2.
    EXPECT_EQ(list.getOrCreate(QStringLiteral("Jöhann"), QStringLiteral("Bach")), 2)
        << "only ASCII letters fold";
    EXPECT_EQ(list.getOrCreate(QStringLiteral(" Wolfgang Amadeus Theophilus "),
                               QStringLiteral("Mozart-Pertl-Salzburg-Wien ")),
              3);
    EXPECT_EQ(list.getOrCreate(QString(), QStringLiteral("Anonymous")), 4);
    EXPECT_EQ(list.keyOfNames(QStringLiteral("x"), QStringLiteral("y")), 0);
    // The first name was stored cut to 25 characters with its leading space kept, yet the full
    // name in a different case still finds key 3.
    EXPECT_EQ(list.getOrCreate(QStringLiteral(" Wolfgang Amadeus Theophilus "),
                               QStringLiteral("mozart-pertl-salzburg-wien ")),
              3)
        << "a name cut to its field is found again";
    QString first, last;
    list.performerNames(1, first, last);
    EXPECT_EQ(first + QLatin1Char('/') + last, QStringLiteral("Johann Sebastian/Bach"));
    // An unknown key clears both output names.
    list.performerNames(9, first, last);
    EXPECT_TRUE(first.isEmpty() && last.isEmpty());

    // Written at once, names cut to their capacities, the full name trimmed.
    EXPECT_EQ(performerFile(list.filePath()),
              QStringLiteral("1|Johann Sebastian|Bach|Johann Sebastian Bach\n"
                             "2|Jöhann|Bach|Jöhann Bach\n"
                             "3| Wolfgang Amadeus Theophi|Mozart-Pertl-Salzburg-Wie|"
                             "Wolfgang Amadeus Theophilus Mozart-Pertl\n"
                             "4||Anonymous|Anonymous\n"));

    TPerfList again(dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(again.load());
    QStringList firsts, lasts;
    QList<int> keys;
    again.fillNameLists(firsts, lasts, keys);
    // "Anonymous" sorts before "Bach", and the two Bach entries, keys 1 and 2, come out in key
    // order.
    EXPECT_EQ(keys, (QList<int>{4, 1, 2, 3})) << "sorted by last name";
    EXPECT_EQ(again.highestKey(), 4);
}

TEST(Performers, CloseOfTheDataModulePurgesUnusedPerformers)
{
    Library lib;
    lib.start();
    lib.add(QStringLiteral("Kept"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    const int gone = lib.add(QStringLiteral("Gone"), QStringLiteral("Pop"), "Bo", "Diddley", 30);
    lib.dm->performerList()->getOrCreate(QStringLiteral("Never"), QStringLiteral("Used"));
    ASSERT_TRUE(lib.dm->deleteTitle(gone));
    // After the deletion, three performers remain in the file: Ann Lee, Bo Diddley, and the
    // never-used one.
    EXPECT_EQ(performerFile(lib.folder + QStringLiteral("Artists.des")).count('\n'), 3);
    lib.shutDown();
    EXPECT_EQ(performerFile(lib.folder + QStringLiteral("Artists.des")),
              QStringLiteral("1|Ann|Lee|Ann Lee\n"));
}

} // namespace
