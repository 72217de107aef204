#pragma once
// Explode, method 6 of the ZIP application note: a sliding dictionary of 4K or 8K (general purpose bit 1) whose
// literals, match lengths and upper distance bits are coded by two or three Shannon-Fano trees (bit 2: a literal
// tree is present, and matches are then at least 3 bytes long instead of 2). The trees are stored as runs of bit
// lengths; their codes come from the construction the application note gives (longest codes first, counting up)
// and are read bit-reversed.

#include <QByteArray>
#include <QString>

#include <vector>

namespace kivo {

class TZipBitReader;

constexpr int kExplodeMaxCodeBits = 16;

// One Shannon-Fano code per value: code bits in reading order (first bit read in bit 0) and their count.
struct TShannonFanoCode {
    quint16 Code = 0;
    quint8 Bits = 0;
};

// The codes for the bit lengths of values 0..n-1 (each 1 to 16). False when the lengths over-fill the code space
// or the construction gives codes of which one is the start of another.
bool BuildShannonFanoCodes(const std::vector<int>& lengths, std::vector<TShannonFanoCode>& codes);

// Decodes exactly size bytes into out (resized to size). generalFlags is the entry's general purpose bit flag.
// False with *error ("Bad_SF_Tree error!", "Bad_SF_Data error!" or a truncation) when the data is damaged.
bool Explode(TZipBitReader& in, int generalFlags, qint64 size, QByteArray& out, QString* error);

} // namespace kivo
