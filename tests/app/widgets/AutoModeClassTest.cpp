/*
 * Checks a small window of four buttons and a status line against a main window that does nothing.
 * Each test builds a WindowFixture, which gives the window a log path in a temporary folder,
 * scripted message boxes and a shell script as editor. Presses go in through Press, by mouse or by
 * keyboard, and the results are read from the window's state, the scripted boxes and the file the
 * script writes. The closing flag is shared by the whole process, so a test that sets it has to
 * reset it.
 */
#include "app/widgets/AutoModeClass.h"

#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/Termination.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A main window with nothing open: the window's buttons never reach it.
class IdleMain : public IAutoModeMainWindow {
public:
    void TableViewShow() override { }
    void RegisterSettings() override { }
    void LoadTestRunSilent(int32_t) override { }
    void CloseTestrun(int32_t) override { }
    bool ChainOpen() override { return false; }
    bool ChainReady() override { return false; }
    void CollectSelectedRanges() override { }
    void RegisterTableFilterSettings() override { }
    std::optional<TSpectrumHeaderInfo> HeaderInfo() override { return std::nullopt; }
    QString CsvExportFile(QString*) override { return {}; }
    int32_t ExportCsv(const QString&, const THeaderInfo&) override { return -2; }
};

// The editor is a script that notes the file it was given.
QString editorScript(const TempDir& dir)
{
    const QString script = dir.FilePath(QStringLiteral("editor.sh"));
    QFile file(script);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        file.close();
        // The script is started as a program, so its owner needs the execute right as well as read
        // and write.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return script;
}

// Members are built in this order and destroyed in reverse: the folder comes first because the
// script and log paths lie in it, and the window last because it is handed the main window and
// must find VISUAL set.
struct WindowFixture {
    TempDir dir;
    IdleMain main;
    ScopedScriptedMessageBoxes boxes;
    ScopedEnv visual {"VISUAL", editorScript(dir).toUtf8()};
    TAutoModeClass window {main, dir.FilePath(QStringLiteral("Log/AutoModeLog.txt"))};

    WindowFixture() { window.show(); }
    // The files the editor was given.
    QStringList Opened() const
    {
        QFile file(dir.FilePath(QStringLiteral("opened.txt")));
        // The script creates the file on its first run, so a missing file means that no editor was
        // started.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each run appends one line, so "a\nb\n" gives two entries; the empty part after the last
        // newline is dropped.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QPushButton* Button(const char* name) const { return window.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Clicked, or focused and pressed with the space bar.
    void Press(const char* name, bool byKeyboard)
    {
        QPushButton* button = Button(name);
        // A failed assertion here leaves only Press, and the calling test goes on.
        ASSERT_NE(button, nullptr) << name;
        if (!byKeyboard) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        window.activateWindow();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    }
};

} // namespace

TEST(AutoModeClass, ButtonsInTabOrderAndTheStatusInItsColour)
{
    WindowFixture f;
    QStringList order;
    // The focus chain also holds widgets that Tab skips, so the four buttons must follow each
    // other directly in it, and their Tab policy is checked separately below.
    QWidget* w = f.Button("BContinue");
    for (int i = 0; i < 4 && w; ++i, w = w->nextInFocusChain())
        order << w->objectName();
    EXPECT_EQ(order, (QStringList {"BContinue", "BClose", "BHelp", "BLog"}));
    for (const char* name : {"BContinue", "BClose", "BHelp", "BLog"})
        EXPECT_EQ(f.Button(name)->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << name;

    f.window.SetStatus(QStringLiteral("Connection failed! (x)"), false);
    EXPECT_EQ(f.window.StatusLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    f.window.SetStatus(QStringLiteral("Connected to x"), true);
    EXPECT_EQ(f.window.StatusLabel()->text(), "Connected to x");
    EXPECT_EQ(f.window.StatusLabel()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    f.window.SetVersionText(QStringLiteral("Program version: \t1.2.3"));
    SaveWidgetShot(f.window, QStringLiteral("automode"));
}

TEST(AutoModeClass, ContinueShowLogAndCloseByMouseAndKeyboard)
{
    // A new fixture for each round starts again without a log, boxes or opened files, so the
    // counts below hold for both ways of pressing.
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "keyboard" : "mouse");
        WindowFixture f;

        f.Press("BContinue", byKeyboard);
        EXPECT_TRUE(f.window.isMinimized());
        f.window.RestoreWindow();
        EXPECT_FALSE(f.window.isMinimized());

        // No log yet: the box, nothing opened.
        f.Press("BLog", byKeyboard);
        ASSERT_EQ(f.boxes.Count(), 1);
        EXPECT_EQ(f.boxes.Last().Text, "Log file not found!");
        EXPECT_EQ(f.boxes.Last().Caption, "Error opening log file");
        EXPECT_EQ(f.boxes.Last().Icon, ICON_STOP);
        EXPECT_TRUE(f.Opened().isEmpty());

        f.Press("BClose", byKeyboard);
        EXPECT_TRUE(ApplicationTerminating());
        // The flag outlives the window; left set, it would carry over into the keyboard round and
        // later tests.
        ResetApplicationTerminating();

        // Closing logged its line: now there is a log to show.
        f.Press("BLog", byKeyboard);
        // Still the one box from the first press: this time the log was found.
        EXPECT_EQ(f.boxes.Count(), 1);
        const QStringList opened = f.Opened();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front(), f.dir.FilePath(QStringLiteral("Log/AutoModeLog.txt")));
    }
}
