#pragma once

#include <QString>
#include <array>

// The columns a report can print, in the order they are printed.
enum class PrintColumn { Category, Artist, Title, Duration, Origin, DateObtained };
constexpr int kPrintColumnCount = 6;

// One entry per column: -1 for a column not printed, else its width in printer pixels (0 before
// it is measured).
using PrintColumnList = std::array<int, kPrintColumnCount>;
constexpr int kColumnNotPrinted = -1;

QString printColumnCaption(PrintColumn column);
// "Duration" and "Date obtained" are centred in their columns; the others start at the left.
bool printColumnCentred(PrintColumn column);
