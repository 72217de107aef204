/*
 * Computes SHA-256 and HMAC-SHA-256 over data fed in pieces, and turns digests and raw bytes into
 * hex or base64 text. A Sha256 settles at construction on one of two engines and stays with it:
 * m_portable serves libsodium, while m_words, m_block, m_filled and m_total serve compressBlocks.
 * The order is updates first, then a single final, which pads the running state and so uses it up.
 * The HMAC sink nests two such hashes, the inner one fed as the message arrives and the outer one
 * built in final.
 */
#include "readerlibs/common/Digest.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace kivo::krl {

namespace {

constexpr uint32_t kInitial[8]
    = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The 16-byte alignment is required: compressBlocks reads this table four words at a time with
// _mm_load_si128, which faults on an unaligned address.
alignas(16) constexpr uint32_t kRound[64] = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7,
    0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
    0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c,
    0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#if defined(__x86_64__)
bool hasShaInstructions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // compressBlocks also uses byte shuffles and alignr (SSSE3) and blends (SSE4.1), so the SHA
    // bit alone is not enough.
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

// The blocks through the SHA extensions: the state kept as ABEF and CDGH, four rounds per step, the message
// schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compressBlocks(
    uint32_t state[8], const unsigned char* data, size_t blocks)
{
    // Reverses the bytes within each 32-bit word, since SHA-256 reads its message big-endian: the
    // bytes 61 62 63 80 become the word 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1); // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B); // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i w[16];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        // w[i] holds the schedule words 4i to 4i+3. The alignr picks the four words that lie seven
        // back: for i = 4, which makes words 16 to 19, it yields words 9 to 12.
        for (int i = 4; i < 16; ++i) {
            const __m128i x
                = _mm_add_epi32(_mm_sha256msg1_epu32(w[i - 4], w[i - 3]), _mm_alignr_epi8(w[i - 1], w[i - 2], 4));
            w[i] = _mm_sha256msg2_epu32(x, w[i - 1]);
        }
        // Each rnds2 runs two rounds on the low two words of its message, so the shuffle brings
        // the upper two down for the second call. The two calls swap the roles of the registers
        // twice, which leaves state0 as ABEF and state1 as CDGH again.
        for (int i = 0; i < 16; ++i) {
            const __m128i message
                = _mm_add_epi32(w[i], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * i])));
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(message, 0x0E));
        }
        // SHA-256 adds the state from before the block to the result of its rounds; the next block
        // starts from that sum.
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B); // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1); // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8); // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#else
bool hasShaInstructions()
{
    return false;
}

// Only there to link: hasShaInstructions is false here, so m_fast is false and update returns
// before any call to it.
void compressBlocks(uint32_t*, const unsigned char*, size_t) { }
#endif

} // namespace

bool Sha256::accelerated()
{
    // The processor is asked once, on the first call; the language makes this initialisation
    // thread-safe.
    static const bool fast = hasShaInstructions();
    return fast;
}

Sha256::Sha256()
    : m_fast(accelerated())
{
    if (m_fast)
        std::memcpy(m_words, kInitial, sizeof m_words);
    else
        crypto_hash_sha256_init(&m_portable);
}

// The state and the buffered bytes can derive from an HMAC key, so both engines' memory is
// cleared. sodium_memzero is used because a plain memset before the end of an object may be
// optimised away.
Sha256::~Sha256()
{
    sodium_memzero(&m_portable, sizeof m_portable);
    sodium_memzero(m_words, sizeof m_words);
    sodium_memzero(m_block, sizeof m_block);
}

// Fills a partly used block first, then compresses whole blocks straight from the input, and keeps
// the rest. With 10 bytes buffered and 150 coming in, 54 complete the block, 64 are compressed in
// place and 32 stay in m_block. On the fast path m_filled is below 64 on return.
void Sha256::update(const unsigned char* data, size_t size)
{
    if (!m_fast) {
        crypto_hash_sha256_update(&m_portable, data, size);
        return;
    }
    m_total += size;
    if (m_filled > 0) {
        const size_t taken = std::min(size, sizeof m_block - m_filled);
        std::memcpy(m_block + m_filled, data, taken);
        m_filled += taken;
        data += taken;
        size -= taken;
        // Without this return the code below would set m_filled to 0 and lose the bytes just
        // buffered.
        if (m_filled < sizeof m_block)
            return;
        compressBlocks(m_words, m_block, 1);
        m_filled = 0;
    }
    if (size >= 64) {
        compressBlocks(m_words, data, size / 64);
        data += size / 64 * 64;
        size %= 64;
    }
    std::memcpy(m_block, data, size);
    m_filled = size;
}

