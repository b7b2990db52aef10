#pragma once

#include <QString>
#include <QStringList>

// A read-only inspection of a title store, made under the store's lock: record sizes, keys and
// archive ranges. It changes nothing, not even what open() would mend.
struct StoreCheck
{
    enum class Outcome { Checked, Locked, Failed };

    Outcome outcome = Outcome::Failed;
    int records = 0;
    int live = 0;
    QStringList problems; // one readable sentence each; empty for a sound store

    static StoreCheck run(const QString &folder, const QString &baseName);
};
