#include "app/startup/AutoLock.h"
#include "core/GlobalPaths.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tools/harness/StartupFakes.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace kivo;
using namespace kivo::test;

namespace {

class AutoLockInput : public ProgramInstallationFixture { };

} // namespace

// Input reaches the windows as before, and every key or mouse event on the way restarts the lock, a mouse moving
// over a window that does not track it included.
TEST_F(AutoLockInput, KeysAndTheMouseOverARealWindowKeepTheProgramUnlocked)
{
    writeIni("[AppSettings]\r\nAutoLockInterval=3\r\n");
    LoadIniFile();
    std::vector<ManualLockTimer*> timers;
    TAutoLock lock {[] { return true; }, ManualLockTimers(&timers)};
    lock.StartAutoLock();
    ASSERT_EQ(timers.size(), 1u);

    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addStretch();
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_FALSE(window.hasMouseTracking());
    edit->setFocus();

    const struct {
        const char* what;
        std::function<void()> act;
    } inputs[] = {
        {"key", [&] { QTest::keyClick(edit, Qt::Key_A); }},
        {"mouse click", [&] { QTest::mouseClick(edit, Qt::LeftButton); }},
        {"mouse move", [&] { QTest::mouseMove(&window, QPoint(150, 150)); }},
    };
    for (const auto& input : inputs) {
        const int before = timers.back()->Starts;
        input.act();
        EXPECT_GT(timers.back()->Starts, before) << input.what;
        EXPECT_TRUE(timers.back()->IsActive()) << input.what;
    }
    // Nothing was consumed on the way.
    EXPECT_EQ(edit->text(), "a");

    // Stopped, the lock lets input pass without a restart.
    lock.StopAutoLock();
    const int stopped = timers.back()->Starts;
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(timers.back()->Starts, stopped);
    EXPECT_EQ(edit->text(), "ab");
}
