#pragma once
// Input of the ZIP decoders: the compressed bytes of one entry, read from a source (the archive through the file
// layer, or bytes in memory) in blocks of 8192 bytes and never beyond the entry's compressed size, taken as bytes or
// as bits, least significant bit first. Reading past the entry gives zero bits and marks the reader as overrun, so
// a decoder never reads the next entry's bytes.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kivo {

namespace io {
class File;
}

// What a decoder reports when its entry ends before all its bytes were decoded.
inline QString ZipDataEndsEarlyText()
{
    return QStringLiteral("compressed data ends early!");
}

class TZipBitReader {
public:
    // Called once per compressed byte as it is taken in, with the bytes left before it (it included).
    using TByteHook = std::function<void(qint64 left)>;
    // Fills `data` with `size` bytes from `offset` (counted from the entry's first byte); false when it cannot.
    using TByteSource = std::function<bool(qint64 offset, char* data, qint64 size)>;

    static constexpr int kBlockSize = 8192;

    TZipBitReader(TByteSource source, qint64 length, TByteHook hook = {});

    // The entry starting at `start` of an open file; the file must outlive the reader.
    static TByteSource FileSource(io::File& file, qint64 start);
    // An entry held in memory; what lies behind its end cannot be read.
    static TByteSource BytesSource(QByteArray bytes);

    // The next n bits (n <= 32).
    quint32 Bits(int n)
    {
        const quint32 v = Peek(n);
        Drop(n);
        return v;
    }
    quint32 Peek(int n)
    {
        if (m_count < n)
            refill();
        return quint32(m_buffer & ((quint64(1) << n) - 1));
    }
    void Drop(int n)
    {
        m_buffer >>= n;
        m_count -= n;
        if (m_count < m_zeroBits) {
            m_overrun = true;
            m_zeroBits = m_count;
        }
    }
    // Whole bytes for Stored entries, at a byte boundary: the count copied.
    qint64 ReadBytes(char* target, qint64 n);

    // More was taken than the entry holds (a truncated entry), or the source failed.
    bool Overrun() const { return m_overrun; }
    bool SourceFailed() const { return m_sourceFailed; }
    qint64 Length() const { return m_length; }

private:
    void refill();
    // The next byte of the entry; -1 past its end.
    int nextByte();
    bool fillBlock();

    TByteSource m_source;
    qint64 m_length;
    qint64 m_left; // bytes of the entry not yet taken from the device
    TByteHook m_hook;
    std::vector<char> m_block;
    qsizetype m_blockPos = 0;
    qsizetype m_blockEnd = 0;
    quint64 m_buffer = 0;
    int m_count = 0; // bits in m_buffer
    int m_zeroBits = 0; // of them, the zeros added past the end
    bool m_overrun = false;
    bool m_sourceFailed = false;
};

} // namespace kivo
