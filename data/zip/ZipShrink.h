#pragma once
// Shrink and Unshrink, method 1 of the ZIP application note: dynamic LZW over codes of 9 to 13 bits, least
// significant bit first. Codes 0-255 stand for their byte; code 256 escapes a control code (1: codes become one bit
// wider, 2: partial clear, which frees every code that is no prefix of another); a new code takes the lowest free
// code from 257 on. The table never clears completely.

#include <QByteArray>
#include <QString>

#include <functional>

namespace kivo {

class TZipBitReader;

constexpr int kLzwTableSize = 8192;
constexpr int kLzwStackSize = 8192;

// Called after each input byte with the count of bytes compressed so far.
using TShrinkProgress = std::function<void(qint64 done)>;

QByteArray Shrink(const char* data, qint64 size, const TShrinkProgress& progress = {});

// Decodes exactly size bytes into out (resized to size). False with *error when the data is damaged or ends early.
bool Unshrink(TZipBitReader& in, qint64 size, QByteArray& out, QString* error);

} // namespace kivo
