#pragma once

#include <QPixmap>

// The cursors shown while titles are dragged: an arrow carrying one sheet, or a stack of sheets.
enum class DragCursor { OneTitle, ManyTitles };

namespace dragcursors {

// Drawn in code, 32 x 32 with a transparent background; the hot spot is the arrow's tip (0, 0).
QPixmap pixmap(DragCursor kind);

} // namespace dragcursors
