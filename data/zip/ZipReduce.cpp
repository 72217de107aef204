/*
 * Decodes a reduced entry in one pass. All 256 follower sets are read first; then each decoded
 * byte goes straight into a four-state machine that writes literals to out or copies earlier
 * output. The set used for a byte is chosen by the byte decoded before it, DLE, length and
 * distance bytes included, so a single wrong byte misdirects what follows.
 */
#include "data/zip/ZipReduce.h"

#include "data/zip/ZipBits.h"

#include <array>
#include <new>

namespace kivo {

namespace {

constexpr int kDle = 144;
constexpr int kMaxFollowers = 32;

} // namespace

int ReduceIndexBits(int n)
{
    int bits = 1;
    // For n = 5 this stops at 3 bits, as 8 >= 5.
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

bool Unreduce(TZipBitReader& in, int factor, qint64 size, QByteArray& out, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (factor < 1 || factor > 4)
        return fail(QStringLiteral("Init_UnReduce failed"));
    struct FollowerSet {
        int count = 0;
        int bits = 0;
        std::array<quint8, kMaxFollowers> bytes {};
    };
    std::array<FollowerSet, 256> sets;
    try {
        out.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Init_UnReduce failed"));
    }
    for (int x = 255; x >= 0; --x) {
        FollowerSet& s = sets[size_t(x)];
        s.count = int(in.Bits(6));
        // Six bits can say up to 63, more than bytes can hold, so the count is checked before the
        // loop below writes.
        if (s.count > kMaxFollowers)
            return fail(QStringLiteral("unreduce error (follower set of %1 bytes)!").arg(s.count));
        s.bits = s.count > 0 ? ReduceIndexBits(s.count) : 0;
        for (int i = 0; i < s.count; ++i)
            s.bytes[size_t(i)] = quint8(in.Bits(8));
    }
    if (in.Overrun())
        return fail(ZipDataEndsEarlyText());

    const int lengthMask = 0xFF >> factor;
    char* o = out.data();
    qint64 pos = 0;
    int last = 0;
    int state = 0;
    int v = 0;
    int length = 0;
    while (pos < size) {
        int c;
        const FollowerSet& s = sets[size_t(last)];
        // An empty set has no flag bit in the stream, so the test of count must come first:
        // reading a bit here would shift everything after it.
        if (s.count == 0 || in.Bits(1)) {
            c = int(in.Bits(8));
        } else {
            const int i = int(in.Bits(s.bits));
            // A set of 5 has 3-bit indexes, so 5 to 7 can occur and name nothing. After an overrun
            // the index means nothing, and the early end is reported below instead.
            if (i >= s.count && !in.Overrun())
                return fail(QStringLiteral("unreduce error (follower %1 of %2)!").arg(i).arg(s.count));
            c = s.bytes[size_t(i < s.count ? i : 0)];
        }
        if (in.Overrun())
            return fail(ZipDataEndsEarlyText());
        last = c;
        switch (state) {
        case 0:
            if (c == kDle)
                state = 1;
            else
                o[pos++] = char(c);
            break;
        case 1:
            if (c == 0) {
                o[pos++] = char(kDle);
                state = 0;
            } else {
                // With factor 2 the mask is 63: v = 0x7F gives length 63, so one more length byte
                // follows. If that is 10, the copy is 73 + 3 = 76 bytes, from a distance of 256 +
                // c + 1.
                v = c;
                length = v & lengthMask;
                state = length == lengthMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            const qint64 distance = qint64(v >> (8 - factor)) * 256 + c + 1;
            // Copied byte by byte because source and target may overlap: distance 1 repeats the
            // last byte. A match that runs past size is cut there.
            for (int n = length + 3; n > 0 && pos < size; --n, ++pos)
                o[pos] = pos >= distance ? o[pos - distance] : char(0);
            state = 0;
            break;
        }
        }
    }
    return true;
}

} // namespace kivo
