/*
 * Drives the real Qt message boxes, from plain questions to grid, comment and password boxes, and
 * checks what the user sees and what the caller gets back. The box calls block until their dialog
 * ends, so a test first queues a step with then() and makes the call afterwards; a hook that runs
 * before each dialog is shown takes the next step and starts it from the dialog's own event loop.
 * A dialog opened from within a step takes the following one, so steps are queued in the order in
 * which the dialogs open. Logged messages end up in a recording error manager.
 */
#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/users/ServicePasswords.h"
#include "core/widgets/ZEPCommonDialog.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <deque>

using namespace kivo;

namespace {

using TStep = std::function<void(TZEPDialog*)>;

// The Qt boxes, driven step by step: each dialog runs the next queued step once it is shown. A dialog without a
// step, or one still open after 5 s, is closed, so no test can hang.
class QtBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shortens the wait after a wrong password, so that the timers of the password test
        // outlast it; TearDown puts 500 back because the value is shared by all dialogs.
        TZEPDialog::PasswordRetryStepMs = 20;
        TQtMessageBoxHandler::BeforeShow = [this](TZEPDialog* d) {
            // The step is copied before it leaves the queue, as the reference from front() ends
            // with the pop.
            TStep step = steps.empty() ? TStep([](TZEPDialog* dlg) { dlg->close(); }) : steps.front();
            if (!steps.empty())
                steps.pop_front();
            shown.push_back(d->windowTitle());
            // Runs only once the dialog's event loop has started. With the dialog as context, both
            // timers lapse if it is destroyed earlier.
            QTimer::singleShot(0, d, [d, step] { step(d); });
            QTimer::singleShot(5000, d, [d] { d->close(); });
        };
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it must not stay behind for dialogs of
        // later tests.
        TQtMessageBoxHandler::BeforeShow = nullptr;
        TQtMessageBoxHandler::ChooseFont = nullptr;
        TZEPDialog::PasswordRetryStepMs = 500;
    }
    void then(TStep step) { steps.push_back(std::move(step)); }

    // Members are destroyed in reverse order, so each handler is declared before the scoped
    // install that points to it and outlives that install.
    TQtMessageBoxHandler handler;
    TScopedInstall<IMessageBoxHandler> installed {MessageBoxHandlerInstance(), &handler};
    test::RecordingErrorManager errors;
    TScopedInstall<IErrorManager> reporting {MessageErrorManagerInstance(), &errors};
    std::deque<TStep> steps;
    QStringList shown;
};

QStringList captions(const TZEPDialog* d)
{
    QStringList list;
    for (const QPushButton* b : d->Buttons())
        list << b->text();
    return list;
}

// Every label, control and button lies fully inside the dialog and shows its whole text.
void expectNothingCutOff(const TZEPDialog* d)
{
    const QRect client = d->rect();
    const QWidget* area = d->TextAreaPanel();
    EXPECT_TRUE(client.contains(area->geometry()))
        << area->geometry().x() << "," << area->geometry().y() << " " << area->width() << "x" << area->height()
        << " in " << client.width() << "x" << client.height();
    // Collects the top edge of the highest button, which the controls above must not cross.
    // INT_MAX keeps that check true for a dialog without buttons.
    int buttonTop = INT_MAX, sum = 0;
    for (const QPushButton* b : d->Buttons()) {
        EXPECT_TRUE(client.contains(b->geometry()));
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        buttonTop = std::min(buttonTop, b->y());
        sum += b->width();
    }
    // Buttons stand 6 pixels apart; right() is the last column inside a button, so the next free
    // one is right() + 1.
    for (size_t i = 1; i < d->Buttons().size(); ++i)
        EXPECT_EQ(d->Buttons()[i]->x(), d->Buttons()[i - 1]->geometry().right() + 1 + 6);
    if (!d->Buttons().empty()) {
        // The row is centred.
        const int left = d->Buttons().front()->x();
        const int right = client.width() - d->Buttons().back()->geometry().right() - 1;
        // An odd amount of spare width cannot be halved evenly, hence the tolerance of one pixel.
        EXPECT_LE(std::abs(left - right), 1);
    }
    for (const TDialogObject& o : d->Objects()) {
        EXPECT_TRUE(area->rect().contains(o.Control->geometry()))
            << o.Control->metaObject()->className() << " " << o.Control->geometry().right() << " > " << area->width();
        // Controls are placed relative to the text area, so its own y is added before comparing
        // with the buttons.
        EXPECT_LE(area->y() + o.Control->geometry().bottom(), buttonTop);
        if (const auto* label = qobject_cast<const QLabel*>(o.Control)) {
            // A wrapped label may be narrower than its text and has to make up for it in height;
            // any other label needs the full width.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
    }
    if (d->ImagePlace()->isVisible()) {
        EXPECT_TRUE(client.contains(d->ImagePlace()->geometry()));
    }
}

} // namespace

