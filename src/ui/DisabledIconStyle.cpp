#include "DisabledIconStyle.h"

#include <QImage>

namespace {

// Grey levels are squeezed into 96..223 (black glyphs become mid grey, white stays light) and
// the coverage drops to this share.
constexpr int kDarkest = 96;
constexpr double kOpacity = 0.4;

} // namespace

QPixmap DisabledIconStyle::greyed(const QPixmap &pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = kDarkest + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, int(qAlpha(line[x]) * kOpacity));
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    return out;
}

QPixmap DisabledIconStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap,
                                               const QStyleOption *option) const
{
    if (mode == QIcon::Disabled && !pixmap.isNull())
        return greyed(pixmap);
    return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
}
