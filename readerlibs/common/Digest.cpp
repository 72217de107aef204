#include "readerlibs/common/Digest.h"

namespace kivo::krl {

HmacSha256Sink::HmacSha256Sink(const unsigned char* key, size_t keySize)
{
    crypto_auth_hmacsha256_init(&m_state, key, keySize);
}

HmacSha256Sink::~HmacSha256Sink()
{
    sodium_memzero(&m_state, sizeof m_state);
}

void HmacSha256Sink::update(const unsigned char* data, size_t size)
{
    crypto_auth_hmacsha256_update(&m_state, data, size);
}

Digest HmacSha256Sink::final()
{
    Digest d {};
    crypto_auth_hmacsha256_final(&m_state, d.data());
    return d;
}

Sha256Sink::Sha256Sink()
{
    crypto_hash_sha256_init(&m_state);
}

void Sha256Sink::update(const unsigned char* data, size_t size)
{
    crypto_hash_sha256_update(&m_state, data, size);
}

Digest Sha256Sink::final()
{
    Digest d {};
    crypto_hash_sha256_final(&m_state, d.data());
    return d;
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

bool isDigestHex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string toBase64(const unsigned char* data, size_t size)
{
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the NUL
    return out;
}

bool fromBase64(std::string_view text, unsigned char* out, size_t size)
{
    size_t decoded = 0;
    const char* end = nullptr;
    // Only the canonical text: no blanks to skip, nothing after it, and the exact length.
    return text.size() == sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL) - 1
        && sodium_base642bin(
               out, size, text.data(), text.size(), nullptr, &decoded, &end, sodium_base64_VARIANT_ORIGINAL)
        == 0
        && decoded == size && end == text.data() + text.size();
}

} // namespace kivo::krl
