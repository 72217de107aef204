#pragma once
// Asking the program to end. Code that finds the program cannot go on (no database repository, no rule document)
// asks; the application, which installs the handler at start-up, ends its message loop. Without a handler the
// request is only noted, so tests and headless runs can see it.

#include <functional>

namespace kivo {

void TerminateApplication();
bool ApplicationTerminating();
// The application's way to end; empty: only note the request.
void SetTerminateHandler(std::function<void()> handler);
// Forgets a request (tests, and a new start-up).
void ResetApplicationTerminating();

} // namespace kivo
