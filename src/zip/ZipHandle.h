#pragma once

#include <QString>
#include <memory>

struct zip;
struct zip_file;

// An open libzip archive, owned: destroying the handle discards the archive and its pending
// changes. To write an archive, close it with zip_close and release() the handle only when
// that succeeded; a failed close leaves the archive open for the discard.
struct TZipDiscard
{
    void operator()(zip *archive) const;
};
using TZipHandle = std::unique_ptr<zip, TZipDiscard>;

// libzip's errors as text for messages: the error zip_open answered with, the last error of an
// archive, the last error of a member being read.
QString zipErrorText(int openErrorCode);
QString zipErrorText(zip *archive);
QString zipErrorText(zip_file *member);
