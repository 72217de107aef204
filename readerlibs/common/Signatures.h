#pragma once
// Electronic signatures of a run, kept as sections in the signature memo of its record (CR LF line ends):
//
//   [Signature 1]
//   Name=Reviewer1
//   Date=2024-03-06 09:15:00          (UTC)
//   Meaning=Reviewed
//   Algorithm=Ed25519
//   PublicKey=<base64, 32 bytes>
//   Signature=<base64, 64 bytes>
//
// The signed message is "KIVO-SIG/1" LF "Name=" … LF "Date=" … LF "Meaning=" … LF "Content=" hex(SHA-256(S)) LF,
// where S is the canonical message with the signature tag and without the RUN line, over the record without its
// number, hash, mark, signature, audit and modified fields and the measurement table under a fixed name. A copy
// or an import (new number, new hash, audit lines) and later signatures keep it; any change of the data, the
// parameters or the run's settings breaks it.

#include "readerlibs/common/Digest.h"
#include "readerlibs/common/ReaderConfig.h"
#include "readerlibs/common/UserStore.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::krl {

// The measurement table's name inside S.
inline constexpr std::string_view kSignedTableName = "MEASUREMENT";

// Verification codes, one per signature.
enum class SignatureCode : int {
    Valid = 0,
    Malformed = 1, // PublicKey or Signature not base64 of 32 or 64 bytes, or Algorithm not Ed25519
    LineMissing = 2, // a required line missing (or the section is no signature at all)
    UnknownKey = 3, // not a current or retired key of the user named in Name=
    DoesNotVerify = 4,
    Internal = 6,
};

// SHA-256 of S for the record of testRun and its measurement table.
bool signedContentDigest(const ReaderConfig& config, dbfio::Table& testRun, int record, dbfio::Table& measurement,
    Digest* digest, std::string* error);

struct SignatureLines {
    std::string name;
    std::string date; // "YYYY-MM-DD hh:mm:ss", UTC
    std::string meaning;
};

std::string signedMessage(const SignatureLines& lines, const Digest& content);
// The section "[Signature <index>]" … of a signature made with the key, CR LF line ends.
std::string signatureSection(int index, const SignatureLines& lines, const Digest& content, const SigningKey& key);
// "YYYY-MM-DD hh:mm:ss" of seconds since 1970, UTC.
std::string utcDateText(int64_t seconds);
// A meaning or name fits on a line of its own: no control characters, no blanks at either end.
bool isSignatureLineValue(std::string_view text);

// The signatures of a memo text in order. Text before the first section, a line of another shape or a key given
// twice make that entry malformed.
struct StoredSignature {
    bool malformed = false;
    std::vector<std::pair<std::string, std::string>> lines;
    const std::string* value(std::string_view key) const;
};
std::vector<StoredSignature> parseSignatures(std::string_view memo);

SignatureCode verifySignature(const StoredSignature& signature, const Digest& content, const UserStore& store);

} // namespace kivo::krl
