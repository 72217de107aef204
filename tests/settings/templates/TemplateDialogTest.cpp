/*
 * Drives the controller behind the template dialog without a window and checks its state, its
 * message boxes and what ends up in the template databases. Every answer to a box is queued before
 * the click that raises it, where 1 agrees and 2 declines. Saving and applying a template is left
 * to the OnConfirm callback, which the tests supply in place of the dialog's owner. Results are
 * then read back from the store, so that they do not rest on objects the dialog still holds.
 */
#include "settings/templates/TemplateDialog.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "tests/settings/templates/TemplateStoreFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace kivo;
using namespace kivo::test;

namespace {

class TemplateDialog : public TemplateStoreFixture {
protected:
    TTemplateXMLFile* listed(TTemplateDialogController& dialog, const QString& name)
    {
        // The form is shown before the search, as the templates are looked up in the manager's
        // list.
        dialog.FormShow();
        for (int i = 0; i < dialog.Manager()->TemplateCount(); ++i)
            if (dialog.Manager()->GetTemplate(i)->Name == name)
                return dialog.Manager()->GetTemplate(i);
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return nullptr;
    }
    // Unlike listed, this does not show the form, so the caller has to do that first. An unknown
    // name records a failure and gives null.
    TProtocol* protocol(TTemplateDialogController& dialog, const QString& name)
    {
        for (int i = 0; i < dialog.Manager()->ProtocolCount(); ++i)
            if (dialog.Manager()->GetProtocol(i)->Name == name)
                return dialog.Manager()->GetProtocol(i);
        ADD_FAILURE() << "no protocol " << name.toStdString();
        return nullptr;
    }
    std::unique_ptr<TTemplateXMLFile> stored(const QString& name)
    {
        // Loads a new object from the user database on each call; callers check it for null before
        // they read from it.
        return TTemplateManager::LoadTemplateFile(name, false, false, UserTemplateDBName);
    }
    // The owner's part of the create mode: the template made and saved under the entered name.
    static void saveAsOwner(TTemplateDialogController& dialog)
    {
        // The sample's own name does not matter, since the template is saved under the name and
        // description entered in the dialog. A separate manager does the saving, as the real owner
        // works apart from the dialog's list.
        auto made = sample(QStringLiteral("made"));
        TTemplateManager manager;
        // A failed assertion returns from this helper only. The calling test goes on and has to
        // notice the missing template itself.
        ASSERT_TRUE(manager.SaveTemplateAs(made.get(), dialog.TemplateName(), dialog.Description(), false));
    }

    ScriptedMessageBoxHandler& boxes() { return access->Boxes(); }
};

} // namespace

