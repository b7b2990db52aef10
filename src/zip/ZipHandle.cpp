/*
 * Frees libzip archives for the owning handle and turns libzip's three kinds of error into text in
 * the local 8-bit encoding.
 */
#include "zip/ZipHandle.h"

#include <zip.h>

void TZipDiscard::operator()(zip *archive) const
{
    zip_discard(archive);
}

QString zipErrorText(int openErrorCode)
{
    zip_error_t error;
    // The bare code becomes an error record so libzip can phrase it.
    zip_error_init_with_code(&error, openErrorCode);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString zipErrorText(zip *archive)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive)));
}

QString zipErrorText(zip_file *member)
{
    return QString::fromLocal8Bit(zip_file_strerror(member));
}
