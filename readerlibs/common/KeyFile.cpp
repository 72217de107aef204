#include "readerlibs/common/KeyFile.h"

#include "readerlibs/common/Files.h"

#include <sodium.h>

#include <string_view>
#include <vector>

namespace kivo::krl {

namespace {

constexpr std::string_view kKeyHeader = "kivo-hmac-sha256/1";
constexpr uint64_t kMaxKeyFileSize = 4096;

} // namespace

HashKey::~HashKey()
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

bool HashKey::load(const std::string& path, std::string* error)
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
    m_valid = false;
    auto refuse = [&](const std::string& why) {
        *error = "key unusable: " + path + ": " + why;
        return false;
    };
    std::string content, problem;
    if (!readProtectedFile(path, kMaxKeyFileSize, 07777 & ~0640u, &content, &problem))
        return refuse(problem);
    const bool wellFormed = parse(content);
    sodium_memzero(content.data(), content.size());
    if (!wellFormed)
        return refuse("not a key file of the form kivo-hmac-sha256/1");
    return true;
}

bool HashKey::parse(std::string_view content)
{
    std::vector<std::string_view> lines;
    std::string_view rest(content);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    m_valid = lines.size() == 2 && lines[0] == kKeyHeader && lines[1].size() == 2 * Size
        && lines[1].find_first_not_of("0123456789abcdef") == std::string_view::npos && sodium_init() >= 0
        && sodium_hex2bin(m_bytes.data(), m_bytes.size(), lines[1].data(), lines[1].size(), nullptr, nullptr, nullptr)
            == 0;
    if (!m_valid)
        sodium_memzero(m_bytes.data(), m_bytes.size());
    return m_valid;
}

} // namespace kivo::krl
