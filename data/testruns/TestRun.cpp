/*
 * Holds the process-wide signed flag and the one shared test-run manager, which Get creates on
 * demand and Peek only looks up.
 */
#include "data/testruns/TestRun.h"

namespace kivo {

std::atomic<bool> TestRunSigned {false};

TManagerInstance<ITestRunManager>& TestRunManagerInstance()
{
    static TManagerInstance<ITestRunManager> instance;
    return instance;
}

ITestRunManager* GetTestRunManager()
{
    return TestRunManagerInstance().Get();
}

bool TestRunManagerExists()
{
    return TestRunManagerInstance().Peek() != nullptr;
}

} // namespace kivo
