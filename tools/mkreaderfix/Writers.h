#pragma once
// The pieces of the installation, written by Generate in a fixed order.

#include "tools/mkreaderfix/Generator.h"

#include <string>
#include <string_view>

namespace kivo::fix {

// Lines joined with CR LF, a final CR LF included.
std::string CrLf(std::initializer_list<std::string_view> lines);
bool WriteText(const std::string& path, std::string_view bytes, std::string* error, unsigned mode = 0644);

// DbMap.xml; *semaCount: the semas written.
std::string DbMapText(const GeneratorOptions& options, int* semaCount);
// Reads the rule document back with the program's reader; false names what was refused or skipped.
bool CheckDbMap(const std::string& text, int semaCount, std::string* error);

// TESTRUN and the measurement tables in runDir, TESTDEF in userRoot.
bool WriteRuns(
    const GeneratorOptions& options, const std::string& runDir, const std::string& userRoot, std::string* error);
// Checks that readerlib.ini in libFolder names keyFile, hashes the runs, spoils run 7 afterwards, and checks
// every stored hash.
bool HashAndCheckRuns(const GeneratorOptions& options, const std::string& libFolder, const std::string& keyFile,
    const std::string& runDir, std::string* error);

} // namespace kivo::fix
