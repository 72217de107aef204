#include "data/zip/ZipShrink.h"

#include "data/zip/ZipBits.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kivo {

namespace {

constexpr int kFirstFree = 257;
constexpr int kControlCode = 256;
constexpr int kInitialBits = 9;
constexpr int kMaxBits = 13;
// Open addressing over at most 7935 dynamic codes: twice as many slots keep probes short. A slot holds the key
// (prefix << 8 | byte) + 1 above the code, so a probe reads one word; 0 marks an empty slot.
constexpr int kHashBits = 14;
constexpr quint32 kHashSize = 1u << kHashBits;
constexpr int kSlotCodeBits = 16;

class ShrinkEncoder {
public:
    ShrinkEncoder(qint64 inputSize)
        : m_parent(kLzwTableSize, 0)
        , m_value(kLzwTableSize, 0)
        , m_inUse(kLzwTableSize, 0)
        , m_children(kLzwTableSize, 0)
        , m_slots(kHashSize, 0)
    {
        // Most data shrinks; what does not grows the buffer once or twice.
        m_out.resize(qsizetype(inputSize - inputSize / 4 + 64));
        m_leaves.reserve(kLzwTableSize);
    }

    QByteArray Run(const unsigned char* data, qint64 size, const TShrinkProgress& progress)
    {
        if (size <= 0)
            return QByteArray();
        int w = data[0];
        if (progress)
            progress(1);
        for (qint64 i = 1; i < size; ++i) {
            const int k = data[i];
            for (;;) {
                const int found = lookup(w, k);
                if (found >= 0) {
                    w = found;
                    break;
                }
                if (m_nextFree < kLzwTableSize) {
                    emitCode(w);
                    add(w, k);
                    w = k;
                    break;
                }
                // The table is full, and decoders expect a partial clear before they must add the next code. The
                // code sent before it must survive the clear: a leaf would be freed while the entry after the
                // clear names it as prefix, which decoders resolve differently. So a leaf is sent as its prefix
                // (never a leaf) and its last byte starts the next string.
                if (w < kControlCode || m_children[size_t(w)] > 0) {
                    emitCode(w);
                    clearAndAdd(w, k);
                    w = k;
                    break;
                }
                const int prefix = m_parent[size_t(w)];
                const int last = m_value[size_t(w)];
                emitCode(prefix);
                clearAndAdd(prefix, last);
                w = last;
            }
            if (progress)
                progress(i + 1);
        }
        emitCode(w);
        while (m_pending > 0) {
            ensureRoom();
            m_out[m_length++] = char(m_acc & 0xFF);
            m_acc >>= 8;
            m_pending = std::max(m_pending - 8, 0);
        }
        m_out.resize(m_length);
        return m_out;
    }

private:
    static quint32 slotOf(quint32 key) { return (key * 2654435761u) >> (32 - kHashBits); }
    static quint32 keyOf(int prefix, int byte) { return (quint32(prefix) << 8 | quint32(byte)) + 1; }

    int lookup(int prefix, int byte) const
    {
        const quint32 key = keyOf(prefix, byte);
        for (quint32 s = slotOf(key);; s = (s + 1) & (kHashSize - 1)) {
            const quint64 slot = m_slots[s];
            if (slot == 0)
                return -1;
            if (quint32(slot >> kSlotCodeBits) == key)
                return int(slot & 0xFFFF);
        }
    }

    void insert(int prefix, int byte, int code)
    {
        const quint32 key = keyOf(prefix, byte);
        quint32 s = slotOf(key);
        while (m_slots[s] != 0)
            s = (s + 1) & (kHashSize - 1);
        m_slots[s] = quint64(key) << kSlotCodeBits | quint64(code);
    }

