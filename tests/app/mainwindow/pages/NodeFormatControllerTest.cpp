/*
 * Drives a TNodeFormatController through its host interface. The controller reads the selected
 * data item or plate from the host, works out the number format and the button states, writes a
 * changed format back into the selected record and asks the host to refresh. Most tests use a fake
 * host that records these requests, and a charts factory that hands out a recording dialog. A
 * changed selection reaches the controller through LoadNodeNumberFormat, so tests call it after
 * changing the host. The last test repeats the main steps on the nodes of an opened run.
 */
#include "app/mainwindow/pages/NodeFormatController.h"

#include "charts/ChartsFactory.h"
#include "charts/HeadlessCharts.h"
#include "core/formats/FormatSettings.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A test stages the selection by setting Item, or Plate and Kind; both pointers are borrowed and
// null means nothing is selected. Button states are kept in Buttons and not logged, so Calls lists
// only what the controller asked the views to do.
class FakeFormatHost : public INodeFormatHost {
public:
    TEvaluationData* Item = nullptr;
    TProcessType ProcessType = tpRawData;
    TPlate* Plate = nullptr;
    int Kind = sfNone;
    TFormatButtonStates Buttons;
    QStringList Calls;

    TEvaluationData* SelectedDataItem() override { return Item; }
    TProcessType SelectedProcessType() override { return ProcessType; }
    // The kind is handed out even when the plate is null, so a caller has to look at the returned
    // pointer first.
    TPlate* SelectedSettingsPlate(int& kind) override
    {
        kind = Kind;
        return Plate;
    }
    QString SelectedNodeText() override { return QStringLiteral("Raw Data"); }
    void SetFormatButtons(const TFormatButtonStates& states) override { Buttons = states; }
    void ResetPlateView() override { Calls << QStringLiteral("plate view"); }
    void ShowSelectedData() override { Calls << QStringLiteral("show selected"); }
    void FormatSettingsChanged() override { Calls << QStringLiteral("format settings changed"); }
    // The flag is written as a number: false gives "plate drawing 0" and true "plate drawing 1".
    void SetPlateDrawing(bool attached) override { Calls << QStringLiteral("plate drawing %1").arg(attached); }
    void SelectDecimalSeparatorItem(int index) override { Calls << QStringLiteral("separator item %1").arg(index); }
};

// Stands in for the number format dialog and keeps what the controller gave it. The log is a
// reference to a list owned elsewhere, because the entry written by the destructor has to be
// readable once the dialog is gone; that list must outlive the dialog.
class RecordingNumberDialog : public INumberSettingsDialog {
public:
    explicit RecordingNumberDialog(QStringList& calls)
        : Calls(calls)
    { }
    ~RecordingNumberDialog() override { Calls << QStringLiteral("dialog gone"); }
    QStringList& Calls;
    // A test presses the dialog's buttons by calling these two. The flag of Apply is true when the
    // format is to be applied and false when the dialog closes.
    std::function<void(const TNumberFormatRec&, bool)> Apply;
    std::function<void()> Standard;
    TNumberFormatRec Current;
    TNumberFormatRec Shown;
    void SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard, const QString& caption) override
    {
        Current = current;
        Shown = standard;
        Calls << "dialog " + caption;
    }
    // Replaces only the standard shown; the current format stays as SetFormat left it.
    void SetStandardFormat(const TNumberFormatRec& standard) override { Shown = standard; }
    void SetCallbacks(std::function<void(const TNumberFormatRec&, bool)> apply, std::function<void()> standard) override
    {
        Apply = std::move(apply);
        Standard = std::move(standard);
    }
    // Returns at once, so a test can change the selection while the dialog still counts as shown.
    void ShowDialog() override
    {
        Calls << QStringLiteral("dialog shown");
        Open = true;
    }
    bool IsShown() const override { return Open; }
    bool Open = false;
};

// Puts itself into Gui().Charts while it exists, so the controller gets the recording dialog
// without being told; everything else comes from the headless factory. A test declares it before
// the fixture: locals are destroyed in reverse order, so the controller and its dialog go while
// Calls is still there to take the last entry.
class RecordingChartsFactory : public THeadlessChartsFactory {
public:
    QStringList Calls;
    RecordingNumberDialog* Dialog = nullptr;
    int Created = 0;
    std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialog() override
    {
        ++Created;
        auto dialog = std::make_unique<RecordingNumberDialog>(Calls);
        // Noted before ownership passes to the caller. The pointer is null until a dialog is made
        // and dangles once the controller drops it, so it may be used only while the dialog is
        // open.
        Dialog = dialog.get();
        return dialog;
    }

private:
    // Declared last, so the other members are ready when the factory becomes reachable.
    TScopedGuiSlot<IChartsFactory> m_install {Gui().Charts, this};
};

