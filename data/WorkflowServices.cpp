/*
 * Defines the process-wide closing flag, which starts out as false.
 */
#include "data/WorkflowServices.h"

namespace kivo {

std::atomic<bool> ProgramClosing {false};

} // namespace kivo
