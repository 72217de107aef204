// The reader's user store and the signatures of the signed runs, both made with the login library's own code.

#include "readerlibs/common/Host.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/common/Signatures.h"
#include "readerlibs/common/UserStore.h"
#include "readerlibs/login/Login.h"
#include "tools/mkreaderfix/Writers.h"

#include <sodium.h>

#include <algorithm>

namespace kivo::fix {

// Hashes the text "kivo-fixture-salt/1:<seed>:<purpose>" with SHA-256 and keeps the start of the
// digest. With seed 7 and purpose "sign:x" the text is "kivo-fixture-salt/1:7:sign:x". Equal seed
// and purpose give equal salts, so each use needs a purpose of its own.
SeedSalt::SeedSalt(const GeneratorOptions& options, std::string_view purpose)
{
    const std::string material = "kivo-fixture-salt/1:" + std::to_string(options.seed) + ":" + std::string(purpose);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(material.data()), material.size());
    // The digest has 32 bytes and the salt takes the first 16; the length comes from the array,
    // not from the hash.
    std::copy(digest, digest + bytes.size(), bytes.begin());
}

// Builds the whole store in memory and turns it into text only at the end; the first user that
// fails ends the call. *signerKey is filled only when the user named kSigner has the sign role.
bool UserStoreText(const GeneratorOptions& options, std::string* text, krl::SigningKey* signerKey, std::string* error)
{
    krl::UserStore store;
    for (const FixtureUser& fixture : kFixtureUsers) {
        krl::StoreUser u;
        u.name = fixture.name;
        u.userPath = "C:\\Users\\Operator1";
        // The user name is part of the purpose, so two users with the same password still get
        // different salts.
        const SeedSalt passwordSalt(options, "password:" + u.name);
        if (!krl::parseRoles(fixture.roles, &u.roles)
            || !krl::passwordHashString(fixture.password, passwordSalt.bytes.data(), &u.password)) {
            *error = "cannot make the password entry of user " + u.name;
            return false;
        }
        if (u.has(krl::RoleSign)) {
            // The "sign:" prefix keeps this salt apart from the password salt of the same user.
            const SeedSalt signSalt(options, "sign:" + u.name);
            krl::SigningKey key;
            // The signer's pair is derived straight into the caller's object, since SignRuns needs
            // it later; any other pair lives in the local key and ends with this block. Only the
            // salt and the public key go into the store.
            krl::SigningKey& target = u.name == kSigner ? *signerKey : key;
            if (!krl::deriveSigningKey(fixture.password, signSalt.bytes.data(), &target)) {
                *error = "cannot derive the signing key of user " + u.name;
                return false;
            }
            u.signSalt = krl::toBase64(signSalt.bytes.data(), signSalt.bytes.size());
            u.signKey = krl::toBase64(target.publicKey.data(), target.publicKey.size());
        }
        store.users.push_back(std::move(u));
    }
    return krl::writeUserStore(store, text, error);
}

bool SignRuns(const krl::SigningKey& key, const krl::ReaderConfig& config, const std::string& runDir,
    const std::vector<int>& signedRuns, std::string* error)
{
    // With nothing to sign, TESTRUN is not even opened.
    if (signedRuns.empty())
        return true;
    dbfio::Table testRun;
    if (!krl::openTestRunTable(config, runDir, true, &testRun, error))
        return false;
    const krl::SignatureLines lines {kSigner, kSignatureDate, kSignatureMeaning};
    for (int runNo : signedRuns) {
        const std::string run = "signature of run " + std::to_string(runNo) + ": ";
        dbfio::Table measurement;
        // A negative record means the run is not in TESTRUN. It is tested first below, so no
        // digest is asked for without a record, and the message then says "no record" because why
        // is still empty.
        const int record = krl::findRunRecord(testRun, testRun.fieldIndex(config.numberField), runNo);
        krl::Digest content {};
        std::string why;
        if (record < 0 || !krl::openMeasurementTable(runDir, runNo, &measurement, &why)
            || !krl::signedContentDigest(config, testRun, record, measurement, &content, &why)) {
            *error = run + (record < 0 ? "no record" : why);
            return false;
        }
        const std::string memo = krl::signatureSection(1, lines, content, key);
        if (!testRun.setMemo(record, testRun.fieldIndex(config.signatureField), memo)) {
            *error = run + testRun.error();
            return false;
        }
    }
    // One flush after the loop covers the memos of all the runs; an error in any run returns
    // before it.
    if (!testRun.flush()) {
        *error = "cannot write the signatures: " + testRun.error();
        return false;
    }
    return true;
}

// Stops at the first run that differs. With runs 1 and 2 and only 2 signed, run 1 must give "0:"
// and run 2 "1:0". A signed run that is absent from runs is not looked at.
bool CheckSignatures(const krl::ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    const std::vector<int>& runs, const std::vector<int>& signedRuns, std::string* error)
{
    for (int runNo : runs) {
        const bool isSigned = std::find(signedRuns.begin(), signedRuns.end(), runNo) != signedRuns.end();
        const std::string expected = isSigned ? "1:0" : "0:";
        krl::VerifyError verifyError = krl::VerifyError::None;
        std::string text;
        krl::verifyRunSignatures(config, runDir, userDbDir, runNo, &verifyError, &text);
        // Both results count: the right text with an error set still fails.
        if (verifyError != krl::VerifyError::None || text != expected) {
            *error = "self-check: signatures of run " + std::to_string(runNo) + " verify as \"" + text + "\", not \""
                + expected + "\" " + krl::lastError();
            return false;
        }
    }
    return true;
}

} // namespace kivo::fix
