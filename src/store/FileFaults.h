#pragma once

#include <QString>
#include <functional>
#include <optional>

// A hook in the file layer through which tests make any single file operation fail (as a full
// disk or a refused rename would) or stop the program dead at that point (as a crash would).
// Without a hook every operation proceeds.
enum class FileOp { Open, Read, Write, Truncate, Sync, Rename, Remove };

enum class FaultAction {
    Proceed,
    Fail,  // the operation fails; a write leaves its first half on disk
    Crash, // SimulatedCrash is thrown; a write leaves its first half on disk first
};

struct SimulatedCrash
{
};

namespace filefaults {

using Hook = std::function<FaultAction(FileOp op, const QString &path)>;

void setHook(Hook hook);
FaultAction check(FileOp op, const QString &path);

// Overrides the free space the file layer reports (bytes); nullopt restores the real figure.
void setFreeSpace(std::optional<qint64> bytes);
std::optional<qint64> freeSpaceOverride();

} // namespace filefaults
