#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

// PDF files read back by poppler's command-line tools.
namespace pdf {

// The text of one page (1-based; 0 for all) as `pdftotext -layout` lays it out.
QString text(const QString &path, int page = 0);
// The page's non-empty lines, each with its runs of blanks collapsed to one.
QStringList lines(const QString &path, int page);
int pageCount(const QString &path);
// The document's title (the print job's name).
QString title(const QString &path);
// The page rasterised in grey by pdftoppm at `dpi`.
QImage raster(const QString &path, int page, int dpi);
// The boxes (in points) of the words equal to `word`, from `pdftotext -bbox`.
QList<QRectF> wordBoxes(const QString &path, int page, const QString &word);

} // namespace pdf