    void add(int prefix, int byte)
    {
        const int code = m_nextFree;
        m_parent[size_t(code)] = quint16(prefix);
        m_value[size_t(code)] = quint8(byte);
        m_inUse[size_t(code)] = 1;
        if (prefix >= kFirstFree)
            ++m_children[size_t(prefix)];
        insert(prefix, byte, code);
        do
            ++m_nextFree;
        while (m_nextFree < kLzwTableSize && m_inUse[size_t(m_nextFree)]);
    }

    void clearAndAdd(int prefix, int byte)
    {
        putBits(kControlCode, m_bits);
        putBits(2, m_bits);
        partialClear();
        add(prefix, byte);
    }

    void partialClear()
    {
        // Collected without a branch per code: whether a code is a leaf follows no pattern.
        m_leaves.resize(kLzwTableSize);
        size_t count = 0;
        for (int c = kFirstFree; c < kLzwTableSize; ++c) {
            m_leaves[count] = c;
            count += size_t(m_inUse[size_t(c)] & (m_children[size_t(c)] == 0));
        }
        m_leaves.resize(count);
        for (int c : m_leaves) {
            m_inUse[size_t(c)] = 0;
            if (m_parent[size_t(c)] >= kFirstFree)
                --m_children[size_t(m_parent[size_t(c)])];
        }
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_nextFree = kLzwTableSize;
        for (int c = kLzwTableSize - 1; c >= kFirstFree; --c) {
            if (m_inUse[size_t(c)])
                insert(m_parent[size_t(c)], m_value[size_t(c)], c);
            else
                m_nextFree = c;
        }
    }

    void emitCode(int code)
    {
        while (code >= (1 << m_bits) && m_bits < kMaxBits) {
            putBits(kControlCode, m_bits);
            putBits(1, m_bits);
            ++m_bits;
        }
        putBits(code, m_bits);
    }

    // Codes gather in a 64-bit word that goes out four bytes at a time.
    void putBits(int value, int n)
    {
        m_acc |= quint64(value) << m_pending;
        m_pending += n;
        if (m_pending >= 32) {
            ensureRoom();
            const quint32 word = qToLittleEndian(quint32(m_acc));
            std::memcpy(m_out.data() + m_length, &word, 4);
            m_length += 4;
            m_acc >>= 32;
            m_pending -= 32;
        }
    }

    void ensureRoom()
    {
        if (m_length + 4 > m_out.size())
            m_out.resize(m_out.size() * 2 + 64);
    }

    std::vector<quint16> m_parent;
    std::vector<quint8> m_value;
    std::vector<quint8> m_inUse;
    std::vector<quint16> m_children; // in-use codes that have this code as prefix
    std::vector<quint64> m_slots;
    int m_nextFree = kFirstFree;
    int m_bits = kInitialBits;
    quint64 m_acc = 0;
    int m_pending = 0;
    QByteArray m_out;
    qsizetype m_length = 0;
    std::vector<int> m_leaves;
};

// The string table an unshrink builds as it reads, as the encoder built it.
class ShrinkDecoder {
public:
    // Raises std::bad_alloc without memory for the table.
    void Init()
    {
        m_parent.assign(kLzwTableSize, -1);
        m_value.assign(kLzwTableSize, 0);
        m_inUse.assign(kLzwTableSize, 0);
        m_stack.assign(kLzwStackSize, 0);
        for (int c = 0; c < kControlCode; ++c) {
            m_inUse[size_t(c)] = 1;
            m_value[size_t(c)] = quint8(c);
        }
    }

    // The encoder's partial clear: every string that is no prefix of another is freed.
    void PartialClear()
    {
        std::vector<quint8> hasChild(kLzwTableSize, 0);
        for (int c = kFirstFree; c < kLzwTableSize; ++c)
            if (m_inUse[size_t(c)] && m_parent[size_t(c)] >= kFirstFree)
                hasChild[size_t(m_parent[size_t(c)])] = 1;
        for (int c = kFirstFree; c < kLzwTableSize; ++c)
            if (m_inUse[size_t(c)] && !hasChild[size_t(c)])
                m_inUse[size_t(c)] = 0;
        m_nextFree = kFirstFree;
        while (m_nextFree < kLzwTableSize && m_inUse[size_t(m_nextFree)])
            ++m_nextFree;
    }

