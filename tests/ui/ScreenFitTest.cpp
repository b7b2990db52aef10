/*
 * Checks two user interface helpers. screenfit::fitInto shrinks a window frame to an available
 * screen area and shifts it back inside that area. DisabledIconStyle renders an icon's disabled
 * mode as a faint grey. The frame cases run as a table, and SCOPED_TRACE makes a failure name its
 * row.
 */
#include "ui/ScreenFit.h"
#include "ui/DisabledIconStyle.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <gtest/gtest.h>

namespace {

TEST(ScreenFitTest, AFrameIsShrunkToTheAreaAndMovedInside)
{
    // The area starts at y = 30, so rows 0 to 29 lie outside it, and its bottom edge is 30 + 770 =
    // 800.
    const QRect area(0, 30, 1280, 770); // a panel above
    struct Case
    {
        const char *name;
        QRect frame;
        QRect fitted;
    };
    // Worked row: a 600x400 frame at (1000, 700) overflows right and bottom, so it moves to x =
    // 1280 - 600 = 680 and y = 800 - 400 = 400. Only a frame bigger than the area changes size.
    const Case cases[] = {
        {"inside stays", {100, 100, 600, 400}, {100, 100, 600, 400}},
        {"title bar above the screen", {-10, 0, 600, 400}, {0, 30, 600, 400}},
        {"off to the right and below", {1000, 700, 600, 400}, {680, 400, 600, 400}},
        {"larger than the screen", {50, 40, 3000, 2000}, {0, 30, 1280, 770}},
        {"as wide as the screen, too low", {0, 500, 1280, 400}, {0, 400, 1280, 400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenfit::fitInto(c.frame, area), c.fitted);
    }
}

TEST(ScreenFitTest, DisabledIconsAreGreyLightAndFaint)
{
    // An opaque black image makes any colour change measurable: Active mode must return it
    // untouched, while Disabled must lighten it.
    QImage black(16, 16, QImage::Format_ARGB32);
    black.fill(qRgba(0, 0, 0, 255));
    const QPixmap glyph = QPixmap::fromImage(black);
    DisabledIconStyle style;
    EXPECT_EQ(style.generatedIconPixmap(QIcon::Active, glyph, nullptr).toImage().pixel(3, 3),
              qRgba(0, 0, 0, 255));
    // The converted image gives the channel checks below a known pixel format to read from.
    const QImage greyed = style.generatedIconPixmap(QIcon::Disabled, glyph, nullptr)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    const QRgb p = greyed.pixel(3, 3);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
    EXPECT_GE(qRed(p), 90) << "black glyphs turn mid grey";
    EXPECT_LE(qAlpha(p), 110) << "and mostly transparent";
}

} // namespace
