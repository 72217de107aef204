#pragma once
// The pieces of the installation, written by Generate in a fixed order.

#include "readerlibs/common/ReaderConfig.h"
#include "readerlibs/common/UserStore.h"
#include "tools/mkreaderfix/Generator.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::fix {

// Lines joined with CR LF, a final CR LF included.
std::string CrLf(std::initializer_list<std::string_view> lines);
bool WriteText(const std::string& path, std::string_view bytes, std::string* error, unsigned mode = 0644);

// DbMap.xml; *semaCount: the semas written.
std::string DbMapText(const GeneratorOptions& options, int* semaCount);
// The fields the rule document names, with their sema; measurement: of the measurement tables, else of TESTRUN.
struct DbMapField {
    std::string sema;
    std::string field;
    bool measurement = false;
};
std::vector<DbMapField> DbMapFields(const std::string& text);
// Reads the rule document back with the program's reader; false names what was refused or skipped.
bool CheckDbMap(const std::string& text, int semaCount, std::string* error);

// 16 bytes derived from the seed and a purpose: the salts of passwords and signing keys, so that the output stays
// reproducible.
struct SeedSalt {
    SeedSalt(const GeneratorOptions& options, std::string_view purpose);
    std::array<unsigned char, 16> bytes {};
};
// users.ini of the fixture users; *signerKey: the signer's key pair.
bool UserStoreText(const GeneratorOptions& options, std::string* text, krl::SigningKey* signerKey, std::string* error);
// The signature of the signer on each of the signed runs.
bool SignRuns(const krl::SigningKey& key, const krl::ReaderConfig& config, const std::string& runDir,
    const std::vector<int>& signedRuns, std::string* error);
// The signed runs verify as one valid signature, the others as unsigned, through the login library's routine.
bool CheckSignatures(const krl::ReaderConfig& config, const std::string& runDir, const std::string& userDbDir,
    const std::vector<int>& runs, const std::vector<int>& signedRuns, std::string* error);

// TESTRUN and the measurement tables in runDir, TESTDEF in userRoot.
bool WriteRuns(
    const GeneratorOptions& options, const std::string& runDir, const std::string& userRoot, std::string* error);
// The folders the last steps work in.
struct InstallationFolders {
    std::string libFolder; // readerlib.ini
    std::string programKeyFile; // the key file where the program looks for it, native
    std::string userDbDir; // users.ini
    std::string runDir;
};
// Checks that readerlib.ini names the program's key file and fields of TESTRUN and that every field of the rule
// document exists in its tables; signs the signed runs, hashes the runs, spoils run 7 afterwards, and checks
// every stored hash and signature.
bool FinishRuns(const GeneratorOptions& options, const InstallationFolders& folders, const std::string& dbMap,
    const krl::SigningKey& signerKey, std::string* error);

} // namespace kivo::fix