// The box content itself is computed and tested headless (tests/core/MessageBoxContentTest.cpp); here the dialog
// shows it and a click or the close button comes back as the Windows id.
TEST_F(QtBoxes, DialogShowsTheContentAndReturnsThePressedButton)
{
    struct Case {
        int buttons;
        int press; // 1-based; -1 closes the window
        int result;
    };
    // Closing the window counts as cancel even for a box that has only an OK button.
    const Case cases[] = {
        {MB_OK, -1, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 2, IDRETRY},
        {MB_YESNOCANCEL, 3, IDCANCEL},
        {MB_YESNO, 2, IDNO},
    };
    for (const Case& c : cases) {
        QStringList seen;
        std::vector<bool> defaults;
        // The step refers to local variables of the loop. That holds because the box call below
        // returns only after the step has run.
        then([&](TZEPDialog* d) {
            seen = captions(d);
            for (const QPushButton* b : d->Buttons())
                defaults.push_back(b->isDefault());
            if (c.press < 0)
                d->close();
            else
                d->ClickButton(c.press);
        });
        EXPECT_EQ(ZEPMessageBox(nullptr, "Question", "Caption", c.buttons, ICON_QUESTION), c.result)
            << c.buttons << " pressed " << c.press;
        // Builds the content for the same button code without a dialog. Comparing with it ties the
        // dialog to the computed captions and default button, and no captions need repeating here.
        TMessageBoxRequest r;
        const TButtonSet set = MessageBoxButtons(c.buttons);
        r.Buttons = set.Captions;
        r.DefaultButton = set.DefaultButton;
        QStringList shown;
        std::vector<bool> shownDefaults;
        for (const TBoxButton& b : MessageBoxContent(r).Buttons) {
            shown << b.ShownCaption;
            shownDefaults.push_back(b.IsDefault);
        }
        EXPECT_EQ(seen, shown) << c.buttons;
        EXPECT_EQ(defaults, shownDefaults) << c.buttons;
    }
}

TEST_F(QtBoxes, EscapePressesTheCancelButtonOnly)
{
    auto escape = [](TZEPDialog* d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &key);
    };
    then(escape);
    EXPECT_EQ(ZEPMessageBox(nullptr, "Go on?", "Caption", MB_YESNOCANCEL, ICON_QUESTION), IDCANCEL);
    // "Abort" is default and cancel button at once.
    then(escape);
    EXPECT_EQ(ZEPMessageBox(nullptr, "Failed", "Caption", MB_ABORTRETRYIGNORE, ICON_WARNING), IDABORT);
    // Without a cancel button Escape does nothing; the box stays until a button is pressed.
    bool stillOpen = false;
    // Visibility is noted between the key and the click, as the dialog is gone once the call
    // returns.
    then([&](TZEPDialog* d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &key);
        stillOpen = d->isVisible();
        d->ClickButton(2);
    });
    EXPECT_EQ(ZEPMessageBox(nullptr, "Go on?", "Caption", MB_YESNO, ICON_QUESTION), IDNO);
    EXPECT_TRUE(stillOpen);
    // Enter presses the default button.
    then([](TZEPDialog* d) {
        // The key goes to the dialog and not to a button, so it is the dialog that finds the
        // default button, here "Yes".
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d, &key);
    });
    EXPECT_EQ(ZEPMessageBox(nullptr, "Go on?", "Caption", MB_YESNO, ICON_QUESTION), IDYES);
}

