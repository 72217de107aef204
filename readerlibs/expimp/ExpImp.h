#pragma once
// Copy, export and import of the runs in a run folder. Each answers a KRL status; a run that fails its hash
// check, a refused file or a user's cancel set *aborted (with the reason as the thread's last error) and change
// nothing. numberMap receives "old>new;..." in the order the runs were added; mapCapacity counts its NUL, and a map
// that would not fit fails with KRL_E_ARGUMENT before anything is written. A copy or an import whose commit or
// whose tables' renaming fails answers KRL_E_INTERNAL: it may be done in part, and the next settle of the folder
// finishes or undoes it.

#include "readerlibs/common/ReaderConfig.h"

#include <cstdint>
#include <string>

namespace kivo::krl {

int32_t copyRuns(
    const ReaderConfig& config, const std::string& runDir, size_t mapCapacity, bool* aborted, std::string* numberMap);
int32_t exportRuns(const ReaderConfig& config, const std::string& runDir, const std::string& fileName, bool* aborted);
// Settles a copy or an import that was cut short in runDir from its receipt: the new tables take their names when
// the test-run table holds their records and are removed otherwise; a change that holds the receipt runs and is left
// alone (KRL_RECOVER_BUSY). *result is a KRL_RECOVER_ value, *receipt the receipt with "done" or "undone" (empty
// without one).
int32_t settleRunFolder(const ReaderConfig& config, const std::string& runDir, int32_t* result, std::string* receipt);
// filePath empty: the user chooses the file.
int32_t importRuns(const ReaderConfig& config, const std::string& runDir, const std::string& filePath,
    size_t mapCapacity, bool* aborted, std::string* numberMap);

} // namespace kivo::krl
