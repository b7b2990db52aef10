#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// A read-only inspection of a title store, made under the store's lock: record sizes, keys and
// archive ranges. It changes nothing, not even what open() would mend.
struct StoreCheck
{
    enum class Outcome { Checked, Locked, Failed };

    Outcome outcome = Outcome::Failed;
    int records = 0;
    int live = 0;
    QStringList problems; // one readable sentence each; empty for a sound store

    // Judges one title's archive bytes: a sentence saying what is wrong, empty when sound.
    using ArchiveCheck = std::function<QString(const QByteArray &archive)>;

    // With an archive check, every live title's archive that lies inside the data file is
    // read and judged too.
    static StoreCheck run(const QString &folder, const QString &baseName,
                          const ArchiveCheck &archiveCheck = {});
};