TEST_F(QtBoxes, CaptionBoxesNumberTheirButtonsAndCountClosingAsTheLast)
{
    QStringList seen;
    then([&](TZEPDialog* d) {
        seen = captions(d);
        expectNothingCutOff(d);
        d->ClickButton(3);
    });
    EXPECT_EQ(
        ZEPDefMessageBox(nullptr, "Save the changes?", "Closing", "Save All#Save None#Ask Each#Cancel", ICON_QUESTION),
        3);
    // Each caption gets a different letter to press with Alt: A, N, E and C.
    EXPECT_EQ(seen, (QStringList {"Save &All", "Save &None", "Ask &Each", "&Cancel"}));
    then([](TZEPDialog* d) { d->close(); });
    // Two captions, so closing the window answers 2, just as a click on "Ignore" would.
    EXPECT_EQ(ZEPDefMessageBox(nullptr, "Fix it?", "Check", "Fix#Ignore", ICON_WARNING), 2);
}

TEST_F(QtBoxes, ButtonWidthFollowsTheCaption)
{
    std::vector<int> widths, hints;
    then([&](TZEPDialog* d) {
        for (const QPushButton* b : d->Buttons()) {
            widths.push_back(b->width());
            hints.push_back(b->sizeHint().width());
        }
        d->ClickButton(1);
    });
    // 9 characters (10 with "&"), 12 characters (13 with "&"), 2 characters.
    ZEPDefMessageBox(nullptr, "Text", "Caption", "Copy Open#Create Range#OK", ICON_NONE);
    // The widths set by the caption are a minimum: where the style asks for more, its size hint
    // wins, so the check holds for other fonts too.
    const int rule[] = {75, 91, 75};
    ASSERT_EQ(widths.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(widths[i], std::max(rule[i], hints[i])) << i;
}

TEST_F(QtBoxes, LayoutGrowsToItsTextAndIcons)
{
    int lines = 0;
    bool iconShown = false;
    int areaLeft = 0;
    then([&](TZEPDialog* d) {
        expectNothingCutOff(d);
        lines = int(d->Objects().size());
        iconShown = d->ImagePlace()->isVisible();
        areaLeft = d->TextAreaPanel()->x();
        d->ClickButton(1);
    });
    const QString longLine = "This line is long enough to make the dialog much wider than its buttons would need it";
    ZEPMessageBox(nullptr, longLine + "\rshort\r\r" + longLine + " too", "Warning", MB_OK, ICON_WARNING);
    // \r splits the text and two in a row leave an empty line between them, which counts as an
    // object as well: long, short, empty, long.
    EXPECT_EQ(lines, 4);
    EXPECT_TRUE(iconShown);
    // A margin of 4, the picture's 38 pixels and a gap of 8 put the text at 50; without a picture
    // it starts at 10.
    EXPECT_EQ(areaLeft, 4 + 38 + 8);

    then([&](TZEPDialog* d) {
        expectNothingCutOff(d);
        lines = int(d->Objects().size());
        iconShown = d->ImagePlace()->isVisible();
        areaLeft = d->TextAreaPanel()->x();
        d->ClickButton(1);
    });
    ZEPMessageBox(nullptr, "", "No icon", MB_YESNOCANCEL, ICON_NONE);
    EXPECT_EQ(lines, 1); // an empty text still gives one line
    EXPECT_FALSE(iconShown);
    EXPECT_EQ(areaLeft, 10);
}

// A line far wider than the screen wraps at its words: the box stays within the screen and shows the whole text.
TEST_F(QtBoxes, ALongLineWrapsWithinTheScreen)
{
    QString longLine;
    for (int i = 0; i < 40; ++i)
        longLine += QStringLiteral("word%1 ").arg(i);
    int width = 0;
    bool wrapped = false;
    int available = 0;
    then([&](TZEPDialog* d) {
        expectNothingCutOff(d);
        width = d->frameGeometry().width();
        available = d->screen()->availableGeometry().width();
        const auto* label = qobject_cast<const QLabel*>(d->Objects().front().Control);
        // The label still holds the whole line: wrapping is left to the label, and the text is not
        // cut into more objects.
        wrapped = label && label->wordWrap() && label->text() == longLine.repeated(3);
        test::SaveWidgetShot(*d, QStringLiteral("Box with a long line"));
        d->ClickButton(1);
    });
    ZEPMessageBox(nullptr, longLine.repeated(3) + "\rshort", "Limited rights: read only", MB_OK, ICON_INFORMATION);
    EXPECT_TRUE(wrapped);
    EXPECT_LE(width, available);
    // Guards against the opposite mistake, a box that wraps its text into a narrow column.
    EXPECT_GT(width, 200);
}

TEST_F(QtBoxes, StopIconsAreLoggedButTheDefaultPictureIsNot)
{
    bool iconShown = false;
    auto look = [&](TZEPDialog* d) {
        // A visible place alone is not enough, as it may be empty; the picture itself must be
        // there.
        iconShown = d->ImagePlace()->isVisible() && !d->ImagePlace()->pixmap().isNull();
        d->ClickButton(1);
    };
    then(look);
    ZEPMessageBox(nullptr, "Disk full", "Error", MB_OK, ICON_DEFAULT);
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(errors.Count(), 0);
    then(look);
    ZEPMessageBox(nullptr, "Disk full", "Error", MB_OK, ICON_STOP);
    EXPECT_TRUE(iconShown);
    ASSERT_EQ(errors.Count(), 1);
    // The log entry is the caption, a space and the text.
    EXPECT_EQ(errors.Last().Message, "Error Disk full");
    // An icon outside the pictures still shows the box.
    then(look);
    // An unknown picture number changes neither the buttons nor the result.
    EXPECT_EQ(ZEPMessageBox(nullptr, "Odd", "Odd", MB_OK, 160), IDOK);
}

TEST_F(QtBoxes, HelpButtonOpensHelpAndKeepsTheBoxOpen)
{
    bool openAfterHelp = false;
    then([&](TZEPDialog* d) {
        // This click returns only after the second box has closed, so the next line really looks
        // at the first box after the help was tried.
        d->ClickButton(2); // the help file is missing: a second box tells so
        openAfterHelp = d->isVisible();
        d->ClickButton(1);
    });
    // Meant for the second box, which opens while the first step is still running and therefore
    // takes the next one in the queue.
    then([](TZEPDialog* d) { d->ClickButton(1); });
    EXPECT_EQ(ZEPDefMessageBox(nullptr, "Text", "With help", "OK#Help", ICON_INFORMATION, 4500), 1);
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(shown, (QStringList {"With help", "Help"}));
}

TEST_F(QtBoxes, GridBoxShowsTheCallersGridUnderItsText)
{
    // Turns null when the grid is destroyed, so the check after the call can tell that nothing is
    // left of it.
    QPointer<QTableWidget> grid;
    bool below = false;
    then([&](TZEPDialog* d) {
        expectNothingCutOff(d);
        const QWidget* label = d->Objects().at(0).Control;
        below = grid && grid->parentWidget() == d->TextAreaPanel() && grid->y() >= label->geometry().bottom();
        // The label takes the rest of the text area from its own left edge, but at least 300
        // pixels.
        EXPECT_EQ(label->width(), std::max(300, d->TextAreaPanel()->width() - label->x()));
        d->ClickButton(2);
    });
    // The dialog passes its text area as parent, which makes the grid a child of it and so
    // destroys it with the dialog.
    const TGridFactory factory = [&grid](QObject* parent) -> QObject* {
        grid = new QTableWidget(4, 3, qobject_cast<QWidget*>(parent));
        grid->resize(320, 120);
        return grid;
    };
    EXPECT_EQ(ZEPDefMessageBoxWithGrid(nullptr, {"Parameter", "Stored", "Current"}, factory,
                  {"Use stored", "Use current", "Cancel"}, "Warning",
                  "Differences in parameters detected! The stored standard calculation differs from the current one.",
                  ICON_WARNING, 4500),
        2);
    EXPECT_TRUE(below);
    EXPECT_FALSE(grid); // destroyed with the dialog
}

TEST_F(QtBoxes, CommentBoxReturnsTextAlignmentAndFontOnlyOnOk)
{
    // Stands in for the font dialog, which would wait for a user; returning true means that the
    // font was accepted.
    TQtMessageBoxHandler::ChooseFont = [](QFont& font, QWidget*) {
        font.setBold(true);
        return true;
    };
    then([](TZEPDialog* d) {
        expectNothingCutOff(d);
        auto* memo = d->findChild<QTextEdit*>();
        // A failed ASSERT leaves only this step and not the test; the dialog then stays open until
        // the 5 second timer closes it.
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->toPlainText(), "Start");
        memo->setPlainText("A comment");
        // Looks the radio button up by its object name, not by its caption.
        d->findChild<QRadioButton*>("Right")->click();
        d->ClickButton(2); // "Font..." keeps the box open
        ASSERT_TRUE(d->isVisible());
        d->ClickButton(1);
    });
    QString result = "untouched";
    int alignment = taCenter;
    TFontRec font;
    ZEPTextAlignmentBox(nullptr, "Comment for the print:", "Comment", result, -1, "Start", 1000, alignment, font);
    EXPECT_EQ(result, "A comment");
    EXPECT_EQ(alignment, taRightJustify);
    EXPECT_TRUE(font.Bold);

    // Alignment and font carry over from the first box, so this one must open with "Right" already
    // chosen.
    then([](TZEPDialog* d) {
        EXPECT_TRUE(d->findChild<QRadioButton*>("Right")->isChecked());
        // The limit of 10 is the one passed to the box below, and it also holds for text set from
        // code: 50 characters shrink to 10.
        d->findChild<QTextEdit*>()->setPlainText(QString(50, 'x'));
        EXPECT_EQ(d->findChild<QTextEdit*>()->toPlainText().size(), 10); // the maximum length holds
        d->findChild<QRadioButton*>("Left")->click();
        d->ClickButton(3);
    });
    ZEPTextAlignmentBox(nullptr, "Comment:", "Comment", result, -1, "", 10, alignment, font);
    // Cancel empties the result, which still held "A comment", but leaves the alignment as it was
    // despite the click on "Left".
    EXPECT_EQ(result, "");
    EXPECT_EQ(alignment, taRightJustify);
}

