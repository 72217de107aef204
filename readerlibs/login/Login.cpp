/*
 * Answers login, user look-up, signing and signature verification from a user store that is loaded
 * anew in the call that needs it. Signing runs in stages: the run is opened read-only and its hash
 * checked, the signer is asked and the key derived, then the run is opened for writing, checked
 * again and changed. The first two stages return an empty optional to go on, or the status signRun
 * must return at once. A refusal is a completed call: it returns KRL_OK, with the outcome in the
 * result and the reason in the last error. Other statuses mean the call itself could not be
 * carried out.
 */
#include "readerlibs/login/Login.h"

#include "readerlibs/common/Host.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/common/Signatures.h"
#include "readerlibs/common/UserStore.h"
#include "readerlibs/kivo_readerlib.h"

#include <optional>

namespace kivo::krl {

namespace {

// Compared with std::string::size(), so it limits bytes, and a text with multi-byte characters
// holds fewer characters.
constexpr size_t kMaxMeaningSize = 200;

std::string runText(int64_t runNo)
{
    return "test run " + std::to_string(runNo);
}

// Spends the time of a password check on a name the store does not hold, so that the answer's delay does not
// tell which names exist.
void checkAgainstNobody(std::string_view password)
{
    // Built on the first call and kept, so later calls pay only for the verification. C++ guards
    // the initialisation of a local static against concurrent callers.
    static const std::string nobody = [] {
        std::string s;
        const unsigned char salt[kSaltSize] = {};
        passwordHashString("", salt, &s);
        return s;
    }();
    // The result is dropped on purpose: the callers have no user record here and refuse whatever
    // the password was.
    verifyPassword(nobody, password);
}

// The record and the measurement table of a run, opened; 0, or 4 (test-run table), 5 (record), 6 (measurement
// table) with *why.
struct OpenRun {
    dbfio::Table testRun;
    dbfio::Table measurement;
    // Negative until a single record is found. A -1 from findRunRecord is reported as no record,
    // any other negative value as several.
    int record = -1;
};
// The codes equal SignResult's TableUnreadable, RecordMissing and MeasurementUnreadable, and
// callers cast them directly, so the two must change together. `writable` applies to the test-run
// table only. On a failure, the tables opened so far stay in *run.
int openRun(
    const ReaderConfig& config, const std::string& runDir, int64_t runNo, bool writable, OpenRun* run, std::string* why)
{
    if (!openTestRunTable(config, runDir, writable, &run->testRun, why))
        return 4;
    run->record = findRunRecord(run->testRun, run->testRun.fieldIndex(config.numberField), runNo);
    if (run->record < 0) {
        *why = runText(runNo) + (run->record == -1 ? ": no record" : ": several records");
        return 5;
    }
    if (!openMeasurementTable(runDir, runNo, &run->measurement, why))
        return 6;
    return 0;
}

// One signing of a run: where it is, the installation's hash key, and the caller's result.
struct SignJob {
    // This and runDir refer to signRun's arguments, so a job must not outlive that call.
    const ReaderConfig& config;
    const std::string& runDir;
    int64_t runNo;
    SignResult* result;
    // Meaningful only while keyLoaded is true; usableKey() gives null otherwise, and keyError then
    // goes along to the hash check as the explanation.
    HashKey hashKey;
    bool keyLoaded = false;
    std::string keyError;

