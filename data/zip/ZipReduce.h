#pragma once
// Unreduce, methods 2 to 5 of the ZIP application note (compression factors 1 to 4). Two stages: follower sets
// (up to 32 likely successors of each byte, stored for byte 255 down to 0) decode an intermediate byte stream,
// whose DLE (144) sequences then copy earlier output: factor f takes the low 8-f bits of the byte after DLE as
// length and its high f bits with the next byte as distance (up to 4096 bytes back, zeros before the start).

#include <QByteArray>
#include <QString>

namespace kivo {

class TZipBitReader;

// Decodes exactly size bytes into out (resized to size); factor 1 to 4. False with *error when the data is damaged
// or ends early.
bool Unreduce(TZipBitReader& in, int factor, qint64 size, QByteArray& out, QString* error);

// Bits of a follower-set index for a set of n entries (n >= 1): at least one, enough for n-1.
int ReduceIndexBits(int n);

} // namespace kivo