TEST_F(QtBoxes, WrongPasswordsTurnTheFieldRedAndWaitLongerEachTime)
{
    // Enters a password and presses OK; a wrong one leaves the box open, so this can run several
    // times on the same dialog.
    auto type = [](TZEPDialog* d, const QString& text) {
        d->PasswordEdit()->setText(text);
        d->ClickButton(1);
    };
    std::vector<int> waits;
    then([&](TZEPDialog* d) {
        ASSERT_TRUE(d->PasswordEdit());
        EXPECT_EQ(d->PasswordEdit()->echoMode(), QLineEdit::Password);
        expectNothingCutOff(d);
        type(d, "secret"); // differs in case only
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->PasswordEdit()->palette().color(QPalette::Base), QColor(Qt::red));
        EXPECT_TRUE(d->PasswordEdit()->text().isEmpty());
        // The field and the OK button are locked during the wait, so no further attempt can be
        // made before it is over.
        EXPECT_FALSE(d->PasswordEdit()->isEnabled());
        EXPECT_FALSE(d->Buttons()[0]->isEnabled());
        waits.push_back(d->LastRetryWaitMs());
        // The timers run inside the dialog's event loop after this step has returned, so they copy
        // the dialog pointer and the helper; only the list of waits, which lives in the test, is
        // held by reference. The delays of 100 and 150 ms must exceed the waits, or the field
        // would still be locked.
        QTimer::singleShot(100, d, [&waits, d, type] {
            ASSERT_TRUE(d->PasswordEdit()->isEnabled());
            // The red colour goes with the first key typed, not when the wait ends.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "S");
            QApplication::sendEvent(d->PasswordEdit(), &key);
            EXPECT_NE(d->PasswordEdit()->palette().color(QPalette::Base), QColor(Qt::red));
            type(d, "nope");
            waits.push_back(d->LastRetryWaitMs());
            QTimer::singleShot(150, d, [d, type] { type(d, "Secret"); });
        });
    });
    // The box hands over the entry already scrambled, so the verifier compares it with the
    // scrambled form of the right password.
    auto verifier = [](const QString& e) { return e == ScrambleText("Secret"); };
    EXPECT_TRUE(ZEPPasswordBox(nullptr, "Enter the service password:", "Service", -1, verifier));
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_LT(waits[0], waits[1]);

    then([](TZEPDialog* d) { d->ClickButton(2); });
    EXPECT_FALSE(ZEPPasswordBox(nullptr, "Password:", "Service", -1, verifier));
    // The right password is in the field, but closing the window does not submit it.
    then([](TZEPDialog* d) {
        d->PasswordEdit()->setText("Secret");
        d->close();
    });
    EXPECT_FALSE(ZEPPasswordBox(nullptr, "Password:", "Service", -1, verifier));
}

