#pragma once

#include <QString>

// A generated library for the benchmarks: 100,000 titles in 40 categories, 5,000 performers
// and 20 albums of 200 members, written straight into the library files of a folder (ending
// with '/'). Title k has category k % 40 + 1 and performer k % 5000 + 1.
namespace benchlibrary {

inline constexpr int kTitles = 100000;
inline constexpr int kCategories = 40;
inline constexpr int kPerformers = 5000;
inline constexpr int kAlbums = 20;
inline constexpr int kMembers = 200;

void write(const QString &folder);

} // namespace benchlibrary
