/*
 * Builds a TitleReport from the store, one line per key in the given order. Each key is parsed as
 * a decimal number and its record is read; a key that does not parse, cannot be read or is not
 * live keeps an empty line, so the count still includes it. Date texts are cached per whole day.
 */
#include "print/TitleReport.h"

#include "store/DayCount.h"
#include "store/MyDB.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace {

// Dates repeat across a library; each day is formatted once.
class DateTexts
{
public:
    QString text(double days)
    {
        // Non-finite values get "?" and are not cached.
        if (!std::isfinite(days))
            return QStringLiteral("?");
        // Truncation toward zero means 45123.2 and 45123.75 share one cache entry and one text.
        const auto day = static_cast<qint64>(std::trunc(days));
        auto it = m_texts.constFind(day);
        if (it != m_texts.constEnd())
            return *it;
        const QDateTime when = daycount::toDateTime(days);
        const QString text = when.isValid() ? m_locale.toString(when.date(), QLocale::ShortFormat)
                                            : QStringLiteral("?");
        m_texts.insert(day, text);
        return text;
    }

private:
    QLocale m_locale = QLocale::system();
    QHash<qint64, QString> m_texts;
};

} // namespace

TitleReport titleReport(const TMyDB &store, const QStringList &keys, const QString &title)
{
    TitleReport report;
    report.title = title;
    report.lines.reserve(keys.size());
    DateTexts dates;
    TitleRec rec;
    for (const QString &key : keys) {
        // The line is appended before the record is read, so a skipped key leaves a blank line in
        // its place.
        TitleReport::Line &line = report.lines.emplace_back();
        bool ok = false;
        const int k = key.toInt(&ok);
        if (!ok || !store.getRecord(k, rec) || !rec.live)
            continue;
        line = {rec.categoryName.trimmed(), rec.artist.trimmed(), rec.title.trimmed(),
                rec.durationText.trimmed(), rec.origin.trimmed(), dates.text(rec.dateObtained)};
        // Only positive durations add to the total.
        if (rec.duration > 0)
            report.totalSeconds += rec.duration;
    }
    return report;
}