Digest Sha256::final()
{
    Digest d {};
    if (!m_fast) {
        crypto_hash_sha256_final(&m_portable, d.data());
        return d;
    }
    // Taken before the padding goes through update, which adds to m_total as well.
    const uint64_t bits = m_total * 8;
    unsigned char tail[72] = {0x80};
    // The marker byte, the zeros and the 8-byte length must end on a block boundary. With 3 bytes
    // buffered the padding is 53 and 3 + 53 + 8 = 64; with 60 there is no room left for the
    // length, so it is 60 and the sum 128. The longest case, 56 buffered, needs 64 + 8 = 72 bytes,
    // the size of tail.
    const size_t padding = (m_filled < 56 ? 56 : 120) - m_filled;
    for (int i = 0; i < 8; ++i)
        tail[padding + size_t(i)] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    update(tail, padding + 8);
    for (size_t i = 0; i < 8; ++i)
        for (size_t b = 0; b < 4; ++b)
            d[4 * i + b] = static_cast<unsigned char>(m_words[i] >> (24 - 8 * b));
    return d;
}

// HMAC (RFC 2104) over the SHA-256 above; a key longer than a block is hashed first.
HmacSha256Sink::HmacSha256Sink(const unsigned char* key, size_t keySize)
{
    unsigned char block[64] = {};
    if (keySize > sizeof block) {
        Sha256 hashed;
        hashed.update(key, keySize);
        const Digest d = hashed.final();
        std::memcpy(block, d.data(), d.size());
    } else if (keySize > 0) {
        std::memcpy(block, key, keySize);
    }
    unsigned char innerPad[64];
    // Both pads come from the same block: a key byte 0x0b gives 0x3d in the inner pad and 0x57 in
    // the outer.
    for (size_t i = 0; i < sizeof block; ++i) {
        innerPad[i] = block[i] ^ 0x36;
        m_outerPad[i] = block[i] ^ 0x5c;
    }
    // The pad is exactly one block and must come before any message byte, hence here and not in
    // update.
    m_inner.update(innerPad, sizeof innerPad);
    sodium_memzero(block, sizeof block);
    sodium_memzero(innerPad, sizeof innerPad);
}

HmacSha256Sink::~HmacSha256Sink()
{
    sodium_memzero(m_outerPad, sizeof m_outerPad);
}

void HmacSha256Sink::update(const unsigned char* data, size_t size)
{
    m_inner.update(data, size);
}

// Hashes the outer pad followed by the inner digest. It finishes m_inner, so it can be called once
// per sink.
Digest HmacSha256Sink::final()
{
    const Digest inner = m_inner.final();
    Sha256 outer;
    outer.update(m_outerPad, sizeof m_outerPad);
    outer.update(inner.data(), inner.size());
    return outer.final();
}

std::string toHex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256Sink s;
    s.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return toHex(s.final());
}

// Upper-case digits are refused, so a digest has a single accepted spelling, the one toHex writes.
bool isDigestHex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string toBase64(const unsigned char* data, size_t size)
{
    // The encoded length counts the terminating NUL: 32 bytes give 45, of which 44 remain after
    // the resize.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the NUL
    return out;
}

bool fromBase64(std::string_view text, unsigned char* out, size_t size)
{
    size_t decoded = 0;
    // Given an end pointer, sodium_base642bin stops at a foreign character without failing, so the
    // comparison with the end of the text is what refuses trailing characters. Use out only when
    // the result is true.
    const char* end = nullptr;
    // Only the canonical text: no blanks to skip, nothing after it, and the exact length.
    return text.size() == sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL) - 1
        && sodium_base642bin(
               out, size, text.data(), text.size(), nullptr, &decoded, &end, sodium_base64_VARIANT_ORIGINAL)
        == 0
        && decoded == size && end == text.data() + text.size();
}

} // namespace kivo::krl