TEST_F(TemplateDialog, EachModeShowsItsControlsAndStartsAsItShould)
{
    // One row for each mode: the texts, the smallest height and the help number, then which
    // controls are visible.
    struct Case {
        TTemplateDialogMode mode;
        const char* caption;
        const char* button;
        int minHeight;
        bool finished;
        int help;
        bool templates, protocols, name, attributes, buttonName, protocolCheck;
    };
    // Finished is true from the start in the two modes that only assign something. The other three
    // begin unfinished, though among them only tdmSave asks before closing.
    const Case cases[] = {
        {tdmAssignProtocols, "Assign Protocol to Template", "&Assign", 500, true, 4310, false, true, false, true, false,
            false},
        {tdmAssign, "Assign Template to current Test Run", "&Assign", 580, true, 4100, true, false, false, true, false,
            true},
        {tdmSave, "Create Template from current Test Run", "&Create", 300, false, 4200, false, false, true, false,
            false, true},
        {tdmNewButton, "New Template Button", "Create &Button", 500, false, 4410, true, false, false, false, true,
            false},
        {tdmChangeButton, "Change Assigned Template", "&Assign", 500, false, 4420, true, false, false, false, true,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TTemplateDialogController dialog(QStringLiteral("ABS Standard"), false, MESSID_ABSORP, c.mode);
        // A reference into the controller, so it is valid only as long as dialog lives.
        const TTemplateDialogLayout& layout = dialog.Layout();
        EXPECT_EQ(layout.Caption, QLatin1String(c.caption));
        EXPECT_EQ(layout.ButtonText, QLatin1String(c.button));
        EXPECT_EQ(layout.MinHeight, c.minHeight);
        EXPECT_EQ(dialog.Finished(), c.finished);
        EXPECT_EQ(layout.HelpContext, c.help);
        EXPECT_EQ(layout.TemplateGrid, c.templates);
        EXPECT_EQ(layout.ProtocolGrid, c.protocols);
        EXPECT_EQ(layout.NameEdit, c.name);
        EXPECT_EQ(layout.AttributesGrid, c.attributes);
        EXPECT_EQ(layout.ButtonName, c.buttonName);
        EXPECT_EQ(layout.ProtocolCheck, c.protocolCheck);
        // Creating a template is the one mode in which the description can be typed in; elsewhere
        // it shows the text of the chosen template.
        EXPECT_EQ(layout.DescriptionReadOnly, c.mode != tdmSave);
    }
    // The first constructor argument changes its role with the mode: it is the proposed template
    // name when creating and the present caption when changing a button.
    TTemplateDialogController create(QStringLiteral("Run 7"), false, MESSID_ABSORP, tdmSave);
    EXPECT_EQ(create.TemplateName(), QStringLiteral("Run 7"));
    TTemplateDialogController change(QStringLiteral("Caption"), false, MESSID_ABSORP, tdmChangeButton);
    EXPECT_EQ(change.ButtonNameText(), QStringLiteral("Caption"));
    // No template is chosen and the caption is as before, so there is nothing to assign yet.
    EXPECT_FALSE(change.AssignEnabled());
    change.SetButtonNameText(QStringLiteral("Caption 2"));
    EXPECT_TRUE(change.AssignEnabled()) << "a changed caption is something to assign";
}

TEST_F(TemplateDialog, CreatingChecksTheNameAndTheLastOverwriteAnswerDecides)
{
    // The stored template carries the assignment "Kept", which the overwriting at the end must not
    // lose.
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP}, false, {QStringLiteral("Kept")}),
        UserTemplateDBName);
    TTemplateDialogController dialog(QStringLiteral("Abs run"), false, MESSID_ABSORP, tdmSave);
    // Switched off because "Abs run" is meant as a run name here; the protocol step would raise a
    // box of its own and upset the counts.
    dialog.SetProtocolChecked(false);
    int saved = 0;
    // Counts the calls as well as saving, so that the test can tell a refused name from a
    // confirmed one.
    dialog.OnConfirm = [&](TTemplateDialogController& sender) {
        ++saved;
        saveAsOwner(sender);
    };
    QSignalSpy closed(&dialog, &TTemplateDialogController::CloseRequested);
    dialog.FormShow();

    const QString invalid
        = QStringLiteral("The name is not a valid Filename!\rThe following signs are not allowed: \r\" / < > \\ | ");
    struct Refused {
        const char* name;
        QString text;
    };
    // Both an invalid character and an empty name must stop the click before OnConfirm. Each
    // raises exactly one box, and the list is cleared for every name so that the count starts at
    // zero.
    for (const Refused& r : {Refused {"a/b", invalid}, Refused {"x|y", invalid},
             Refused {"", QStringLiteral("Please enter a name for the template!")}}) {
        SCOPED_TRACE(r.name);
        boxes().Clear();
        dialog.SetTemplateName(QString::fromLatin1(r.name));
        dialog.BSaveClick();
        ASSERT_EQ(boxes().Count(), 1);
        EXPECT_EQ(boxes().Last().Text, r.text);
        EXPECT_EQ(boxes().Last().Caption, QStringLiteral("Saving Template..."));
    }
    EXPECT_EQ(saved, 0);
    // A slash in the name would act as a folder separator, so nothing may have been written under
    // it.
    EXPECT_FALSE(QFile::exists(file(UserTemplateDBName, QStringLiteral("a/b"))));

    // A listed name: No keeps the dialog open and the template as it was.
    boxes().Clear();
    dialog.SetTemplateName(QStringLiteral("Abs"));
    // The box is answered inside BSaveClick, so the answer has to be waiting beforehand.
    boxes().EnqueueButton(2);
    dialog.BSaveClick();
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("Templatename already exists! Overwrite?"));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(dialog.Finished());

    // Yes overwrites it; the assignments stored with it stay.
    boxes().EnqueueButton(1);
    dialog.SetDescription(QStringLiteral("new text"));
    dialog.BSaveClick();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(dialog.Finished());
    auto read = stored(QStringLiteral("Abs"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Description, QStringLiteral("new text"));
    // The template that saveAsOwner writes is a new sample without assignments, so "Kept" can only
    // have been carried over from the stored template it replaced.
    EXPECT_EQ(read->AssignedProtocols, QStringList({"Kept"}));
}

