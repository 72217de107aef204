/*
 * Decodes an Implode entry into a buffer of the size the caller gives. The stream opens with two
 * or three trees stored as code lengths; these become bit-reversed codes, then lookup tables
 * indexed by the next bits of the stream. The main loop then reads literals and matches until the
 * buffer is full, copying matches from the output already written. The trees must be read in their
 * stored order, before any data.
 */
#include "data/zip/ZipExplode.h"

#include "data/zip/ZipBits.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace kivo {

namespace {

constexpr quint32 kCodeSpace = 1u << kExplodeMaxCodeBits;

QString badTree()
{
    return QStringLiteral("Bad_SF_Tree error!");
}

QString badData()
{
    return QStringLiteral("Bad_SF_Data error!");
}

// The bit reader delivers the first stream bit lowest, while codes are built with it highest.
// Three bits 110 (6) become 011 (3).
quint16 reverseBits(quint32 code, int bits)
{
    quint32 r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return quint16(r);
}

// A decoding table indexed by the next maxBits bits of the stream: value in the low 16 bits, code length above;
// 0 marks bits that start no code.
class SFTable {
public:
    bool Build(const std::vector<int>& lengths)
    {
        std::vector<TShannonFanoCode> codes;
        if (!BuildShannonFanoCodes(lengths, codes))
            return false;
        m_bits = 0;
        for (const TShannonFanoCode& c : codes)
            m_bits = std::max(m_bits, int(c.Bits));
        m_entries.assign(size_t(1) << m_bits, 0);
        for (size_t v = 0; v < codes.size(); ++v) {
            // The length is at least 1, so even value 0 gives a nonzero entry and cannot be taken
            // for an unused slot.
            const quint32 entry = quint32(v) | quint32(codes[v].Bits) << 16;
            // Bits above a short code belong to what follows, so each of their combinations gets
            // the entry: code 1 of 2 bits in a 3-bit table fills slots 1 and 5.
            for (quint32 i = codes[v].Code; i < m_entries.size(); i += 1u << codes[v].Bits) {
                if (m_entries[i] != 0)
                    return false; // one code is the start of another
                m_entries[i] = entry;
            }
        }
        return true;
    }

    // The next value, or -1 for bits that start no code.
    int Decode(TZipBitReader& in) const
    {
        const quint32 e = m_entries[in.Peek(m_bits)];
        if (e == 0)
            return -1;
        in.Drop(int(e >> 16));
        return int(e & 0xFFFF);
    }

private:
    int m_bits = 0;
    std::vector<quint32> m_entries;
};

// A stored tree: a byte with the number of bytes minus one, then bytes of (values - 1) << 4 | (length - 1).
bool readTree(TZipBitReader& in, int values, SFTable& table)
{
    const int bytes = int(in.Bits(8)) + 1;
    std::vector<int> lengths;
    lengths.reserve(size_t(values));
    for (int i = 0; i < bytes; ++i) {
        const int b = int(in.Bits(8));
        // Byte 0x23 stands for three values in a row with codes of 4 bits.
        const int count = (b >> 4) + 1;
        const int length = (b & 0x0F) + 1;
        if (int(lengths.size()) + count > values)
            return false;
        lengths.insert(lengths.end(), size_t(count), length);
    }
    if (in.Overrun() || int(lengths.size()) != values)
        return false;
    return table.Build(lengths);
}

} // namespace

bool BuildShannonFanoCodes(const std::vector<int>& lengths, std::vector<TShannonFanoCode>& codes)
{
    const int n = int(lengths.size());
    quint64 space = 0;
    for (int l : lengths) {
        if (l < 1 || l > kExplodeMaxCodeBits)
            return false;
        // A code of length l takes 1 / 2^l of the code space. Lengths that need more than the
        // whole are refused; gaps are let through, and Decode answers -1 for them.
        space += kCodeSpace >> l;
    }
    if (n == 0 || space > kCodeSpace)
        return false;
    // Sorted by length, equal lengths in stored order; codes count up from the longest.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[size_t(a)] < lengths[size_t(b)]; });
    codes.assign(size_t(n), TShannonFanoCode());
    quint32 code = 0;
    quint32 increment = 0;
    int lastLength = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int v = order[size_t(i)];
        const int length = lengths[size_t(v)];
        // This adds the step of the code before, so it must come before increment changes. Lengths
        // 1, 2, 2 give, from the last value back, 0, 16384 and 32768, that is the codes 00, 01 and
        // 1.
        code += increment;
        if (length != lastLength) {
            lastLength = length;
            increment = 1u << (kExplodeMaxCodeBits - length);
        }
        // The top length bits of the 16-bit code, first bit read first.
        codes[size_t(v)].Code = reverseBits(code >> (kExplodeMaxCodeBits - length), length);
        codes[size_t(v)].Bits = quint8(length);
    }
    return true;
}

// After false, out may hold partly decoded data and must not be used.
bool Explode(TZipBitReader& in, int generalFlags, qint64 size, QByteArray& out, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const bool bigWindow = generalFlags & 0x02;
    const bool literalTree = generalFlags & 0x04;
    const int lowDistanceBits = bigWindow ? 7 : 6;
    const int minMatch = literalTree ? 3 : 2;
    SFTable literals;
    SFTable lengths;
    SFTable distances;
    try {
        out.resize(qsizetype(size));
        // A truncated tree reads as zeros and can fail like a bad one, so Overrun decides which
        // message is given.
        if ((literalTree && !readTree(in, 256, literals)) || !readTree(in, 64, lengths) || !readTree(in, 64, distances))
            return fail(in.Overrun() ? ZipDataEndsEarlyText() : badTree());
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Init_Explode failed"));
    }

    char* o = out.data();
    qint64 pos = 0;
    while (pos < size) {
        // A 1 bit announces a literal, a 0 bit a match: low distance bits, distance code, length
        // code, in this order.
        if (in.Bits(1)) {
            const int c = literalTree ? literals.Decode(in) : int(in.Bits(8));
            if (c < 0)
                return fail(badData());
            if (in.Overrun())
                return fail(ZipDataEndsEarlyText());
            o[pos++] = char(c);
            continue;
        }
        const int low = int(in.Bits(lowDistanceBits));
        const int high = distances.Decode(in);
        if (high < 0)
            return fail(badData());
        int length = lengths.Decode(in);
        if (length < 0)
            return fail(badData());
        // The top length code is extended by a byte: with a literal tree, 63 and a byte of 10 give
        // 63 + 10 + 3 = 76.
        if (length == 63)
            length += int(in.Bits(8));
        length += minMatch;
        // Past the end the zero bits could go on decoding as matches; this check stops a truncated
        // entry.
        if (in.Overrun())
            return fail(ZipDataEndsEarlyText());
        // With 6 low bits, high 5 and low 3 give 323 + 1 = 324.
        const qint64 distance = qint64(high << lowDistanceBits | low) + 1;
        // Copying must go byte by byte, since a match may overlap its own output: distance 1
        // repeats the last byte. Positions before the start read as zero, and a match running past
        // size is cut off.
        for (; length > 0 && pos < size; --length, ++pos)
            o[pos] = pos >= distance ? o[pos - distance] : char(0);
    }
    return true;
}

} // namespace kivo
