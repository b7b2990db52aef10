#pragma once

#include <QString>

// The totals captions above the grids and in the album list: a count of titles and their
// total duration, "1 title  ---  1:05" or "12 titles  ---  1:02:05".
namespace totals {

inline const QString kNewCategoryCaption = QStringLiteral("0 titles  ---  0:00");
inline const QString kNewAlbumCaption = QStringLiteral("0 titles  ---  0:00:00");

// The duration text of a total: "0:00" when there is none.
QString timeText(qint64 seconds);
QString caption(int count, qint64 seconds);
// A grid that shows the `shown` of its `count` titles found by a quick search, and their total
// duration: "3 of 120 titles  ---  12:05".
QString searchCaption(int shown, int count, qint64 shownSeconds);

} // namespace totals