TEST_F(TemplateDialog, TheRunsProtocolIsFoundWhateverItsCaseAndBlanks)
{
    // Blanks around the name and its case differ from the stored protocol "ABS Standard".
    TTemplateDialogController dialog(QStringLiteral("  abs standard "), false, MESSID_ABSORP, tdmSave);
    dialog.OnConfirm = [](TTemplateDialogController& sender) { saveAsOwner(sender); };
    dialog.SetTemplateName(QStringLiteral("Abs made"));
    ASSERT_TRUE(dialog.ProtocolChecked());
    dialog.BSaveClick();
    // The text after the check is evaluated only when the check fails, and then there is a box for
    // Last to return.
    EXPECT_EQ(boxes().Count(), 0) << boxes().Last().Text.toStdString();
    auto read = stored(QStringLiteral("Abs made"));
    ASSERT_NE(read, nullptr);
    // The assignment is stored in the spelling of the database and not as the run had it.
    EXPECT_EQ(read->AssignedProtocols, QStringList({"ABS Standard"}));

    // A name the database does not know is reported upper-cased and the run keeps the template alone.
    TTemplateDialogController other(QStringLiteral(" no such "), false, MESSID_ABSORP, tdmSave);
    other.OnConfirm = [](TTemplateDialogController& sender) { saveAsOwner(sender); };
    other.SetTemplateName(QStringLiteral("Abs other"));
    other.BSaveClick();
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_EQ(boxes().Last().Text,
        QStringLiteral("A protocol NO SUCH does not exist in the database!\rThe template will be assigned only to "
                       "the test run."));
    EXPECT_EQ(boxes().Last().Caption, QStringLiteral("Assigning to protocol..."));
}

TEST_F(TemplateDialog, TheAttributesGridAndAssignFollowTheFocusedTemplate)
{
    // The two templates lie in different databases and differ in their method, so the dialog has
    // to list both stores to find them.
    store(*sample(QStringLiteral("Abs")), UserTemplateDBName);
    store(*sample(QStringLiteral("Fluo"), ttProtocol, {MESSID_FLUO1}), CommonTemplateDBName);
    struct Case {
        TTemplateDialogMode mode;
        const char* focused; // nullptr: none
        bool assign;
        const char* methodMatch;
        const char* typeMatch;
    };
    // The run is a fluorescence run. When assigning to it, a template for another method is
    // refused, but a button may still be given one, as the last row shows.
    const Case cases[] = {
        {tdmAssign, "Fluo", true, "yes", "yes"},
        {tdmAssign, "Abs", false, "no", "yes"},
        {tdmAssign, nullptr, false, "no", "no"},
        {tdmChangeButton, "Abs", true, "no", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.focused ? c.focused : "-"));
        TTemplateDialogController dialog(QStringLiteral("Run 3"), false, MESSID_FLUO1, c.mode);
        // A null pointer in the selection stands for no focused template, and both comparisons
        // must then read "no".
        TTemplateXMLFile* focused = c.focused ? listed(dialog, QString::fromLatin1(c.focused)) : nullptr;
        dialog.FormShow();
        dialog.SetSelectedTemplates({focused});
        EXPECT_EQ(dialog.AssignEnabled(), c.assign);
        EXPECT_EQ(dialog.ProtocolCheckEnabled(), c.assign);
        // Cells are addressed by row and column. Row 1 is the method and row 2 the measurement
        // type; column 1 belongs to the template, column 2 to the run and column 3 says whether
        // they match.
        EXPECT_EQ(dialog.AttributeCell(1, 3).Text, QLatin1String(c.methodMatch));
        EXPECT_EQ(dialog.AttributeCell(1, 3).Mismatch, QLatin1String(c.methodMatch) == QLatin1String("no"));
        EXPECT_EQ(dialog.AttributeCell(2, 3).Text, QLatin1String(c.typeMatch));
        EXPECT_EQ(dialog.AttributeCell(0, 2).Text, QStringLiteral("Test run Run 3"));
        EXPECT_EQ(dialog.AttributeCell(1, 2).Text, QStringLiteral("Fluorescence (FI)"));
        // Column 0 holds the row headings and is fixed; the values beside it are not.
        EXPECT_TRUE(dialog.AttributeCell(2, 0).Fixed);
        EXPECT_FALSE(dialog.AttributeCell(1, 1).Fixed);
    }
    TTemplateDialogController dialog(QStringLiteral("Run 3"), false, MESSID_FLUO1, tdmAssign);
    // Selecting by name works without showing the form first.
    dialog.SelectTemplateByName(QStringLiteral("Abs"));
    EXPECT_EQ(dialog.AttributeCell(0, 1).Text, QStringLiteral("Template Abs"));
    EXPECT_EQ(dialog.AttributeCell(1, 1).Text, QStringLiteral("Absorbance"));
    EXPECT_EQ(dialog.AttributeCell(2, 1).Text, QStringLiteral("end point"));
    EXPECT_EQ(dialog.AssignedLabel(), QStringLiteral("Actually assigned template: Abs"));
    EXPECT_EQ(dialog.Description(), QStringLiteral("first line\nsecond line"));
    // An empty name clears the selection together with the description, so no text of the former
    // template stays behind.
    dialog.SelectTemplateByName(QString());
    EXPECT_EQ(dialog.SelectedTemplate(), nullptr);
    EXPECT_TRUE(dialog.Description().isEmpty());

    // Without a template Assign says so and does nothing else.
    int confirmed = 0;
    dialog.OnConfirm = [&](TTemplateDialogController&) { ++confirmed; };
    // The button state is not relied on alone: the click itself checks for a template again.
    dialog.BAssignClick();
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("Please select a template!"));
    EXPECT_EQ(confirmed, 0);
}