// Expected values are taken from InitNumberFormat, not written as numbers, so the tests hold when
// a standard format changes.
TNumberFormatDef standardOf(TValueClass valueClass, TProcessType type)
{
    return InitNumberFormat(valueClass, type).Def();
}

// The controller keeps a reference to the host, so the host is declared before it. The item is
// connected in the constructor body, after the controller was built, so the controller knows no
// format until something makes it read the selection.
struct FormatFixture {
    FormatFixture()
    {
        item.NumberFormat = InitNumberFormat(vOd, tpRawData);
        host.Item = &item;
    }
    // Stores the format as the node's explicit one and reloads, since writing to the item alone
    // tells the controller nothing.
    void SetOwn(const TNumberFormatDef& own)
    {
        item.NumberFormat = {vOd, true, own.Digits, own.Format, own.Fixed};
        controller.LoadNodeNumberFormat();
    }
    TEvaluationData item;
    FakeFormatHost host;
    TNodeFormatController controller {host};
};

} // namespace

TEST(NodeFormatController, ButtonsFollowTheNodesFormat)
{
    // The limits are tested from both sides: 16 digits leave Increase Decimal on and 17 turn it
    // off, while 0 turns Decrease Decimal off. With 4 scientific digits both are off although 4
    // lies within the limits, and Fix Digits stays down while disabled because the format is still
    // fixed.
    const struct {
        const char* what;
        TNumberFormatDef format;
        TFormatButtonStates expected; // Float, Science, AddDot, ReduceDot, FixDigits enabled; Float, Science, Fix down
    } cases[] = {
        {"general, 3 digits, fixed", {3, tnGeneral, true}, {true, true, true, true, true, true, false, true}},
        {"16 digits may grow once more", {16, tnFloat, false}, {true, true, true, true, true, true, false, false}},
        {"17 digits: Increase Decimal off", {17, tnFloat, false}, {true, true, false, true, true, true, false, false}},
        {"0 digits: Decrease Decimal off", {0, tnFloat, false}, {true, true, true, false, true, true, false, false}},
        {"scientific: both and Fix Digits off", {4, tnScience, true},
            {true, true, false, false, false, false, true, true}},
    };
    for (const auto& c : cases) {
        FormatFixture f;
        f.SetOwn(c.format);
        EXPECT_EQ(f.host.Buttons, c.expected) << c.what;
        // Loading only reads: the controller has to report the format just as it was stored.
        EXPECT_EQ(f.controller.Current(), c.format) << c.what;
    }
}

TEST(NodeFormatController, NothingSelectedDisablesEveryButton)
{
    FormatFixture f;
    // The buttons are enabled first, so that finding them disabled later shows a change.
    f.controller.LoadNodeNumberFormat();
    ASSERT_TRUE(f.host.Buttons.FloatEnabled);

    // Kind is still sfNone, so a plate on its own must not count as something with a number
    // format.
    f.host.Item = nullptr;
    TPlate plate(QStringLiteral("P"), 96);
    f.host.Plate = &plate; // a plate node of no format kind
    f.controller.LoadNodeNumberFormat();
    EXPECT_EQ(f.host.Buttons, TFormatButtonStates {});
    EXPECT_FALSE(f.controller.Available());

    // A click without a selection changes nothing.
    f.host.Calls.clear();
    f.controller.FormatButtonClicked(TFormatButton::AddDot, false);
    EXPECT_TRUE(f.host.Calls.isEmpty());
    EXPECT_EQ(f.host.Buttons, TFormatButtonStates {});
}

