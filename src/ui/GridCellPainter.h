#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRect>
#include <QString>

class QPainter;

// How title-grid cells are drawn, shared by the data cells and the header.
namespace gridcell {

inline const QColor kMarkedBackground{0x00, 0x00, 0x80}; // navy
inline const QColor kMarkedText{Qt::white};
inline const QColor kRowBackground{Qt::white};
inline const QColor kRowText{Qt::black};
inline const QColor kHeaderBackground{0xC0, 0xC0, 0xC0}; // silver
inline const QColor kHeaderShadow{0x80, 0x80, 0x80};

constexpr int kMargin = 6;
constexpr int kIndent = 4;
constexpr int kTopOffset = 1;

// The trimmed text, or when it is wider than `width` - 6 pixels the longest prefix that fits
// with "..." after it, and "...".
QString fitText(const QString &text, const QFontMetrics &metrics, int width);

enum class Alignment { Left, Centred };

// Draws the fitted text inside `cell`, clipped to it: centred, or 4 pixels from the left edge;
// 1 pixel below the top.
void drawText(QPainter &painter, const QRect &cell, const QString &text, Alignment alignment,
              const QColor &colour);

// A header cell: silver with a raised bevel (white left and top edges, grey right and bottom).
void drawHeader(QPainter &painter, const QRect &cell, const QString &text, Alignment alignment);

} // namespace gridcell
