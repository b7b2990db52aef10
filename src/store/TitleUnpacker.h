#pragma once

#include <QString>

// The ZIP operations that export needs from the packed-title machinery.
class TitleUnpacker
{
public:
    virtual ~TitleUnpacker() = default;

    // Extracts the one member of `packedPath` into `folder`; `extractedPath` names it.
    virtual bool unzipTitleFile(const QString &packedPath, const QString &folder,
                                QString &extractedPath) = 0;
    // Packs `sourcePath` into a new archive `packedPath` under its bare file name.
    virtual bool zipTitleFile(const QString &sourcePath, const QString &packedPath) = 0;
};
