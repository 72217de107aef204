#include "tests/data/zip/TestEncoders.h"

#include "data/zip/ZipExplode.h"
#include "data/zip/ZipReduce.h"

#include <algorithm>
#include <array>
#include <queue>

namespace kivo::test {

void BitWriter::Put(quint32 value, int bits)
{
    m_acc |= quint64(value & ((quint64(1) << bits) - 1)) << m_count;
    m_count += bits;
    while (m_count >= 8) {
        m_out.append(char(m_acc & 0xFF));
        m_acc >>= 8;
        m_count -= 8;
    }
}

QByteArray BitWriter::Finish()
{
    if (m_count > 0)
        m_out.append(char(m_acc & 0xFF));
    m_acc = 0;
    m_count = 0;
    return m_out;
}

std::vector<int> LimitedCodeLengths(std::vector<quint64> counts, int maxBits)
{
    const size_t n = counts.size();
    for (;;) {
        // Huffman tree over nodes: leaves 0..n-1, inner nodes after; depth by walking parents.
        std::vector<int> parent(2 * n, -1);
        using Item = std::pair<quint64, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (size_t i = 0; i < n; ++i)
            queue.push({counts[i] + 1, int(i)});
        int next = int(n);
        while (queue.size() > 1) {
            const Item a = queue.top();
            queue.pop();
            const Item b = queue.top();
            queue.pop();
            parent[size_t(a.second)] = next;
            parent[size_t(b.second)] = next;
            queue.push({a.first + b.first, next++});
        }
        std::vector<int> lengths(n, 0);
        int longest = 0;
        for (size_t i = 0; i < n; ++i) {
            int d = 0;
            for (int p = int(i); parent[size_t(p)] >= 0; p = parent[size_t(p)])
                ++d;
            lengths[i] = std::max(d, 1);
            longest = std::max(longest, lengths[i]);
        }
        if (longest <= maxBits)
            return lengths;
        for (quint64& c : counts)
            c /= 2;
    }
}

int ImplodeFlags(bool bigWindow, bool literalTree)
{
    return (bigWindow ? 0x02 : 0) | (literalTree ? 0x04 : 0);
}

namespace {

struct Match {
    int length = 0;
    int distance = 0;
};

// Longest earlier match at pos within the window, by plain search over a hash chain of two-byte prefixes.
class MatchFinder {
public:
    MatchFinder(const QByteArray& data, int window, int maxLength)
        : m_data(data)
        , m_window(window)
        , m_maxLength(maxLength)
        , m_head(65536, -1)
        , m_prev(size_t(data.size()), -1)
    { }

    Match Find(int pos) const
    {
        Match best;
        if (pos + 1 >= m_data.size())
            return best;
        const int limit = std::min<int>(m_maxLength, int(m_data.size()) - pos);
        int tries = 64;
        for (int cand = m_head[key(pos)]; cand >= 0 && pos - cand <= m_window && tries-- > 0;
             cand = m_prev[size_t(cand)]) {
            int len = 0;
            while (len < limit && m_data[cand + len] == m_data[pos + len])
                ++len;
            if (len > best.length) {
                best.length = len;
                best.distance = pos - cand;
            }
        }
        return best;
    }

    void Insert(int pos)
    {
        if (pos + 1 >= m_data.size())
            return;
        m_prev[size_t(pos)] = m_head[key(pos)];
        m_head[key(pos)] = pos;
    }

private:
    size_t key(int pos) const { return size_t(quint8(m_data[pos])) << 8 | quint8(m_data[pos + 1]); }

    const QByteArray& m_data;
    int m_window;
    int m_maxLength;
    std::vector<int> m_head;
    std::vector<int> m_prev;
};

void writeTree(BitWriter& out, const std::vector<int>& lengths)
{
    std::vector<int> bytes;
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == lengths[i] && run < 16)
            ++run;
        bytes.push_back(int(run - 1) << 4 | (lengths[i] - 1));
        i += run;
    }
    out.Put(quint32(bytes.size() - 1), 8);
    for (int b : bytes)
        out.Put(quint32(b), 8);
}

} // namespace

