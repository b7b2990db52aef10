#pragma once

#include <QProxyStyle>

// The application's style with disabled icons clearly greyed: grey, lighter and mostly
// transparent, where the styles' own disabled icons keep black glyphs almost black. Icons without
// a disabled pixmap of their own (the standard icons, icons from files) are drawn through it.
class DisabledIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap,
                                const QStyleOption *option) const override;

    // The disabled form of a pixmap.
    static QPixmap greyed(const QPixmap &pixmap);
};
