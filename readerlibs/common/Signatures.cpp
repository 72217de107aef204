#include "readerlibs/common/Signatures.h"

#include "readerlibs/common/Canonical.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace kivo::krl {

namespace {

constexpr std::string_view kAlgorithm = "Ed25519";
const char* const kRequiredLines[] = {"Name", "Date", "Meaning", "Algorithm", "PublicKey", "Signature"};

bool isSignatureHeader(std::string_view line)
{
    constexpr std::string_view prefix = "[Signature ";
    if (line.size() <= prefix.size() + 1 || line.substr(0, prefix.size()) != prefix || line.back() != ']')
        return false;
    const std::string_view number = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

bool signedContentDigest(const ReaderConfig& config, dbfio::Table& testRun, int record, dbfio::Table& measurement,
    Digest* digest, std::string* error)
{
    std::vector<std::string> excluded;
    for (const std::string* field : {&config.numberField, &config.hashField, &config.markField, &config.signatureField,
             &config.auditField, &config.modifiedField})
        if (!field->empty())
            excluded.push_back(*field);
    std::vector<CanonicalTable> tables;
    tables.push_back(recordImage(testRun, record, config.testRunTable, std::move(excluded)));
    tables.push_back(tableImage(measurement, std::string(kSignedTableName)));
    Sha256Sink sink;
    if (!writeCanonicalMessage({kSignatureTag, false, 0}, tables, sink, error))
        return false;
    *digest = sink.final();
    return true;
}

std::string signedMessage(const SignatureLines& lines, const Digest& content)
{
    return std::string(kSignatureTag) + "\nName=" + lines.name + "\nDate=" + lines.date + "\nMeaning=" + lines.meaning
        + "\nContent=" + toHex(content) + "\n";
}

std::string signatureSection(int index, const SignatureLines& lines, const Digest& content, const SigningKey& key)
{
    const std::string message = signedMessage(lines, content);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
        key.secretKey.data());
    return "[Signature " + std::to_string(index) + "]\r\nName=" + lines.name + "\r\nDate=" + lines.date
        + "\r\nMeaning=" + lines.meaning + "\r\nAlgorithm=" + std::string(kAlgorithm)
        + "\r\nPublicKey=" + toBase64(key.publicKey.data(), key.publicKey.size())
        + "\r\nSignature=" + toBase64(signature, sizeof signature) + "\r\n";
}

std::string utcDateText(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    if (!gmtime_r(&t, &tm))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool isSignatureLineValue(std::string_view text)
{
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

const std::string* StoredSignature::value(std::string_view key) const
{
    for (const auto& [k, v] : lines)
        if (k == key)
            return &v;
    return nullptr;
}

std::vector<StoredSignature> parseSignatures(std::string_view memo)
{
    std::vector<StoredSignature> out;
    while (!memo.empty()) {
        const size_t end = memo.find('\n');
        std::string_view line = memo.substr(0, end);
        memo = end == std::string_view::npos ? std::string_view() : memo.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (line.front() == '[') {
            out.emplace_back();
            out.back().malformed = !isSignatureHeader(line);
            continue;
        }
        if (out.empty()) {
            // Text before any section still counts, as a signature that cannot be valid.
            out.emplace_back();
            out.back().malformed = true;
        }
        StoredSignature& s = out.back();
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            s.malformed = true;
            continue;
        }
        const std::string key(line.substr(0, eq));
        if (s.value(key))
            s.malformed = true;
        else
            s.lines.emplace_back(key, std::string(line.substr(eq + 1)));
    }
    return out;
}

SignatureCode verifySignature(const StoredSignature& s, const Digest& content, const UserStore& store)
{
    if (s.malformed)
        return SignatureCode::LineMissing;
    for (const char* key : kRequiredLines)
        if (!s.value(key))
            return SignatureCode::LineMissing;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char signature[crypto_sign_BYTES];
    if (*s.value("Algorithm") != kAlgorithm || !fromBase64(*s.value("PublicKey"), publicKey, sizeof publicKey)
        || !fromBase64(*s.value("Signature"), signature, sizeof signature))
        return SignatureCode::Malformed;
    const StoreUser* user = store.find(*s.value("Name"));
    if (!user || !user->trustsKey(publicKey))
        return SignatureCode::UnknownKey;
    const std::string message = signedMessage({*s.value("Name"), *s.value("Date"), *s.value("Meaning")}, content);
    if (crypto_sign_verify_detached(
            signature, reinterpret_cast<const unsigned char*>(message.data()), message.size(), publicKey)
        != 0)
        return SignatureCode::DoesNotVerify;
    return SignatureCode::Valid;
}

} // namespace kivo::krl
