#pragma once
// HMAC-SHA-256 and SHA-256 (libsodium) as sinks of the canonical message, and hex and base64 texts of digests and
// keys.

#include "readerlibs/common/Canonical.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivo::krl {

using Digest = std::array<unsigned char, 32>;

// SHA-256 through the processor's SHA instructions where it has them (several times faster than the portable
// code; a run's hash covers megabytes), else through libsodium: the same digests either way.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const unsigned char* data, size_t size);
    Digest final();
    // Whether this processor takes the SHA instructions.
    static bool accelerated();

private:
    bool m_fast;
    crypto_hash_sha256_state m_portable;
    uint32_t m_words[8];
    unsigned char m_block[64];
    size_t m_filled = 0;
    uint64_t m_total = 0;
};

class HmacSha256Sink : public ByteSink {
public:
    explicit HmacSha256Sink(const unsigned char* key, size_t keySize);
    ~HmacSha256Sink() override;
    void update(const unsigned char* data, size_t size) override;
    Digest final();

private:
    Sha256 m_inner;
    unsigned char m_outerPad[64];
};

class Sha256Sink : public ByteSink {
public:
    void update(const unsigned char* data, size_t size) override { m_hash.update(data, size); }
    Digest final() { return m_hash.final(); }

private:
    Sha256 m_hash;
};

// Lower-case hex.
std::string toHex(const unsigned char* data, size_t size);
inline std::string toHex(const Digest& d)
{
    return toHex(d.data(), d.size());
}
std::string sha256Hex(std::string_view bytes);
// Exactly 64 lower-case hex digits.
bool isDigestHex(std::string_view text);

// Base64 with padding (RFC 4648 alphabet).
std::string toBase64(const unsigned char* data, size_t size);
// True when the text is the base64 form of exactly `size` bytes, which land in out.
bool fromBase64(std::string_view text, unsigned char* out, size_t size);

} // namespace kivo::krl
