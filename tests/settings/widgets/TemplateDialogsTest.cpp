/*
 * Shows the template dialogs over a store of two templates, one for absorbance and one for
 * fluorescence, and checks which controls each mode offers and what a selection enables. Tests
 * reach the logic through the form's controller but mostly act by clicks and keys on the widgets.
 * Message boxes are scripted, with an answer queued before the action that asks. Dialogs that
 * close may be destroyed later, so pending deletes are sent by hand where that matters.
 */
#include "settings/widgets/TemplateDialogs.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/settings/templates/TemplateStoreFixture.h"
#include "tests/support/gui/WidgetShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Pictures for a look by eye: KIVO_SHOT_DIR, else screenshots/ in the working folder.
void saveShot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KIVO_SHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder);
    // The result of save is ignored, so a folder that cannot be written costs the picture but does
    // not fail the test.
    window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Puts one template in each database, so a grid with two rows shows that both the user's and the
// common one were read. Only Abs comes with an assigned protocol, which the manage test later
// removes.
class TemplateDialogs : public TemplateStoreFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, as the templates are stored through it.
        TemplateStoreFixture::SetUp();
        store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("ABS Standard")}),
            UserTemplateDBName);
        store(*sample(QStringLiteral("Fluo"), ttProtocol, {MESSID_FLUO1}), CommonTemplateDBName);
    }
    void TearDown() override
    {
        // Destroys dialogs still waiting for a deferred delete while the base fixture they were
        // opened on is in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TemplateStoreFixture::TearDown();
    }
    ScriptedMessageBoxHandler& boxes() { return access->Boxes(); }
    // The form owns its controller, and the caller owns the form. The run is always given as a
    // fluorescence one, so in assign mode Fluo fits and Abs does not; target is the name shown on
    // the protocol check box.
    std::unique_ptr<TOpenOrSaveTemplateDialog> open(
        TTemplateDialogMode mode, const QString& target = QStringLiteral("Run 3"))
    {
        auto form = std::make_unique<TOpenOrSaveTemplateDialog>(
            std::make_unique<TTemplateDialogController>(target, false, MESSID_FLUO1, mode));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // Grabs the widget anew at each call, so the colour belongs to the present selection and not
    // to an earlier one.
    static QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
};

} // namespace

TEST_F(TemplateDialogs, EachModeShowsItsButtonAndTheAttributesCheck)
{
    // One row of the table below: the mode, the picture's name, the confirm button's text with its
    // accelerator mark, and whether the template grid shows.
    struct Case {
        TTemplateDialogMode mode;
        const char* shot;
        const char* button;
        bool grid;
    };
    for (const Case& c :
        {Case {tdmAssign, "template-assign", "&Assign", true}, Case {tdmSave, "template-create", "&Create", false},
            Case {tdmNewButton, "template-new-button", "Create &Button", true},
            Case {tdmChangeButton, "template-change-button", "&Assign", true}}) {
        // Adds the case's name to a failure message, since the same checks run for four modes.
        SCOPED_TRACE(c.shot);
        auto form = open(c.mode);
        EXPECT_EQ(form->windowTitle(), TemplateDialogLayout(c.mode).Caption);
        EXPECT_EQ(form->ConfirmButton()->text(), QLatin1String(c.button));
        EXPECT_TRUE(form->ConfirmButton()->isVisible());
        EXPECT_EQ(form->TemplateGrid()->isVisible(), c.grid);
        EXPECT_GE(form->height(), TemplateDialogLayout(c.mode).MinHeight);
        if (c.grid) {
            // Guards the reads of row 0 below. A failure here ends the whole test, not just this
            // mode.
            ASSERT_EQ(form->TemplateGrid()->model()->rowCount(), 2);
            EXPECT_EQ(form->TemplateGrid()->model()->index(0, 0).data().toString(), QStringLiteral("Abs"));
            EXPECT_TRUE(ClickRowShowing(form->TemplateGrid(), QStringLiteral("Abs")));
            EXPECT_EQ(form->Controller().SelectedTemplate()->Name, QStringLiteral("Abs"));
            EXPECT_EQ(form->DescriptionMemo()->toPlainText(), QStringLiteral("first line\nsecond line"));
        }
        if (c.mode == tdmAssign) {
            // Absorbance on a fluorescence run: a red "no", framed, and nothing to assign.
            EXPECT_FALSE(form->ConfirmButton()->isEnabled());
            const QRect no = form->AttributesGrid()->CellRect(1, 3);
            // Fill and frame are two nearly equal reds, (255, 0, 17) and (255, 0, 0), so the
            // colours have to match exactly to tell them apart.
            EXPECT_EQ(pixel(form->AttributesGrid(), no.center() + QPoint(0, 4)), QColor(255, 0, 17));
            EXPECT_EQ(pixel(form->AttributesGrid(), no.topLeft()), QColor(255, 0, 0));
            // The mismatch is marked in row 1 only; row 2 of the same column must not carry the
            // fill.
            EXPECT_NE(
                pixel(form->AttributesGrid(), form->AttributesGrid()->CellRect(2, 3).center()), QColor(255, 0, 17));
            saveShot(*form, QStringLiteral("template-assign-no"));
            // Changing the selection in the open form must run the check again and free the
            // button.
            EXPECT_TRUE(ClickRowShowing(form->TemplateGrid(), QStringLiteral("Fluo")));
            EXPECT_TRUE(form->ConfirmButton()->isEnabled());
            EXPECT_TRUE(form->ProtocolCheck()->isEnabled());
            EXPECT_EQ(form->ProtocolCheck()->text(), QStringLiteral("Run 3"));
        }
        if (c.mode == tdmChangeButton) {
            // Abs is still selected here, the template that kept the button disabled in assign
            // mode.
            EXPECT_TRUE(form->ConfirmButton()->isEnabled()) << "any template goes on a button";
        }
        saveShot(*form, QString::fromLatin1(c.shot));
        form->Controller().BCloseClick();
    }

    // The protocol mode lists the protocols of the reader database.
    TTemplateManager owner;
    // Loads both templates; the line below picks Abs by name, so the order they load in does not
    // matter.
    owner.LoadTemplates(MESSID_UNDEF, false, false);
    TTemplateXMLFile* absorbance
        = owner.GetTemplate(0)->Name == QLatin1String("Abs") ? owner.GetTemplate(0) : owner.GetTemplate(1);
    // Given a template instead of a mode, the controller lists protocols. The template is taken
    // from owner, which is declared first and so outlives the dialog.
    TOpenOrSaveTemplateDialog protocols(std::make_unique<TTemplateDialogController>(absorbance));
    protocols.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&protocols));
    EXPECT_TRUE(protocols.ProtocolGrid()->isVisible());
    EXPECT_FALSE(protocols.TemplateGrid()->isVisible());
    // Only a lower bound, because these rows come from the reader database and not from the
    // fixture.
    EXPECT_GT(protocols.ProtocolGrid()->model()->rowCount(), 2);
    EXPECT_TRUE(ClickRowShowing(protocols.ProtocolGrid(), QStringLiteral("FL Kinetic")));
    EXPECT_FALSE(protocols.ConfirmButton()->isEnabled());
    // The reverse of the assign case: for the absorbance template a fluorescence protocol puts the
    // red in row 2 instead of row 1.
    EXPECT_EQ(
        pixel(protocols.AttributesGrid(), protocols.AttributesGrid()->CellRect(2, 3).center()), QColor(255, 0, 17));
    saveShot(protocols, QStringLiteral("template-protocols"));
    EXPECT_TRUE(ClickRowShowing(protocols.ProtocolGrid(), QStringLiteral("ABS Standard")));
    EXPECT_TRUE(protocols.ConfirmButton()->isEnabled());
}