    // Writes the string of a code into o[pos, size) and enters the previous string followed by this one's first
    // byte; false, with the reason, for a code that names no string.
    bool Expand(int code, char* o, qint64& pos, qint64 size, QString& error)
    {
        if (code >= kLzwTableSize) {
            error = QStringLiteral("uncompress error (CurrCode > LZW_TABLE_SIZE)!");
            return false;
        }
        int start = code;
        bool repeatFirst = false;
        if (!m_inUse[size_t(code)]) {
            // The code the encoder has just made from the previous string and its own first byte.
            if (m_prev < 0 || code != m_nextFree) {
                error = QStringLiteral("uncompress error (code %1 is not defined)!").arg(code);
                return false;
            }
            start = m_prev;
            repeatFirst = true;
        }
        int sp = 0;
        int c = start;
        while (c >= kFirstFree) {
            if (sp >= kLzwStackSize) {
                error = QStringLiteral("uncompress error (StackIdx > LZW_STACK_SIZE) (%1)!").arg(sp + 1);
                return false;
            }
            m_stack[size_t(sp++)] = m_value[size_t(c)];
            c = m_parent[size_t(c)];
            if (c < 0) {
                error = QStringLiteral("uncompress error (code %1 is not defined)!").arg(code);
                return false;
            }
        }
        const quint8 first = quint8(c);
        o[pos++] = char(first);
        while (sp > 0 && pos < size)
            o[pos++] = char(m_stack[size_t(--sp)]);
        if (repeatFirst && pos < size)
            o[pos++] = char(first);
        if (m_prev >= 0 && m_nextFree < kLzwTableSize) {
            m_parent[size_t(m_nextFree)] = qint16(m_prev);
            m_value[size_t(m_nextFree)] = first;
            m_inUse[size_t(m_nextFree)] = 1;
            do
                ++m_nextFree;
            while (m_nextFree < kLzwTableSize && m_inUse[size_t(m_nextFree)]);
        }
        m_prev = code;
        return true;
    }

private:
    std::vector<qint16> m_parent;
    std::vector<quint8> m_value;
    std::vector<quint8> m_inUse;
    std::vector<quint8> m_stack;
    int m_nextFree = kFirstFree;
    int m_prev = -1;
};

} // namespace

QByteArray Shrink(const char* data, qint64 size, const TShrinkProgress& progress)
{
    ShrinkEncoder encoder(size);
    return encoder.Run(reinterpret_cast<const unsigned char*>(data), size, progress);
}

bool Unshrink(TZipBitReader& in, qint64 size, QByteArray& out, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    ShrinkDecoder decoder;
    try {
        decoder.Init();
        out.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("LZW_Init failed"));
    }
    char* o = out.data();
    qint64 pos = 0;
    int bits = kInitialBits;
    // Codes wider than 16 bits cannot name a table entry; the width stops there.
    constexpr int kWidestCode = 16;
    QString problem;
    while (pos < size) {
        const int code = int(in.Bits(bits));
        if (in.Overrun())
            return fail(ZipDataEndsEarlyText());
        if (code == kControlCode) {
            const int sub = int(in.Bits(bits));
            if (in.Overrun())
                return fail(ZipDataEndsEarlyText());
            if (sub == 1) {
                if (bits < kWidestCode)
                    ++bits;
            } else if (sub == 2) {
                decoder.PartialClear();
            } else {
                return fail(QStringLiteral("unknown compression code found during uncompress!"));
            }
            continue;
        }
        if (!decoder.Expand(code, o, pos, size, problem))
            return fail(problem);
    }
    return true;
}

} // namespace kivo