TEST(ZEPDialog, ControlsStackAndReportTheirState)
{
    // This dialog is never shown, so positions and states must already be right while it is being
    // built.
    TZEPDialog d(nullptr, diQuestion, -1);
    d.SetTextIndent(45);
    d.AddTextLine("Plate size:", false);
    d.AddRadioButton("96 wells", false, false);
    d.AddRadioButton("384 wells", true, false);
    d.AddCheckBox("Keep layout", true, false);
    d.AddCheckBox("Keep IDs", false, false);
    d.AddCheckBox("Keep dilutions", true, true);
    QLineEdit* edit = d.AddEdit("Name", false);
    d.AddButton("OK", true, false, false);
    d.AddButton("Cancel", false, true, false);
    // The index counts radio buttons only, from 0; the text line before them is left out, and so
    // "384 wells" is 1.
    EXPECT_EQ(d.GetCheckedRadioIndex(), 1);
    // Check boxes have a count of their own: the first and third are ticked, giving 0 and 2.
    EXPECT_EQ(d.GetCheckedBoxes(), (std::vector<int> {0, 2}));
    EXPECT_EQ(edit->text(), "Name");
    // Each object starts 4 pixels below the one before, at the indent unless centred.
    int top = 0;
    for (const TDialogObject& o : d.Objects()) {
        EXPECT_EQ(o.Control->y(), top);
        if (!o.Centered) {
            EXPECT_EQ(o.Control->x(), 45);
        }
        // The stored height is used and not the control's own, since it is what the next object's
        // position is worked out from.
        top += o.Height + 4;
    }
    expectNothingCutOff(&d);
    // -1 means that no button was pressed yet.
    EXPECT_EQ(d.PressedButton(), -1);
    d.ClickButton(2);
    EXPECT_EQ(d.PressedButton(), 2);
    // Button numbers start at 1 but the list at 0, so button 2 is entry 1; its number is also kept
    // in the "tag" property.
    EXPECT_EQ(d.Buttons()[1]->property("tag").toInt(), 2);

    // An icon index outside the pictures leaves the picture empty but keeps its place.
    TZEPDialog odd(nullptr, 12, -1);
    EXPECT_EQ(odd.TextAreaPanel()->x(), 4 + 38 + 8);
    EXPECT_TRUE(TZEPDialog::DialogIcon(12).isNull());
    EXPECT_EQ(TZEPDialog::DialogIcon(diPassword).size(), QSize(38, 38));
}