TEST_F(TemplateDialogs, TabAndAcceleratorsReachTheControlsInOrder)
{
    auto form = open(tdmSave);
    // focusWidget() gives null while no window of the application is active, and the loop below
    // sends keys to what it returns.
    QApplication::setActiveWindow(form.get());
    form->NameEdit()->setFocus();
    std::vector<QWidget*> order;
    for (int i = 0; i < 6; ++i) {
        // Noted before Tab is pressed, so the first entry is the name field and six rounds give
        // six controls. A memo that took Tab as text would keep the focus and appear twice.
        order.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order,
        std::vector<QWidget*>({form->NameEdit(), form->DescriptionMemo(), form->ProtocolCheck(), form->ConfirmButton(),
            form->CloseButton(), form->HelpButton()}));

    // Create with a slash: the message, nothing saved, the dialog stays.
    form->NameEdit()->setFocus();
    form->NameEdit()->selectAll();
    QTest::keyClicks(form->NameEdit(), QStringLiteral("a/b"));
    int confirmed = 0;
    form->Controller().OnConfirm = [&](TTemplateDialogController&) { ++confirmed; };
    QTest::mouseClick(form->ConfirmButton(), Qt::LeftButton);
    // Compares the first 33 characters, which is exactly this sentence; the rest of the message is
    // left open.
    EXPECT_EQ(boxes().Last().Text.left(33), QStringLiteral("The name is not a valid Filename!"));
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(form->isVisible());

    // Closing an unsaved template asks; Cancel keeps it open.
    boxes().EnqueueButton(2);
    form->close();
    EXPECT_TRUE(form->isVisible());
    boxes().EnqueueButton(1);
    form->close();
    EXPECT_FALSE(form->isVisible());

    // The assign mode's accelerators: Alt+A assigns (asking first), Alt+C closes.
    auto assign = open(tdmAssign);
    QApplication::setActiveWindow(assign.get());
    // Fluo suits the fluorescence run. With Abs selected the button would be disabled and Alt+A
    // would do nothing.
    EXPECT_TRUE(ClickRowShowing(assign->TemplateGrid(), QStringLiteral("Fluo")));
    assign->Controller().OnConfirm = [&](TTemplateDialogController&) { ++confirmed; };
    // Queued before the key, because the question comes up only later, inside the wait.
    boxes().EnqueueButton(1);
    // An accelerator clicks its button a moment later, from the event loop.
    QTest::keyClick(assign.get(), Qt::Key_A, Qt::AltModifier);
    // The counter is still 0 from the refused name above, so 1 means that exactly this assignment
    // was confirmed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmed == 1; }, 5000));
    QTest::keyClick(assign.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !assign->isVisible(); }, 5000));
}

