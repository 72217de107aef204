#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/users/ServicePasswords.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Each test gets its own scripted handler and a recording message-box error manager.
class MessageBoxes : public ::testing::Test {
protected:
    ScopedScriptedMessageBoxes boxes;
    test::RecordingErrorManager errors;
    TScopedInstall<IErrorManager> reporting {MessageErrorManagerInstance(), &errors};
};

} // namespace

TEST_F(MessageBoxes, ButtonSetsMapToWindowsIds)
{
    struct Case {
        int buttons;
        int pressed;
        int expected;
    } cases[] = {
        {MB_OK, 1, IDOK},
        {MB_OKCANCEL, 2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 1, IDABORT},
        {MB_ABORTRETRYIGNORE, 3, IDIGNORE},
        {MB_YESNOCANCEL, 1, IDYES},
        {MB_YESNOCANCEL, 2, IDNO},
        {MB_YESNOCANCEL, 3, IDCANCEL},
        {MB_YESNO, 2, IDNO},
        {MB_RETRYCANCEL, 1, IDRETRY},
        {MB_RETRYCANCEL, 2, IDCANCEL},
        {17, 1, IDOK},
        // Closed with the window's close button: IDCANCEL whatever the set.
        {MB_OK, -1, IDCANCEL},
        {MB_YESNO, -1, IDCANCEL},
    };
    for (const auto& c : cases) {
        boxes.EnqueueButton(c.pressed);
        EXPECT_EQ(ZEPMessageBox(nullptr, "Text", "Caption", c.buttons, ICON_QUESTION), c.expected)
            << c.buttons << "/" << c.pressed;
    }
    auto rec = boxes.Last();
    EXPECT_EQ(rec.Buttons, (QStringList {"Yes", "No"}));
    EXPECT_EQ(rec.Icon, ICON_QUESTION);
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(MessageBoxes, DefaultAnswerAndTextLines)
{
    EXPECT_EQ(ZEPMessageBox(nullptr, "", "Empty", MB_YESNOCANCEL, ICON_NONE), IDYES);
    EXPECT_EQ(boxes.Last().Lines, QStringList {""});
    ZEPMessageBox(nullptr, "one\rtwo", "Two", MB_OK, ICON_INFORMATION);
    EXPECT_EQ(boxes.Last().Lines, (QStringList {"one", "two"}));
    EXPECT_EQ(boxes.Last().Caption, "Two");
}

TEST_F(MessageBoxes, StopIconIsReportedOnceIconZeroNever)
{
    boxes.EnqueueButton(1);
    ZEPMessageBox(nullptr, "Disk full", "Error", MB_OK, ICON_STOP);
    ASSERT_EQ(errors.Count(), 1);
    auto e = errors.Last();
    EXPECT_EQ(e.Message, "Error Disk full");
    EXPECT_EQ(e.UserText, "Disk full");
    EXPECT_EQ(e.MethodName, "ZEPMessageBox");
    EXPECT_EQ(e.Kind, "EHandledException");
    EXPECT_FALSE(e.Show);
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);

    ZEPMessageBox(nullptr, "Shown only", "Error", MB_OK, ICON_DEFAULT);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP); // icon 0 shows the stop picture

    ZEPDefMessageBox(nullptr, "Bad", "Oops", "Fix#Ignore", ICON_STOP);
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.Last().MethodName, "ZEPDefMessageBox");
}

TEST_F(MessageBoxes, StopIconReportThatShowsABoxDoesNotRecurse)
{
    // An error manager that itself shows a stop box: the nested box must not report again.
    struct Reentrant : IErrorManager {
        int calls = 0;
        void HandleError(const QString&, const std::exception&) override
        {
            ++calls;
            ZEPMessageBox(nullptr, "nested", "Error", MB_OK, ICON_STOP);
        }
    } reentrant;
    TScopedInstall<IErrorManager> reportingReentrant(MessageErrorManagerInstance(), &reentrant);
    ZEPMessageBox(nullptr, "outer", "Error", MB_OK, ICON_STOP);
    EXPECT_EQ(reentrant.calls, 1);
    EXPECT_EQ(boxes.Count(), 2);
}

TEST_F(MessageBoxes, CaptionButtons)
{
    boxes.EnqueueButton(2);
    EXPECT_EQ(ZEPDefMessageBox(nullptr, "Save?", "Save", "Save All#Save None#Ask Each#Cancel", ICON_QUESTION), 2);
    EXPECT_EQ(boxes.Last().Buttons, (QStringList {"Save All", "Save None", "Ask Each", "Cancel"}));
    boxes.EnqueueButton(-1); // the close button counts as the last button
    EXPECT_EQ(ZEPDefMessageBox(nullptr, "x", "y", "Apply#Discard#Cancel", ICON_QUESTION), 3);

    EXPECT_EQ(ButtonCaptionWithAccelerator("Save All"), "Save &All");
    EXPECT_EQ(ButtonCaptionWithAccelerator("OK"), "&OK");
}

TEST_F(MessageBoxes, PasswordBoxKeepsAskingUntilVerifiedOrCancelled)
{
    // The verifier sees the scrambled entry.
    auto verifier = [](const QString& e) { return e == ScrambleText("Secret"); };
    boxes.EnqueuePassword("secret"); // differs in case only: refused
    boxes.EnqueuePassword("Secret");
    EXPECT_TRUE(ZEPPasswordBox(nullptr, "Enter the service password", "Password", -1, verifier));
    EXPECT_EQ(boxes.RefusedPasswords(), 1);

    boxes.EnqueuePassword("wrong");
    boxes.EnqueueButton(2);
    EXPECT_FALSE(ZEPPasswordBox(nullptr, "Enter", "Password", -1, verifier));
    EXPECT_FALSE(ZEPPasswordBox(nullptr, "Enter", "Password", -1, verifier)); // nothing queued: cancelled
}

TEST_F(MessageBoxes, TextAlignmentBoxReturnsOnlyOnOk)
{
    QString result = "untouched";
    int alignment = taLeftJustify;
    TFontRec font;
    TMessageBoxAnswer a;
    a.PressedButton = 1;
    a.ResultText = "Comment";
    a.Alignment = taCenter;
    a.Font.Bold = true;
    boxes.EnqueueAnswer(a);
    ZEPTextAlignmentBox(nullptr, "Comment:", "Print comment", result, -1, "start", 1000, alignment, font);
    EXPECT_EQ(result, "Comment");
    EXPECT_EQ(alignment, taCenter);
    EXPECT_TRUE(font.Bold);

    boxes.EnqueueButton(3);
    ZEPTextAlignmentBox(nullptr, "Comment:", "Print comment", result, -1, "start", 1000, alignment, font);
    EXPECT_EQ(result, "");
    EXPECT_EQ(alignment, taCenter);
}