TEST(NodeFormatController, ButtonsChangeTheFormatAndTheStandardIsStoredAsNotExplicit)
{
    // Each row is one click. The three Float rows belong together: only scientific is replaced,
    // and it becomes general, while general and float stay as they are.
    const struct {
        const char* what;
        TNumberFormatDef start;
        TFormatButton button;
        bool fixDown;
        TNumberFormatDef expected;
    } cases[] = {
        {"more digits", {3, tnFloat, false}, TFormatButton::AddDot, false, {4, tnFloat, false}},
        {"fewer digits", {3, tnFloat, false}, TFormatButton::ReduceDot, false, {2, tnFloat, false}},
        {"scientific", {3, tnFloat, false}, TFormatButton::Science, false, {3, tnScience, false}},
        {"float leaves scientific for general", {3, tnScience, false}, TFormatButton::Float, false,
            {3, tnGeneral, false}},
        {"float keeps general general", {3, tnGeneral, false}, TFormatButton::Float, false, {3, tnGeneral, false}},
        {"float keeps float", {3, tnFloat, false}, TFormatButton::Float, false, {3, tnFloat, false}},
        {"fix digits takes the button's state", {3, tnFloat, false}, TFormatButton::FixDigits, true,
            {3, tnFloat, true}},
    };
    for (const auto& c : cases) {
        FormatFixture f;
        f.SetOwn(c.start);
        // Drops whatever setting the start format logged, so the list below holds the calls of the
        // click alone.
        f.host.Calls.clear();
        f.controller.FormatButtonClicked(c.button, c.fixDown);
        EXPECT_EQ(f.controller.Current(), c.expected) << c.what;
        const TNumberFormatRec stored = f.item.NumberFormat;
        // A result equal to the standard is stored as not explicit, so the comparison with an
        // explicit record would not hold for it.
        if (SameNumberFormat(c.expected, standardOf(vOd, tpRawData)))
            continue;
        EXPECT_EQ(stored, (TNumberFormatRec {vOd, true, c.expected.Digits, c.expected.Format, c.expected.Fixed}))
            << c.what;
        // The plate view is reset before the selected data are shown again, and each happens once
        // for a click.
        EXPECT_EQ(f.host.Calls, (QStringList {"plate view", "show selected"})) << c.what;
    }

    // One more digit, then one fewer: the standard again, stored as not explicit with digits 0, so that a later
    // change of the standard formats reaches the node.
    FormatFixture f;
    // With n standard digits the first click gives n + 1, which differs and is stored as explicit;
    // the second gives n again. The standard's own Fixed is passed so that nothing but the digits
    // changes. The stored record then has digits 0, while Current() still reports the standard
    // with n digits.
    const TNumberFormatDef standard = standardOf(vOd, tpRawData);
    f.controller.LoadNodeNumberFormat();
    ASSERT_EQ(f.controller.Current(), standard);
    f.controller.FormatButtonClicked(TFormatButton::AddDot, standard.Fixed);
    EXPECT_TRUE(f.item.NumberFormat.Explicit);
    f.controller.FormatButtonClicked(TFormatButton::ReduceDot, standard.Fixed);
    EXPECT_EQ(f.item.NumberFormat, (TNumberFormatRec {vOd, false, 0, tnGeneral, false}));
    EXPECT_EQ(f.controller.Current(), standard);
}

TEST(NodeFormatController, TestSettingsKindsKeepTheirOwnRecords)
{
    // The member pointer names the plate record a kind must write to, so one loop can check both
    // that record and the two that must stay untouched.
    const struct {
        int kind;
        TValueClass valueClass;
        TNumberFormatRec TPlate::*record;
    } cases[] = {
        {sfDilutions, vDilution, &TPlate::DilutionFormat},
        {sfConcentrations, vConcentration, &TPlate::ConcentrationFormat},
        {sfVolumes, vVolumes, &TPlate::VolumeFormat},
    };
    for (const auto& c : cases) {
        TPlate plate(QStringLiteral("P"), 96);
        FakeFormatHost host;
        // Item stays null, so the controller has to turn to the plate and its kind.
        host.Plate = &plate;
        host.Kind = c.kind;
        TNodeFormatController controller(host);
        controller.LoadNodeNumberFormat();
        // Settings have no process of their own, so their standard is looked up with tpUnknown.
        const TNumberFormatDef standard = standardOf(c.valueClass, tpUnknown);
        ASSERT_TRUE(controller.Available()) << c.kind;
        EXPECT_EQ(controller.Standard(), standard) << c.kind;
        controller.FormatButtonClicked(TFormatButton::Science, false);
        // Only the format becomes scientific; the digits are those of the standard, and the record
        // becomes explicit with the value class of its kind.
        EXPECT_EQ(plate.*c.record, (TNumberFormatRec {c.valueClass, true, standard.Digits, tnScience, false}))
            << c.kind;
        for (auto other : {&TPlate::DilutionFormat, &TPlate::ConcentrationFormat, &TPlate::VolumeFormat})
            if (other != c.record) {
                EXPECT_FALSE((plate.*other).Explicit) << c.kind;
            }
    }
}