TEST_F(TemplateDialog, AssigningToTheRunAsksAndTakesTheProtocolAlong)
{
    store(*sample(QStringLiteral("Abs")), UserTemplateDBName);
    TTemplateDialogController dialog(QStringLiteral("ABS Standard"), false, MESSID_ABSORP, tdmAssign);
    int confirmed = 0;
    // The owner applies the template inside this callback, so its content must have been loaded by
    // then and not merely its list entry.
    dialog.OnConfirm = [&](TTemplateDialogController& sender) {
        ++confirmed;
        EXPECT_TRUE(sender.SelectedTemplate()->Loaded);
    };
    dialog.SelectTemplateByName(QStringLiteral("Abs"));
    ASSERT_TRUE(dialog.AssignEnabled());
    // Declining must stop both effects: the owner is not called and the stored template gets no
    // protocol.
    boxes().EnqueueButton(2);
    dialog.BAssignClick();
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(boxes().Last().Text,
        QStringLiteral("Assign template to test run and overwrite existing settings?\r(The test run will then be "
                       "closed and reopened again!)"));
    EXPECT_TRUE(stored(QStringLiteral("Abs"))->AssignedProtocols.isEmpty());
    // Agreeing does both with one answer: the owner is called once, and the run's protocol is
    // added to the stored template because the protocol check is on from the start.
    boxes().EnqueueButton(1);
    dialog.BAssignClick();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(stored(QStringLiteral("Abs"))->AssignedProtocols, QStringList({"ABS Standard"}));
}

TEST_F(TemplateDialog, AnExecuteOnlyUserNeverAssignsToAProtocol)
{
    store(*sample(QStringLiteral("Abs")), UserTemplateDBName);
    // Has to exist before the dialog is created and lasts to the end of the test, so that
    // construction and every click run under the restricted right.
    ScopedExecuteOnly executeOnly;
    TTemplateDialogController dialog(QStringLiteral("ABS Standard"), false, MESSID_ABSORP, tdmAssign);
    dialog.SelectTemplateByName(QStringLiteral("Abs"));
    EXPECT_TRUE(dialog.AssignEnabled());
    EXPECT_FALSE(dialog.ProtocolChecked());
    EXPECT_FALSE(dialog.ProtocolCheckEnabled());
    // Setting the check from code is ignored as well, not just greyed out for the user.
    dialog.SetProtocolChecked(true);
    EXPECT_FALSE(dialog.ProtocolChecked());
    // Calling the protocol step directly must do nothing either. The run itself may still take the
    // template, and the store stays without an assignment after both routes.
    dialog.AssignTemplateToRunProtocol();
    boxes().EnqueueButton(1);
    dialog.BAssignClick();
    EXPECT_TRUE(stored(QStringLiteral("Abs"))->AssignedProtocols.isEmpty());
}

