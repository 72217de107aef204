#pragma once
// The installation's HMAC key file: the line "kivo-hmac-sha256/1" and a line of 64 lower-case hex digits (CR LF
// accepted). Accepted only as a regular file reached without a link, owned by the effective user or root, without
// group-write and without any permission for others (at most 0640), of at most 4096 bytes. The program reads the
// same file under the same rule.

#include <array>
#include <string>
#include <string_view>

namespace kivo::krl {

class HashKey {
public:
    static constexpr size_t Size = 32;
    HashKey() = default;
    ~HashKey();
    HashKey(const HashKey&) = delete;
    HashKey& operator=(const HashKey&) = delete;

    // Reads a key file by its native path; false with *error ("key unusable: <path>: <why>").
    bool load(const std::string& path, std::string* error);
    // The key of a key file's text, whatever file it came from; false when the text is none.
    bool parse(std::string_view content);
    bool isValid() const { return m_valid; }
    const unsigned char* data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, Size> m_bytes {};
    bool m_valid = false;
};

} // namespace kivo::krl
