#pragma once
// HMAC-SHA-256 and SHA-256 (libsodium) as sinks of the canonical message, and hex and base64 texts of digests and
// keys.

#include "readerlibs/common/Canonical.h"

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace kivo::krl {

using Digest = std::array<unsigned char, 32>;

class HmacSha256Sink : public ByteSink {
public:
    explicit HmacSha256Sink(const unsigned char* key, size_t keySize);
    ~HmacSha256Sink() override;
    void update(const unsigned char* data, size_t size) override;
    Digest final();

private:
    crypto_auth_hmacsha256_state m_state;
};

class Sha256Sink : public ByteSink {
public:
    Sha256Sink();
    void update(const unsigned char* data, size_t size) override;
    Digest final();

private:
    crypto_hash_sha256_state m_state;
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