TEST_F(TemplateDialog, ProtocolModeShowsTheLastProtocolThatDoesNotFit)
{
    // Two methods, so that protocols of either one fit and a kinetic fluorescence protocol does
    // not.
    store(*sample(QStringLiteral("Abs"), ttProtocol, {MESSID_ABSORP, MESSID_SPECTRO}), UserTemplateDBName);
    // Owns the template the dialog works on, so it is declared first and outlives the dialog.
    TTemplateManager owner;
    owner.LoadTemplates(MESSID_UNDEF, false, false);
    ASSERT_EQ(owner.TemplateCount(), 1);
    // This constructor takes a template and no mode, and it opens the dialog for choosing
    // protocols.
    TTemplateDialogController dialog(owner.GetTemplate(0));
    dialog.FormShow();
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(dialog.HeaderText(), QStringLiteral("Assign a test protocol to template Abs."));
    ASSERT_NE(dialog.ProtocolModel(), nullptr);
    // The testers stay attached for the rest of the test and abort it if a model breaks the rules
    // of Qt's item models, also during the selections below.
    QAbstractItemModelTester protocolTester(
        dialog.ProtocolModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester templateTester(
        dialog.TemplateModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(dialog.ProtocolModel()->rowCount(), dialog.Manager()->ProtocolCount());

    TProtocol* standard = protocol(dialog, QStringLiteral("ABS Standard"));
    TProtocol* kinetic = protocol(dialog, QStringLiteral("FL Kinetic"));
    TProtocol* spectrum = protocol(dialog, QStringLiteral("ABS Spectrum"));
    // One protocol that does not fit is enough to block assigning. The grid shows that one, "FL
    // Kinetic", although a fitting protocol follows it in the selection, so the user sees the
    // reason.
    dialog.SetSelectedProtocols({standard, kinetic, spectrum});
    EXPECT_FALSE(dialog.AssignEnabled());
    EXPECT_EQ(dialog.AttributeCell(0, 2).Text, QStringLiteral("Protocol FL Kinetic"));
    EXPECT_EQ(dialog.AttributeCell(2, 2).Text, QStringLiteral("kinetic"));
    EXPECT_EQ(dialog.AttributeCell(1, 3).Text, QStringLiteral("no"));

    // Now both fit. The target is the first of the two, "ABS Spectrum", and with an empty
    // selection assigning is blocked again.
    dialog.SetSelectedProtocols({spectrum, standard});
    EXPECT_TRUE(dialog.AssignEnabled());
    EXPECT_EQ(dialog.TargetName(), QStringLiteral("ABS Spectrum"));
    EXPECT_EQ(dialog.AttributeCell(1, 3).Text, QStringLiteral("yes"));
    dialog.SetSelectedProtocols({});
    EXPECT_FALSE(dialog.AssignEnabled());
}

TEST_F(TemplateDialog, OnlyAnUnsavedTemplateAsksBeforeClosing)
{
    TTemplateDialogController create(QStringLiteral("Run"), false, MESSID_ABSORP, tdmSave);
    // The answer decides directly: 2 keeps the dialog open and 1 lets it close, without the
    // template having been saved.
    boxes().EnqueueButton(2);
    EXPECT_FALSE(create.CanClose());
    EXPECT_EQ(boxes().Last().Text, QStringLiteral("Template not saved! Close anyway?"));
    EXPECT_EQ(boxes().Last().Caption, QStringLiteral("Creating Template..."));
    boxes().EnqueueButton(1);
    EXPECT_TRUE(create.CanClose());
    create.BCloseClick();
    // Empties the list so that the final count covers only what follows: once BCloseClick has run,
    // CanClose no longer asks.
    boxes().Clear();
    EXPECT_TRUE(create.CanClose());
    // The other modes have no unsaved work to lose, so no answer is queued for them and none may
    // be needed.
    for (TTemplateDialogMode mode : {tdmAssign, tdmAssignProtocols, tdmNewButton, tdmChangeButton}) {
        TTemplateDialogController other(QStringLiteral("Run"), false, MESSID_ABSORP, mode);
        EXPECT_TRUE(other.CanClose());
    }
    EXPECT_EQ(boxes().Count(), 0);
}
