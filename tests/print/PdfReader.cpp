/*
 * Reads back PDF files for the print tests by running poppler's pdftotext, pdfinfo and pdftoppm
 * and parsing what they produce. Every call goes through run. When a tool times out or exits with
 * an error, run records a test failure but still returns the output. A failing tool therefore
 * yields empty text, a zero count or an empty image instead of stopping the test.
 */
#include "PdfReader.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pdf {

namespace {

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A minute is allowed per tool; the checks are EXPECTs, so the test carries on after a
    // failure.
    EXPECT_TRUE(p.waitForFinished(60000)) << qPrintable(program);
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(program) << ": " << p.readAllStandardError().data();
    return p.readAllStandardOutput();
}

QStringList pageArgs(int page)
{
    // A page of 0 or less passes no range, so the tool reads every page; page 3 gives -f 3 -l 3.
    if (page <= 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page)};
}

} // namespace

QString text(const QString &path, int page)
{
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"), QStringList{QStringLiteral("-layout")} + pageArgs(page) +
                                             QStringList{path, QStringLiteral("-")}));
}

QStringList lines(const QString &path, int page)
{
    QStringList out;
    for (const QString &line : text(path, page).split(QLatin1Char('\n')))
        if (const QString s = line.simplified(); !s.isEmpty())
            out << s;
    return out;
}

QString info(const QString &path, const QString &field)
{
    const QString all = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    for (const QString &line : all.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

int pageCount(const QString &path)
{
    return info(path, QStringLiteral("Pages")).toInt();
}

QString title(const QString &path)
{
    return info(path, QStringLiteral("Title"));
}

QImage raster(const QString &path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // -singlefile makes pdftoppm write exactly prefix.png; the temporary folder is removed on
    // return, after the image has been loaded.
    run(QStringLiteral("pdftoppm"),
        QStringList{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                    QStringLiteral("-png"), QStringLiteral("-singlefile")} +
            pageArgs(page) + QStringList{path, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

QList<QRectF> wordBoxes(const QString &path, int page, const QString &word)
{
    const QString html = QString::fromUtf8(
        run(QStringLiteral("pdftotext"), QStringList{QStringLiteral("-bbox")} + pageArgs(page) +
                                             QStringList{path, QStringLiteral("-")}));
    // Each word element carries its box as xMin, yMin, xMax, yMax; captures 1 to 4 are those
    // corners and capture 5 is the word, which must equal `word` exactly.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<QRectF> boxes;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(5) == word)
            boxes << QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return boxes;
}

} // namespace pdf
