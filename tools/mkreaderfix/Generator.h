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

struct GeneratorOptions {
    std::string out;
    std::string variant = "base";
    bool force = false;
    uint64_t seed = kDefaultSeed;
    std::string libDir; // empty: no libraries copied
    std::string keyFile; // empty: the key derived from the seed
    bool randomKey = false;
    bool noHash = false;
    // Test hooks: a field sema name of the rule document replaced by this text; readerlib.ini's key file entry
    // replaced by this text.
    std::string spoilDbMapName;
    std::string hashKeyFileEntry;
};

// Reads the command line (without the program name); false with *error for a wrong one.
bool ParseOptions(const std::vector<std::string>& args, GeneratorOptions* options, std::string* error);
std::string UsageText();

// Writes and checks the installation; false with *error naming the failed item.
bool Generate(const GeneratorOptions& options, std::string* error);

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