    const HashKey* usableKey() const { return keyLoaded ? &hashKey : nullptr; }
    // A refusal or the outcome: the result and its reason, with the call itself answered as done.
    int32_t answer(SignResult r, const std::string& why) const
    {
        *result = r;
        setLastError(why);
        return KRL_OK;
    }
};

// The run is there, has a signature field and passes its hash check; else the answer signRun gives.
std::optional<int32_t> checkRunToSign(const SignJob& job)
{
    std::string why;
    // The run's table objects are destroyed on return, before the credentials dialog appears.
    // storeSignature therefore opens the run anew.
    OpenRun run;
    // A code such as 5 becomes SignResult::RecordMissing by the cast; 0 means the run is open.
    if (const int code = openRun(job.config, job.runDir, job.runNo, false, &run, &why))
        return job.answer(static_cast<SignResult>(code), why);
    if (run.testRun.fieldIndex(job.config.signatureField) < 0)
        return job.answer(SignResult::TableUnreadable, "the test-run table has no field " + job.config.signatureField);
    // Anything but Valid refuses, so a hash check that could not be completed stops the signing
    // just as a wrong hash does.
    if (checkRunHash(job.config, job.usableKey(), job.keyError, run.testRun, job.runDir, job.runNo, &why)
        != HashCheck::Valid)
        return job.answer(SignResult::HashCheckFailed, why);
    return std::nullopt;
}

// Asks for the signer's name and password and derives the key of a user of the store who may sign, checked
// against the public key the store holds; else the answer signRun gives. The password is wiped on every path.
std::optional<int32_t> askSigningKey(
    const SignJob& job, const UserStore& store, const StoreUser** signer, SigningKey* key)
{
    std::string name;
    Password password;
    bool entered = false;
    // A failing dialog returns its own status and leaves the signing result alone, unlike a
    // cancelled one, which is answered as Cancelled with KRL_OK.
    const int32_t status = askCredentials("Sign " + runText(job.runNo), "", &name, &password, &entered);
    if (status != KRL_OK)
        return status;
    if (!entered)
        return job.answer(SignResult::Cancelled, "signing cancelled");
    const StoreUser* user = store.find(name);
    // The && keeps a null user from being dereferenced. An unknown name takes the dummy check
    // below instead, so both cases cost a password check.
    const bool passwordOk = user && verifyPassword(user->password, password.view());
    if (!user)
        checkAgainstNobody(password.view());
    // An unknown name, a wrong password and a user who may not log in get the same answer, so the
    // dialog does not tell them apart. passwordOk is true only for a found user, which makes the
    // second test's dereference valid.
    if (!passwordOk || !user->mayLogIn()) {
        password.wipe();
        log(KRL_LOG_WARNING, "signing of " + runText(job.runNo) + " refused: wrong user name or password");
        return job.answer(SignResult::Cancelled, "wrong user name or password");
    }
    // Tested after the password, so only someone who knows the password learns which role the user
    // lacks.
    if (!user->has(RoleSign)) {
        password.wipe();
        return job.answer(SignResult::NotAllowed, "user " + user->name + " may not sign (no role sign)");
    }
    unsigned char storedKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char salt[kSaltSize];
    // A salt that does not decode counts as no key, whereas an undecodable public key is reported
    // below as KeyMalformed.
    if (user->signKey.empty() || user->signSalt.empty() || !fromBase64(user->signSalt, salt, sizeof salt)) {
        password.wipe();
        return job.answer(SignResult::NoKey, "user " + user->name + " has no signing key");
    }
    if (!fromBase64(user->signKey, storedKey, sizeof storedKey)) {
        password.wipe();
        return job.answer(SignResult::KeyMalformed, "the stored signing key of user " + user->name + " is malformed");
    }
    // The derivation is the last use of the password. It is wiped before the outcome is tested, so
    // success and failure both leave it cleared.
    const bool derived = deriveSigningKey(password.view(), salt, key);
    password.wipe();
    if (!derived) {
        setLastError("the signing key cannot be derived");
        return KRL_E_INTERNAL;
    }
    // The derived key depends on the password and the salt. If its public half differs from the
    // stored one, signatures made with it could not be verified against the store, so signing
    // stops before the run is touched.
    if (sodium_memcmp(key->publicKey.data(), storedKey, sizeof storedKey) != 0)
        return job.answer(
            SignResult::KeyMismatch, "the signing key of user " + user->name + " does not match the store");
    *signer = user;
    return std::nullopt;
}

// Checks the run again, appends the signature to its memo and stores the new hash value in one opening of the
// table, so that nothing slips in between.
int32_t storeSignature(const SignJob& job, const std::string& signer, const std::string& meaning, const SigningKey& key)
{
    const ReaderConfig& config = job.config;
    const int64_t runNo = job.runNo;
    std::string why;
    OpenRun run;
    if (const int code = openRun(config, job.runDir, runNo, true, &run, &why))
        return job.answer(static_cast<SignResult>(code), why);
    // The run may have changed while the dialog was open, so the check made before it no longer
    // counts.
    if (checkRunHash(config, job.usableKey(), job.keyError, run.testRun, job.runDir, runNo, &why) != HashCheck::Valid)
        return job.answer(SignResult::HashCheckFailed, why);
    Digest content {};
    std::string memo;
    const int signatureField = run.testRun.fieldIndex(config.signatureField);
    // Taken before the memo is changed, so the digest describes the run as the signer found it.
    if (!signedContentDigest(config, run.testRun, run.record, run.measurement, &content, &why))
        return job.answer(SignResult::TableUnreadable, runText(runNo) + ": " + why);
    if (!run.testRun.memo(run.record, signatureField, &memo))
        return job.answer(SignResult::TableUnreadable, runText(runNo) + ": " + run.testRun.error());
    const SignatureLines lines {signer, utcDateText(nowUtc()), meaning};
    // Makes the new section start on its own line when the existing memo does not end with a line
    // break. An empty memo gets no leading blank line.
    if (!memo.empty() && memo.back() != '\n')
        memo += "\r\n";
    // The number continues from the signatures already in the memo: with two parsed ones the new
    // section is number 3, with an empty memo it is number 1.
    memo += signatureSection(static_cast<int>(parseSignatures(memo).size()) + 1, lines, content, key);
    if (!run.testRun.setMemo(run.record, signatureField, memo)) {
        run.testRun.discardChanges();
        return job.answer(SignResult::TableUnreadable, "cannot store the signature: " + run.testRun.error());
    }
    std::string hex;
    // Must follow setMemo, so that the hash is computed on the record with its new signature.
    // Signature and hash are both pending changes until flush; if either hash step fails,
    // discardChanges drops the signature too, and the table does not end up with a signature
    // beside an outdated hash.
    if (!runHashValue(job.hashKey, config, run.testRun, run.record, runNo, run.measurement, &hex, &why)
        || !run.testRun.setValue(run.record, config.hashField, hex)) {
        run.testRun.discardChanges();
        // `why` is filled when computing the hash failed with a reason; if it is empty, the
        // table's own error explains the failure.
        return job.answer(SignResult::HashNotStored,
            "the hash value after signing cannot be computed: " + (why.empty() ? run.testRun.error() : why));
    }
    // Only a successful flush makes the run count as signed; the log entry and the Signed answer
    // come after it.
    if (!run.testRun.flush())
        return job.answer(
            SignResult::HashNotStored, "cannot write the signature and hash value: " + run.testRun.error());
    log(KRL_LOG_INFO, runText(runNo) + " signed by " + signer + (meaning.empty() ? "" : " (" + meaning + ")"));
    return job.answer(SignResult::Signed, "");
}

} // namespace

// KRL_OK covers an accepted, a cancelled and a refused login; answer->accepted tells them apart.
// The store is loaded once before the first dialog, so all attempts are judged against the same
// users.
int32_t showLogin(const std::string& userDbDir, LoginAnswer* answer)
{
    *answer = LoginAnswer();
    UserStore store;
    std::string why;
    if (!loadUserStore(userDbDir, &store, &why)) {
        setLastError(why);
        return KRL_E_CONFIG;
    }
    // Carries the refusal of one attempt into the next dialog, which has no other place for the
    // message here.
    std::string title = "Login";
    for (int attempt = 1; attempt <= kLoginAttempts; ++attempt) {
        std::string name;
        Password password;
        bool entered = false;
        const int32_t status = askCredentials(title, "", &name, &password, &entered);
        if (status != KRL_OK)
            return status;
        if (!entered) {
            setLastError("login cancelled");
            return KRL_OK;
        }
        const StoreUser* user = store.find(name);
        bool passwordOk = false;
        if (user)
            passwordOk = verifyPassword(user->password, password.view());
        else
            checkAgainstNobody(password.view());
        // Wiped before any branch on the outcome, so none of the paths below has to take care of
        // it.
        password.wipe();
        if (!passwordOk) {
            // The name typed is not logged: it may be a password typed into the wrong field.
            log(KRL_LOG_WARNING,
                "login refused: wrong user name or password (attempt " + std::to_string(attempt) + " of "
                    + std::to_string(kLoginAttempts) + ")");
            title = "Login: wrong user name or password";
            continue;
        }
        // passwordOk implies a found user, so the pointer is valid here. A user who may not log in
        // ends the login at once, because another attempt with the right password would change
        // nothing.
        if (!user->mayLogIn() || user->userPath.empty()) {
            // The reason may be specific because the password was right. The first match wins: a
            // disabled user who also lacks the role evaluate is reported as disabled.
            setLastError("user " + user->name
                + (user->disabled                  ? " is disabled"
                        : !user->has(RoleEvaluate) ? " may not log in (no role evaluate)"
                                                   : " has no user folder in the user store"));
            log(KRL_LOG_WARNING, "login refused: " + lastError());
            return KRL_OK;
        }
        answer->accepted = true;
        answer->user = user->name;
        if (user->has(RoleManage)) {
            // One byte more than the code's length, for the terminator that the append below
            // relies on.
            char code[KRL_ACCESS_CODE_LENGTH + 1];
            KrlAccessCode(user->name.c_str(), code);
            // A manager named "anna" is answered as "anna%" followed by the code, so callers must
            // split at the "%" to get the plain name.
            answer->user += std::string("%") + code;
        }
        answer->userPath = user->userPath;
        log(KRL_LOG_INFO, "user " + user->name + " logged in");
        return KRL_OK;
    }
    setLastError("login refused after " + std::to_string(kLoginAttempts) + " wrong entries");
    return KRL_OK;
}

int32_t userExists(const std::string& userDbDir, const std::string& name, bool* exists, bool* manage)
{
    *exists = *manage = false;
    UserStore store;
    std::string why;
    if (!loadUserStore(userDbDir, &store, &why)) {
        setLastError(why);
        return KRL_E_CONFIG;
    }
    // A malformed name is answered like an unknown one: KRL_OK with both flags false. `manage`
    // builds on `exists`, so a disabled user with the role manage gives false for both.
    const StoreUser* user = isValidUserName(name) ? store.find(name) : nullptr;
    *exists = user && user->mayLogIn();
    *manage = *exists && user->has(RoleManage);
    return KRL_OK;
}

int32_t signRun(const ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    const std::string& meaning, int64_t runNo, SignResult* result)
{
    // Checked first, because the meaning becomes a line of the signature section and a line break
    // in it would disturb the memo's format.
    if (meaning.size() > kMaxMeaningSize || !isSignatureLineValue(meaning)) {
        setLastError("the meaning of a signature is one line of at most 200 bytes without blanks at either end");
        return KRL_E_ARGUMENT;
    }
    SignJob job {config, runDir, runNo, result, {}, false, {}};
    if (config.signatureField.empty())
        return job.answer(SignResult::TableUnreadable, "readerlib.ini names no signature field: runs cannot be signed");
    // A failed load is not answered here; checkRunToSign passes the missing key and keyError to
    // the hash check, which decides.
    job.keyLoaded = loadHashKey(config, &job.hashKey, &job.keyError);

    // The run must be there and intact before the user is asked.
    if (const std::optional<int32_t> refused = checkRunToSign(job))
        return *refused;
    UserStore store;
    std::string why;
    if (!loadUserStore(userDbDir, &store, &why)) {
        setLastError(why);
        return KRL_E_CONFIG;
    }
    // Will point into `store`, so the store must stay alive until storeSignature has returned.
    const StoreUser* signer = nullptr;
    SigningKey key;
    if (const std::optional<int32_t> refused = askSigningKey(job, store, &signer, &key))
        return *refused;
    return storeSignature(job, signer->name, meaning, key);
}

int32_t verifyRunSignatures(const ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    int64_t runNo, VerifyError* error, std::string* text)
{
    *error = VerifyError::None;
    *text = "0:";
    if (config.signatureField.empty())
        return KRL_OK;
    std::string why;
    // A verification error is an outcome, hence KRL_OK. The text is cleared so that the preset
    // "0:" cannot be read as a run without signatures.
    auto fail = [&](VerifyError e, const std::string& reason) {
        *error = e;
        text->clear();
        setLastError(reason);
        return KRL_OK;
    };
    // The steps of openRun are taken one by one here, because the memo is read before the
    // measurement table is needed. A run without signatures thus answers "0:" even if its
    // measurement table cannot be opened.
    OpenRun run;
    if (!openTestRunTable(config, runDir, false, &run.testRun, &why))
        return fail(VerifyError::TableUnreadable, why);
    const int signatureField = run.testRun.fieldIndex(config.signatureField);
    if (signatureField < 0)
        return KRL_OK; // an older table: no signatures at all
    run.record = findRunRecord(run.testRun, run.testRun.fieldIndex(config.numberField), runNo);
    if (run.record < 0)
        return fail(
            VerifyError::RecordMissing, runText(runNo) + (run.record == -1 ? ": no record" : ": several records"));
    std::string memo;
    if (!run.testRun.memo(run.record, signatureField, &memo))
        return fail(VerifyError::TableUnreadable, runText(runNo) + ": " + run.testRun.error());
    const std::vector<StoredSignature> signatures = parseSignatures(memo);
    if (signatures.empty())
        return KRL_OK;
    if (!openMeasurementTable(runDir, runNo, &run.measurement, &why))
        return fail(VerifyError::MeasurementUnreadable, why);
    // Loaded only once there is a signature to check, so an unusable store does not affect
    // unsigned runs.
    UserStore store;
    if (!loadUserStore(userDbDir, &store, &why))
        return fail(VerifyError::StoreUnusable, why);
    Digest content {};
    // A failure here is not a VerifyError: each signature then gets the code Internal, *error
    // stays None and the reason goes to the last error.
    const bool contentOk = signedContentDigest(config, run.testRun, run.record, run.measurement, &content, &why);
    std::string codes;
    // Each code is added to '0' to give one character, so SignatureCode values must stay within 0
    // to 9 for the text to remain one digit per signature.
    for (const StoredSignature& s : signatures)
        codes += static_cast<char>(
            '0' + static_cast<int>(contentOk ? verifySignature(s, content, store) : SignatureCode::Internal));
    if (!contentOk)
        setLastError(runText(runNo) + ": " + why);
    *text = std::to_string(signatures.size()) + ":" + codes;
    return KRL_OK;
}

} // namespace kivo::krl