TEST(NodeFormatController, TheNodeDialogShowsCurrentAndStandardAndApplies)
{
    // Must stand before the fixture so that it outlives the dialog held by the controller.
    RecordingChartsFactory charts;
    FormatFixture f;
    f.SetOwn({5, tnFloat, true});
    f.controller.ChangeFormatSettingsClick();
    ASSERT_NE(charts.Dialog, nullptr);
    // The caption is the node's text followed by "Format Settings", and the dialog is filled
    // before it is shown.
    EXPECT_EQ(charts.Calls, (QStringList {"dialog Raw Data Format Settings", "dialog shown"}));
    EXPECT_EQ(charts.Dialog->Current, (TNumberFormatRec {vOd, true, 5, tnFloat, true}));
    EXPECT_EQ(charts.Dialog->Shown.Def(), standardOf(vOd, tpRawData));

    // Calling the stored callback acts like the dialog's Apply button and has to reach the item
    // itself, not just the controller.
    charts.Dialog->Apply({vOd, true, 2, tnScience, false}, true);
    EXPECT_EQ(f.item.NumberFormat, (TNumberFormatRec {vOd, true, 2, tnScience, false}));
    charts.Dialog->Standard();
    EXPECT_EQ(charts.Dialog->Shown.Def(), standardOf(vOd, tpRawData));

    // Closing forgets the selection; the dialog is made once.
    charts.Dialog->Apply({}, false);
    EXPECT_FALSE(f.controller.Available());
    EXPECT_EQ(f.host.Buttons, TFormatButtonStates {});
    f.controller.ChangeFormatSettingsClick();
    EXPECT_EQ(charts.Created, 1);
}

// The dialog leaves the window usable: it follows the selection, Apply changes the node selected now (never one
// kept from before), and it goes when nothing selected carries a format.
TEST(NodeFormatController, TheOpenDialogFollowsTheSelection)
{
    RecordingChartsFactory charts;
    FormatFixture f;
    // Nothing was loaded before this click, so the click itself has to read the selection.
    f.controller.ChangeFormatSettingsClick();
    ASSERT_NE(charts.Dialog, nullptr);
    // A copy, to show later that applying to the other item left this one as it was.
    const TNumberFormatRec first = f.item.NumberFormat;

    TEvaluationData other;
    other.NumberFormat = {vOd, true, 6, tnFloat, false};
    f.host.Item = &other;
    f.controller.LoadNodeNumberFormat();
    // The open dialog is refilled by the load alone, without another click.
    EXPECT_EQ(charts.Dialog->Current, other.NumberFormat);
    charts.Dialog->Apply({vOd, true, 1, tnFloat, false}, true);
    EXPECT_EQ(other.NumberFormat, (TNumberFormatRec {vOd, true, 1, tnFloat, false}));
    EXPECT_EQ(f.item.NumberFormat, first);

    // The selection went without a word to the controller: Apply changes nothing.
    f.host.Item = nullptr;
    // If the controller wrote to the item it last loaded, the digits would become 4; they stay at
    // 1. The dialog is still there at this point and goes only with the next load.
    charts.Dialog->Apply({vOd, true, 4, tnFloat, false}, true);
    EXPECT_EQ(other.NumberFormat.Digits, 1);
    EXPECT_FALSE(charts.Calls.contains("dialog gone"));
    f.controller.LoadNodeNumberFormat();
    EXPECT_TRUE(charts.Calls.contains("dialog gone"));
    EXPECT_EQ(f.host.Buttons, TFormatButtonStates {});
}

TEST(NodeFormatController, ProgramFormatsDialogStopsAndRestoresThePlateDrawing)
{
    FormatFixture f;
    // The drawing is detached before the dialog opens and attached again after it closes, so a
    // missing second call would leave the plate without its drawing.
    f.controller.NumberFormatSettingsClick(); // the null dialog closes at once
    EXPECT_EQ(f.host.Calls, (QStringList {"plate drawing 0", "plate drawing 1"}));
}

TEST(NodeFormatController, OnlyAChangedSeparatorRefreshesTheViews)
{
    FormatFixture f;
    // The separator settings are shared by the whole program. A destructor puts them back at the
    // end of the test, so that later tests do not start with a comma in force.
    struct Restore {
        ~Restore()
        {
            ResetFormatSettings();
            SetDecimalSeparatorMode(0);
        }
    } restore;
    SetDecimalSeparatorMode(0);
    const QChar system = CurrentDecimalSeparator();

    // The separator in force chosen again: nothing.
    f.controller.DecimalSeparatorChange(system == QLatin1Char('.') ? 1 : 0);
    EXPECT_TRUE(f.host.Calls.isEmpty());

    // No item chosen: the box shows the separator in force.
    f.controller.DecimalSeparatorChange(-1);
    // The index sent back is the one that matches the separator in force, and no refresh goes with
    // it.
    EXPECT_EQ(f.host.Calls, QStringList {QStringLiteral("separator item %1").arg(system == QLatin1Char('.') ? 1 : 0)});

    // A comma in force, then the point chosen: the views are refreshed once.
    TFormatSettings comma = GetFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    // The thousand separator is moved to the point so that it cannot be the same character as the
    // decimal comma.
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    f.host.Calls.clear();
    f.controller.DecimalSeparatorChange(1);
    EXPECT_EQ(CurrentDecimalSeparator(), QLatin1Char('.'));
    EXPECT_EQ(f.host.Calls, QStringList {QStringLiteral("format settings changed")});
    // The box is offered only where the system does not use a point already, since both items
    // would otherwise mean the same.
    EXPECT_EQ(TNodeFormatController::DecimalSeparatorBoxVisible(), SystemFormatSettings().DecimalSeparator != '.');
}

