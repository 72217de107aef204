/*
 * Feeds decoders the compressed bytes of one entry from a callback source through two stages, a
 * block buffer and a 64-bit bit buffer. New bytes go above the bits already held, and zeros stand
 * in once the entry is used up or its source fails. Whole-byte reads drain the bit buffer first,
 * then copy from the block.
 */
#include "data/zip/ZipBits.h"

#include "platform/PosixIo.h"

#include <algorithm>
#include <cstring>

namespace kivo {

TZipBitReader::TZipBitReader(TByteSource source, qint64 length, TByteHook hook)
    : m_source(std::move(source))
    , m_length(std::max<qint64>(length, 0))
    , m_left(m_length)
    , m_hook(std::move(hook))
    , m_block(size_t(kBlockSize))
{ }

bool TZipBitReader::fillBlock()
{
    const qint64 want = std::min<qint64>(kBlockSize, m_left);
    if (want <= 0 || !m_source)
        return false;
    // The offset counts bytes already taken, so it is right only once the current block is used
    // up, as both callers check: 10000 bytes are read as 8192 at 0, then 1808 at 8192.
    if (!m_source(m_length - m_left, m_block.data(), want)) {
        m_sourceFailed = true;
        m_left = 0; // what the source cannot give counts as missing
        return false;
    }
    m_blockPos = 0;
    m_blockEnd = qsizetype(want);
    return true;
}

TZipBitReader::TByteSource TZipBitReader::FileSource(io::File& file, qint64 start)
{
    return [&file, start](qint64 offset, char* data, qint64 size) { return file.readAt(start + offset, data, size); };
}

TZipBitReader::TByteSource TZipBitReader::BytesSource(QByteArray bytes)
{
    return [bytes = std::move(bytes)](qint64 offset, char* data, qint64 size) {
        // Subtracting avoids the overflow that offset + size could cause; an offset past the end
        // makes the right side negative and fails too.
        if (offset < 0 || size > bytes.size() - offset)
            return false;
        std::memcpy(data, bytes.constData() + offset, size_t(size));
        return true;
    };
}

int TZipBitReader::nextByte()
{
    if (m_left <= 0)
        return -1;
    if (m_blockPos == m_blockEnd && !fillBlock())
        return -1;
    if (m_hook)
        m_hook(m_left);
    --m_left;
    return static_cast<unsigned char>(m_block[size_t(m_blockPos++)]);
}

void TZipBitReader::refill()
{
    // At 56 bits one more byte still fits into 64; at 57 its top bit would be lost.
    while (m_count <= 56) {
        const int b = nextByte();
        if (b < 0) {
            // Zeros past the end let a decoder peek; taking them marks the overrun (see Drop).
            m_zeroBits += 8;
            m_count += 8;
            continue;
        }
        m_buffer |= quint64(b) << m_count;
        m_count += 8;
    }
}

qint64 TZipBitReader::ReadBytes(char* target, qint64 n)
{
    qint64 done = 0;
    // Whole bytes still in the bit buffer come first.
    while (done < n && m_count - m_zeroBits >= 8) {
        target[done++] = char(m_buffer & 0xFF);
        m_buffer >>= 8;
        m_count -= 8;
    }
    while (done < n) {
        if (m_blockPos == m_blockEnd && !fillBlock())
            break;
        const qint64 run = std::min<qint64>(n - done, m_blockEnd - m_blockPos);
        if (m_hook) {
            // The hook gets the same falling counts here as from nextByte.
            for (qint64 i = 0; i < run; ++i)
                m_hook(m_left - i);
        }
        std::memcpy(target + done, m_block.data() + m_blockPos, size_t(run));
        m_blockPos += qsizetype(run);
        m_left -= run;
        done += run;
    }
    if (done < n)
        m_overrun = true;
    return done;
}

} // namespace kivo