TEST_F(TemplateDialogs, ManageTemplatesListsSelectsAndTakesDroppedArchives)
{
    TManageTemplateDialog form;
    // Has to succeed before the window is shown, as the checks below expect its rows to be there.
    ASSERT_TRUE(form.Controller().ShowManager());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(form.Grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Assigned Protocols"));
    // These four act on a selected template and so start disabled; import needs none.
    for (QPushButton* button : {form.AssignButton(), form.RemoveButton(), form.DeleteButton(), form.ExportButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(form.ImportButton()->isEnabled());
    EXPECT_TRUE(ClickRowShowing(form.Grid(), QStringLiteral("Abs")));
    for (QPushButton* button : {form.AssignButton(), form.RemoveButton(), form.DeleteButton(), form.ExportButton()})
        EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(form.ProtocolList()->count(), 1);
    EXPECT_EQ(form.DescriptionMemo()->toPlainText(), QStringLiteral("first line\nsecond line"));
    saveShot(form, QStringLiteral("manage-templates"));

    // The assign dialog opens in the protocol mode for the selected template; closing goes with it.
    QTest::mouseClick(form.AssignButton(), Qt::LeftButton);
    ASSERT_NE(form.AssignDialog(), nullptr);
    EXPECT_EQ(form.AssignDialog()->Controller().Mode(), tdmAssignProtocols);
    EXPECT_EQ(form.AssignDialog()->Controller().SelectedTemplate()->Name, QStringLiteral("Abs"));
    // Watches the assign dialog, which nothing may touch after the manager closes; it becomes null
    // when the dialog is destroyed.
    QPointer<TOpenOrSaveTemplateDialog> assign = form.AssignDialog();
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The dialog is only marked for deletion on close, so the pending delete is run here before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(assign.isNull());

    // Removing the only protocol asks nothing.
    form.show();
    EXPECT_TRUE(ClickRowShowing(form.Grid(), QStringLiteral("Abs")));
    // Empties the record of boxes, so the count below covers the click on Remove alone.
    boxes().Clear();
    QTest::mouseClick(form.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(boxes().Count(), 0);
    // The template keeps its row; only its protocol column becomes empty.
    EXPECT_EQ(form.Grid()->model()->index(0, 3).data().toString(), QString());

    // A dropped text file is named; nothing else happens.
    DropFiles(form, {QStringLiteral("/tmp/readme.txt")});
    EXPECT_EQ(boxes().Last().Text,
        QStringLiteral("Only .KTF files can be imported! These files are not imported: \r/tmp/readme.txt"));
}

namespace {

// Keeps the buttons in memory and really erases the deleted one, so the dialog finds the shorter
// list when it asks again.
class ButtonsHost : public RecordingFormHost {
public:
    std::vector<TTemplateButtonItem> Buttons {
        {QStringLiteral("Go"), QStringLiteral("Abs"), 12}, {QStringLiteral("Kin"), QStringLiteral("Fluo"), 13}};
    std::vector<TTemplateButtonItem> GetTemplateButtons() const override { return Buttons; }
    // The index must be that of an existing button, since erase does not check it.
    void DeleteTemplateButton(int32_t index) override { Buttons.erase(Buttons.begin() + index); }
};

} // namespace

TEST_F(TemplateDialogs, DeletingAButtonLeavesTheListWithoutSelection)
{
    // Declared before the form, which is given its address, so that it is destroyed after it.
    ButtonsHost host;
    TManageTemplateButtonsDialog form(&host);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.List()->count(), 2);
    // An entry is the button's caption with its template in brackets: Go and Abs give "Go (Abs)".
    EXPECT_EQ(form.List()->item(0)->text(), QStringLiteral("Go (Abs)"));
    EXPECT_TRUE(form.AddButton()->isEnabled());
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    QTest::mouseClick(
        form.List()->viewport(), Qt::LeftButton, {}, form.List()->visualItemRect(form.List()->item(0)).center());
    EXPECT_TRUE(form.DeleteButton()->isEnabled());
    EXPECT_TRUE(form.ChangeButton()->isEnabled());
    saveShot(form, QStringLiteral("manage-template-buttons"));
    QTest::mouseClick(form.DeleteButton(), Qt::LeftButton);
    // Guards the line below, as item(0) is null in an empty list.
    ASSERT_EQ(form.List()->count(), 1);
    EXPECT_EQ(form.List()->item(0)->text(), QStringLiteral("Kin (Fluo)"));
    // Kin has moved up into row 0, where the deleted entry was selected. A selection kept by row
    // would now point at it, and a second Delete would remove a button nobody chose.
    EXPECT_TRUE(form.List()->selectedItems().isEmpty());
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    EXPECT_FALSE(form.ChangeButton()->isEnabled());
}