namespace {

// Takes the selection from the real workflow through its base class and replaces only the calls
// that would need views. Refreshes counts the plate view resets, which here stand for applied
// changes.
class WorkflowFormatHost : public TWorkflowNodeFormatHost {
public:
    using TWorkflowNodeFormatHost::TWorkflowNodeFormatHost;
    TFormatButtonStates Buttons;
    int Refreshes = 0;
    void SetFormatButtons(const TFormatButtonStates& states) override { Buttons = states; }
    void ResetPlateView() override { ++Refreshes; }
    void ShowSelectedData() override { }
    void FormatSettingsChanged() override { }
    void SetPlateDrawing(bool) override { }
    void SelectDecimalSeparatorItem(int) override { }
};

// Searches depth first and tests each child before its own children, so the first match in tree
// order is returned, or null if there is none. The parent itself is not tested. The static cast
// relies on the source holding nothing but TWorkflowNode objects.
TWorkflowNode* findBelow(const TWorkflowTreeDataSource& source, TSelectableTreeNode* parent,
    const std::function<bool(TWorkflowNode*)>& match)
{
    for (TSelectableTreeNode* child : source.Children(parent)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (match(node))
            return node;
        if (TWorkflowNode* found = findBelow(source, child, match))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(NodeFormatController, NodesOfAnOpenedRunCarryTheirFormats)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    WorkflowFormatHost host(window.workflow);
    TNodeFormatController controller(host);
    const TWorkflowTreeDataSource& source = *window.workflow.GetDataSource();

    // A wavelength's data node: the item's own record.
    TWorkflowNode* data = findBelow(source, window.RunNode(2),
        [](TWorkflowNode* node) { return node->DataList() && node->DataList()->Count() == 1; });
    ASSERT_NE(data, nullptr);
    // The host reads the workflow's current selection, so the node has to be focused before the
    // load.
    window.Focus(data);
    controller.LoadNodeNumberFormat();
    ASSERT_TRUE(controller.Available());
    TEvaluationData* item = window.workflow.GetSelectedDataItem();
    ASSERT_NE(item, nullptr);
    controller.FormatButtonClicked(TFormatButton::Science, false);
    EXPECT_TRUE(item->NumberFormat.Explicit);
    EXPECT_EQ(item->NumberFormat.Format, tnScience);
    // The load causes no refresh; the one counted here comes from the click.
    EXPECT_EQ(host.Refreshes, 1);
    // The format is scientific now, which turns the digit buttons off for a real node too.
    EXPECT_FALSE(host.Buttons.AddDotEnabled);

    // The injections node: the volumes of the run's first plate.
    TWorkflowNode* injections
        = findBelow(source, window.RunNode(2), [](TWorkflowNode* node) { return node->ImageIndex == ImageInjections; });
    ASSERT_NE(injections, nullptr);
    // Nothing is reset between the two nodes: the load has to replace the data item's format with
    // that of the plate.
    window.Focus(injections);
    controller.LoadNodeNumberFormat();
    ASSERT_TRUE(controller.Available());
    EXPECT_EQ(controller.Standard(), InitNumberFormat(vVolumes, tpUnknown).Def());
    // Passing the current Fixed keeps it as it is, so only the digits differ from the standard.
    controller.FormatButtonClicked(TFormatButton::AddDot, controller.Current().Fixed);
    // Starts at a value that is none of the kinds used here, so sfVolumes can only come from the
    // call.
    int kind = -1;
    TPlate* plate = window.workflow.GetSelectedSettingsPlate(kind);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(kind, sfVolumes);
    EXPECT_TRUE(plate->VolumeFormat.Explicit);
    // The new count is one above the standard, and it is read from the plate the workflow returns,
    // which shows that the click changed the run's own record.
    EXPECT_EQ(plate->VolumeFormat.Digits, controller.Standard().Digits + 1);
}
