#pragma once
// The large run's measurement table as the benchmarks write it: 3072 records of 110 cycle values N(16,4) and the
// other fields of a measurement table (about 5.7 MB), through the raw table layer.

#include <QString>

namespace kivo::bench {

inline constexpr int kLargeTableRecords = 3072;
inline constexpr int kLargeTableCycles = 110;

// Writes folder/<number>.DBF; its path, empty on failure.
QString WriteLargeTable(const QString& folder, int number = 9);

} // namespace kivo::bench
