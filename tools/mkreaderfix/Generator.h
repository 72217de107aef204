#pragma once
// Writes a complete reader installation: the root's drive map and registry, the program's folder with KIVO.INI,
// the database repository, the rule document and the defaults, the reader's libraries, key and user store, and the
// operator's test runs. The output depends only on the options (unless a random key is asked for); the
// installation checks itself before the generator reports success.

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::fix {

inline constexpr uint64_t kDefaultSeed = 20240305;

// Public test passwords, listed in README.txt; nothing in the program defaults to them.
inline constexpr const char* kHashServicePassword = "HashService-1";
inline constexpr const char* kRepairPassword = "Repair-1";
struct FixtureUser {
    const char* name;
    const char* password;
    const char* roles;
};
inline constexpr FixtureUser kFixtureUsers[] = {{"Operator1", "Operator-1", "evaluate,manage"},
    {"Reviewer1", "Reviewer-1", "evaluate,manage,sign"}, {"Guest1", "Guest-1", "evaluate"}};
// The signature every signed run carries.
inline constexpr const char* kSigner = "Reviewer1";
inline constexpr const char* kSignatureDate = "2024-03-06 09:15:00";
inline constexpr const char* kSignatureMeaning = "Reviewed";
inline constexpr int kSignedRuns[] = {5, 6};

// The installations besides base, each changing one thing the program must cope with.
inline constexpr const char* kVariants[] = {"base", "legacy-schema", "map-without-scanmode", "no-lookup-tables",
    "chroma-width-1", "decimal-comma", "testdef-dbase3", "testdef-no-mode", "no-libraries", "unsafe-key"};

// The library names KIVO.INI gives in the no-libraries variant; no such files exist.
inline constexpr const char* kAbsentExpImpLibrary = "libkivo_expimp_absent.so";
inline constexpr const char* kAbsentLoginLibrary = "libkivo_login_absent.so";

struct GeneratorOptions {
    std::string out;
    std::string variant = "base";
    bool allVariants = false; // each variant into out/<name>; the large run into base only
    bool large = false; // run 9
    int largeWells = 1536; // the plate of run 9: 384 or 1536 wells, all measured (the benchmarks write both)
    bool orbital = false; // run 12
    bool demo = false; // base and run 12, with the lock interval and a README for users
    bool force = false;
    uint64_t seed = kDefaultSeed;
    std::string libDir; // empty: no libraries copied
    std::string keyFile; // empty: the key derived from the seed
    bool randomKey = false;
    bool noHash = false;
    // Test hooks: a sema or field name of the rule document that is written with "_Spoiled" appended;
    // readerlib.ini's key file entry replaced by this text.
    std::string spoilDbMapName;
    std::string hashKeyFileEntry;
};

// Reads the command line (without the program name); false with *error for a wrong one.
bool ParseOptions(const std::vector<std::string>& args, GeneratorOptions* options, std::string* error);
std::string UsageText();

bool IsVariant(const std::string& name);

// Writes and checks the installation (or every variant's); false with *error naming the failed item.
bool Generate(const GeneratorOptions& options, std::string* error);
// Whether the file is an ELF shared object of this program's class, byte order and machine, which the program
// could load as a reader library.
bool IsSharedObjectForThisMachine(const std::string& path);

// Deterministic numbers: SplitMix64 from the seed.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed)
        : m_state(seed)
    { }
    uint64_t Next();
    // Uniform in [0, 1) from the top 53 bits.
    double Uniform();
    // Uniform in [-amplitude, amplitude).
    double Noise(double amplitude) { return (2.0 * Uniform() - 1.0) * amplitude; }

private:
    uint64_t m_state;
};

} // namespace kivo::fix