QByteArray Implode(const QByteArray& data, bool bigWindow, bool literalTree)
{
    const int window = bigWindow ? 8192 : 4096;
    const int lowBits = bigWindow ? 7 : 6;
    const int minMatch = literalTree ? 3 : 2;
    const int maxLength = minMatch + 63 + 255;
    struct Token {
        bool literal;
        int value; // byte, or length
        int distance;
    };
    std::vector<Token> tokens;
    MatchFinder finder(data, window, maxLength);
    for (int pos = 0; pos < data.size();) {
        const Match m = finder.Find(pos);
        if (m.length >= minMatch) {
            tokens.push_back({false, m.length, m.distance});
            for (int i = 0; i < m.length; ++i)
                finder.Insert(pos + i);
            pos += m.length;
        } else {
            tokens.push_back({true, quint8(data[pos]), 0});
            finder.Insert(pos);
            ++pos;
        }
    }
    std::vector<quint64> literalCounts(256, 0), lengthCounts(64, 0), distanceCounts(64, 0);
    for (const Token& t : tokens) {
        if (t.literal) {
            ++literalCounts[size_t(t.value)];
        } else {
            ++lengthCounts[size_t(std::min(t.value - minMatch, 63))];
            ++distanceCounts[size_t((t.distance - 1) >> lowBits)];
        }
    }
    std::vector<TShannonFanoCode> literalCodes, lengthCodes, distanceCodes;
    const std::vector<int> literalLengths = LimitedCodeLengths(literalCounts, kExplodeMaxCodeBits);
    const std::vector<int> lengthLengths = LimitedCodeLengths(lengthCounts, kExplodeMaxCodeBits);
    const std::vector<int> distanceLengths = LimitedCodeLengths(distanceCounts, kExplodeMaxCodeBits);
    BuildShannonFanoCodes(literalLengths, literalCodes);
    BuildShannonFanoCodes(lengthLengths, lengthCodes);
    BuildShannonFanoCodes(distanceLengths, distanceCodes);

    BitWriter out;
    if (literalTree)
        writeTree(out, literalLengths);
    writeTree(out, lengthLengths);
    writeTree(out, distanceLengths);
    auto put = [&](const TShannonFanoCode& c) { out.Put(c.Code, c.Bits); };
    for (const Token& t : tokens) {
        if (t.literal) {
            out.Put(1, 1);
            if (literalTree)
                put(literalCodes[size_t(t.value)]);
            else
                out.Put(quint32(t.value), 8);
            continue;
        }
        const int d = t.distance - 1;
        const int l = t.value - minMatch;
        out.Put(0, 1);
        out.Put(quint32(d), lowBits);
        put(distanceCodes[size_t(d >> lowBits)]);
        put(lengthCodes[size_t(std::min(l, 63))]);
        if (l >= 63)
            out.Put(quint32(l - 63), 8);
    }
    return out.Finish();
}

QByteArray Reduce(const QByteArray& data, int factor)
{
    constexpr int kDle = 144;
    const int lengthMask = 0xFF >> factor;
    const int window = 256 << factor;
    const int maxLength = 3 + lengthMask + 255;

    // Stage 1: DLE sequences for matches of 3 or more.
    QByteArray middle;
    MatchFinder finder(data, window, maxLength);
    for (int pos = 0; pos < data.size();) {
        const Match m = finder.Find(pos);
        const int length = m.length - 3;
        const int high = (m.distance - 1) >> 8;
        // A first byte of 0 after DLE stands for the DLE byte itself, so such a match cannot be sent.
        const bool usable = m.length >= 3 && (high > 0 || length > 0);
        if (!usable) {
            const char c = data[pos];
            middle.append(c);
            if (quint8(c) == kDle)
                middle.append(char(0));
            finder.Insert(pos);
            ++pos;
            continue;
        }
        middle.append(char(kDle));
        middle.append(char(high << (8 - factor) | std::min(length, lengthMask)));
        if (length >= lengthMask)
            middle.append(char(length - lengthMask));
        middle.append(char((m.distance - 1) & 0xFF));
        for (int i = 0; i < m.length; ++i)
            finder.Insert(pos + i);
        pos += m.length;
    }

    // Stage 2: follower sets of the most frequent successors.
    std::vector<std::array<quint64, 256>> pairs(256);
    for (auto& row : pairs)
        row.fill(0);
    int last = 0;
    for (char ch : middle) {
        ++pairs[size_t(last)][quint8(ch)];
        last = quint8(ch);
    }
    std::vector<std::vector<int>> sets(256);
    for (int x = 0; x < 256; ++x) {
        std::vector<int> order;
        for (int y = 0; y < 256; ++y)
            if (pairs[size_t(x)][size_t(y)] > 1)
                order.push_back(y);
        std::stable_sort(order.begin(), order.end(),
            [&](int a, int b) { return pairs[size_t(x)][size_t(a)] > pairs[size_t(x)][size_t(b)]; });
        if (order.size() > 32)
            order.resize(32);
        sets[size_t(x)] = order;
    }
    BitWriter out;
    for (int x = 255; x >= 0; --x) {
        out.Put(quint32(sets[size_t(x)].size()), 6);
        for (int y : sets[size_t(x)])
            out.Put(quint32(y), 8);
    }
    last = 0;
    for (char ch : middle) {
        const int c = quint8(ch);
        const std::vector<int>& s = sets[size_t(last)];
        if (s.empty()) {
            out.Put(quint32(c), 8);
        } else {
            const auto it = std::find(s.begin(), s.end(), c);
            if (it == s.end()) {
                out.Put(1, 1);
                out.Put(quint32(c), 8);
            } else {
                out.Put(0, 1);
                out.Put(quint32(it - s.begin()), ReduceIndexBits(int(s.size())));
            }
        }
        last = c;
    }
    return out.Finish();
}

} // namespace kivo::test
