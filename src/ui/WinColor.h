#pragma once

#include <QColor>

// Colours kept in the settings file are Windows colour values: 0x00BBGGRR.
inline QColor fromWinColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline int toWinColor(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
