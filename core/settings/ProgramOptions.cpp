/*
 * Keeps one set of option values behind a mutex; getting and setting copy the whole struct under
 * the lock, so a reader never gets a half-written set.
 */
#include "core/settings/ProgramOptions.h"

#include <mutex>

namespace kivo {

namespace {

struct Store {
    std::mutex mutex;
    TProgramOptions options;
};

Store& store()
{
    static Store s;
    return s;
}

} // namespace

TProgramOptions GetProgramOptions()
{
    std::lock_guard<std::mutex> lock(store().mutex);
    return store().options;
}

void SetProgramOptions(const TProgramOptions& options)
{
    std::lock_guard<std::mutex> lock(store().mutex);
    store().options = options;
}

void ResetProgramOptions()
{
    SetProgramOptions(TProgramOptions());
}

} // namespace kivo
