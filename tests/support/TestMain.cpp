// One Qt application object per test program: widget tests get a QApplication, tests of QtCore libraries that
// paint text a QGuiApplication (offscreen, also in the sanitizer pass), the others a QCoreApplication.
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"

#include <gtest/gtest.h>

#ifdef KIVO_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#elif defined(KIVO_TEST_QTGUI)
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {

// A shard's tests may start this program again as a child for one test (--gtest_filter); the child must run that
// test, not its share of it. The shard has been chosen when the program starts, so the variables can go.
class ChildrenRunUnsharded : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        qunsetenv("GTEST_TOTAL_SHARDS");
        qunsetenv("GTEST_SHARD_INDEX");
    }
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check of GCC 12 keeps the thread-local block of a library the program unloaded (the reader's export
// library) and crashes reading it at exit. Without that tracking such blocks are reached through glibc's own
// thread structures, which the check scans anyway.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KIVO_TEST_GUI
    // The windows the tests size (the main window at 1280 x 900) fit a desktop's screen as they would on one; the
    // offscreen default of 800 x 800 would have the program shrink them to fit. A screen given with the platform
    // (a test of the fit itself) stays.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KIVO_SOURCE_DIR "/tests/support/screens/1920x1200.json");
#endif
    TestApp app(argc, argv);
    // No test may open a real box: anything not scripted answers with the default button.
    kivo::ScopedScriptedMessageBoxes headless;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChildrenRunUnsharded);
    return RUN_ALL_TESTS();
}
