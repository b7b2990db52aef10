/*
 * The hook and the free-space override live in function-local statics shared by the whole process,
 * set by tests and read by the file layer.
 */
#include "store/FileFaults.h"

namespace filefaults {

namespace {

Hook &hook()
{
    static Hook instance;
    return instance;
}

std::optional<qint64> &freeSpace()
{
    static std::optional<qint64> value;
    return value;
}

} // namespace

void setHook(Hook h)
{
    hook() = std::move(h);
}

FaultAction check(FileOp op, const QString &path)
{
    // An empty std::function tests false, so without a hook every operation proceeds.
    return hook() ? hook()(op, path) : FaultAction::Proceed;
}

void setFreeSpace(std::optional<qint64> bytes)
{
    freeSpace() = bytes;
}

std::optional<qint64> freeSpaceOverride()
{
    return freeSpace();
}

} // namespace filefaults
