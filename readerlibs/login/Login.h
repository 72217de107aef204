#pragma once
// The login library's work on the user store and the run folder: login through the host's credentials dialog,
// the user look-up for names the program got from elsewhere, signing a run and verifying its signatures. Each
// answers a KRL status; the out values are meaningful with KRL_OK, and the reason of a refusal is the thread's
// last error. Secrets (passwords, signing keys) are wiped before a routine returns.

#include "readerlibs/common/ReaderConfig.h"

#include <cstdint>
#include <string>

namespace kivo::krl {

// Wrong passwords a login allows before it gives up.
inline constexpr int kLoginAttempts = 3;

struct LoginAnswer {
    bool accepted = false;
    std::string user; // with "%" and the access code for the role manage
    std::string userPath;
};
int32_t showLogin(const std::string& userDbDir, LoginAnswer* answer);

// exists: an enabled user with the role evaluate; manage: that user also has the role manage.
int32_t userExists(const std::string& userDbDir, const std::string& name, bool* exists, bool* manage);

enum class SignResult : int32_t {
    Cancelled = -1, // or a wrong password
    Signed = 0,
    KeyMalformed = 1,
    KeyMismatch = 2,
    NoKey = 3,
    TableUnreadable = 4, // also: no signature field
    RecordMissing = 5,
    MeasurementUnreadable = 6,
    NotAllowed = 7, // role sign missing
    HashNotStored = 8,
    HashCheckFailed = 9,
};
int32_t signRun(const ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    const std::string& meaning, int64_t runNo, SignResult* result);

enum class VerifyError : int32_t {
    None = 0,
    TableUnreadable = 4,
    RecordMissing = 5,
    MeasurementUnreadable = 6,
    StoreUnusable = 7,
};
// text "count:codes", one digit per signature.
int32_t verifyRunSignatures(const ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    int64_t runNo, VerifyError* error, std::string* text);

} // namespace kivo::krl
