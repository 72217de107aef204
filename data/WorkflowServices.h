#pragma once
// What the data layer and the business layer use of the main window: whether the program is about to end.

#include <atomic>

namespace kivo {

// Set by the main window's close handler when the program is about to end. While it is set, resets of the business
// layer create no services again and the test-run monitor does not poll.
extern std::atomic<bool> ProgramClosing;

} // namespace kivo
