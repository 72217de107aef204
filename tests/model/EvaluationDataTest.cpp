/*
 * Exercises the evaluation data model from single values up to whole data sets: value lists with
 * the handles that read and write them, data groups, cycles in kinetic windows, filters, cached
 * extremes and empty copies. Tests that need wells or cycles take them from one shared fixture,
 * which builds the plate first, then the cycle data, then hands over a value list per well. Lists
 * pass to a group by unique_ptr, so a test that still needs one keeps a handle or raw pointer
 * taken before the move. Expected numbers follow from the fixture's value formula and well order,
 * so a change there shifts the expectations of many tests.
 */
#include "model/EvaluationData.h"

#include "model/Calculators.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include <cmath>

using namespace kivo;

namespace {

// A 6-well plate: group A holds A1, A2 (standard S1) and A3 (sample X1); group B holds B1 (its own S1) and B2, B3
// (blank B). Cycle data over kinetic windows of the given sizes (cycles numbered 1, 2, ...), one data group per
// well in name order, the value of well w at cycle c being 100 * (w + 1) + c.
struct TestRun {
    // Declared before the data on purpose: members are destroyed in reverse order, so the data
    // groups go while the wells they name still exist.
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TEvaluationCycleData> data;
    TPlate* plate() const { return plates->GetPlate(0); }
};

// Cycle numbers run on across the windows, while times follow the number in steps of 10: with
// sizes 5 and 3, the cycle at overall index 6 is number 7 at time 60 and lies in the second
// window.
std::unique_ptr<TKineticWindowList> MakeWindows(std::initializer_list<int> sizes)
{
    auto windows = std::make_unique<TKineticWindowList>();
    int number = 1;
    for (int size : sizes) {
        // The count is read before the window is added, so windows are numbered from 0 by their
        // position in the list.
        auto* window = new TKineticWindow(windows->Count());
        for (int i = 0; i < size; ++i, ++number)
            window->AddCycle(std::make_unique<TCycle>(number, 10.0 * (number - 1), test::NaN));
        windows->Add(window);
    }
    return windows;
}

// Builds in dependency order: plate, wells with group and content, cycle data, then the data
// groups that name the wells. The returned struct owns both halves, so pointers taken from it last
// as long as it does.
TestRun MakeRun(std::initializer_list<int> windowSizes = {5, 5})
{
    TestRun run;
    run.plates = std::make_unique<TPlateManager>();
    TPlate* plate = run.plates->AddPlate(std::make_unique<TPlate>("Plate", 6));
    const struct {
        const char *well, *group, *content;
    } layout[] = {
        {"A1", "A", "S1"}, {"A2", "A", "S1"}, {"A3", "A", "X1"}, {"B1", "B", "S1"}, {"B2", "B", "B"}, {"B3", "B", "B"}};
    for (const auto& l : layout) {
        TGroup* group = plate->FindGroup(l.group);
        // Groups and contents are looked up before they are made, so A2 shares the group and the
        // S1 of A1. The content lookup runs inside the group, which is why B1 gets an S1 of its
        // own although the name already exists in group A.
        if (!group)
            group = plate->AddGroup(std::make_unique<TGroup>(l.group, plate));
        TContent* content = group->FindContent(l.content);
        if (!content)
            content = group->AddContent(std::make_unique<TContent>(l.content, test::NaN, "", test::NaN));
        TWell* well = plate->AddWell(std::make_unique<TWell>(l.well));
        well->SetGroup(group);
        well->SetContent(content);
    }
    run.data = std::make_unique<TEvaluationCycleData>(
        MakeWindows(windowSizes), std::make_unique<TChromatic>(0, "485", "520"), std::make_unique<TChannel>("A"));
    // The list length is taken from the data itself, so each value has a cycle at its own position
    // whatever window sizes were asked for.
    const int cycles = run.data->CycleCount();
    for (int w = 0; w < plate->WellCount(); ++w) {
        auto values = std::make_unique<TSingleDataList>();
        // Here c counts from 0 while cycle numbers start at 1: the second well, A2, reads 207 in
        // cycle number 8.
        for (int c = 0; c < cycles; ++c)
            values->Add(100.0 * (w + 1) + c, 1);
        // An ASSERT macro cannot stand here because it returns without a value and this function
        // returns a TestRun; a failure is reported and the run goes on.
        EXPECT_TRUE(run.data->AddDataGroup({plate->GetWell(w)}, std::move(values), test::NaN, test::NaN));
    }
    return run;
}

// Reads the first well of each group that is current, so after filtering it shows which groups
// passed and in what order. It needs groups that hold a well, since the name is read without a
// null check.
QStringList CurrentWellNames(const TEvaluationData& data)
{
    QStringList names;
    for (int i = 0; i < data.DataGroupCount(); ++i)
        names << data.GetWell(i, 0)->Name();
    return names;
}

} // namespace

TEST(EvaluationData, InvalidValueReadsNaNUntilMadeValid)
{
    TSingleDataList list;
    // Adding NaN marks the value invalid but leaves it used; the two flags are independent.
    TSingleData value = list.Add(test::NaN, 1);
    EXPECT_TRUE(value.IsInvalid());
    EXPECT_TRUE(value.IsUsed());
    EXPECT_TRUE(std::isnan(value.GetValue()));
    // A new raw value does not clear the invalid mark. GetValue stays NaN while RawValue already
    // gives 5, until the value is made valid explicitly.
    value.SetRawValue(5);
    EXPECT_TRUE(std::isnan(value.GetValue()));
    EXPECT_EQ(value.RawValue(), 5);
    value.SetValid(true);
    EXPECT_EQ(value.GetValue(), 5);

    TSingleData other = list.Add(7, 1);
    other.SetInvalid(4); // a concentration's reason is kept
    EXPECT_TRUE(std::isnan(other.GetValue()));
    EXPECT_EQ(other.InvalidReason(), 4);
    // Reason 0 means valid again, and the stored 7 comes back because the mark never overwrote it.
    // SetValid(false) names no reason and records 1.
    other.SetInvalid(0);
    EXPECT_EQ(other.GetValue(), 7);
    other.SetValid(false);
    EXPECT_EQ(other.InvalidReason(), 1);

    // The data group answers for its values and for missing ones.
    auto values = std::make_unique<TSingleDataList>();
    values->Add(test::NaN, 1);
    // A group with one value, no wells and no owner. Positions 1 and -1 lie outside it and must
    // answer as invalid, unused, NaN or null rather than read past the list.
    TDataGroup g({}, 1.5, 37, std::move(values), nullptr);
    EXPECT_TRUE(g.IsValueInvalid(0));
    EXPECT_TRUE(g.IsValueInvalid(1));
    EXPECT_FALSE(g.IsValueUsed(1));
    EXPECT_TRUE(std::isnan(g.GetValue(-1)));
    EXPECT_EQ(g.GetSingleData(0).DataGroup(), &g);
    EXPECT_TRUE(g.GetSingleData(1).IsNull());
    g.SetValueUsed(5, false); // ignored
    EXPECT_EQ(g.GetWell(0), nullptr);
}

TEST(EvaluationData, TransformerAppliesToAbsorbanceKindsOnly)
{
    auto mOD = CreateValueTransformer(dsAbsAsmOD);
    // With the parameter 1000 the transformer turns 0.5 into 500, so a transformed result cannot
    // be mistaken for the stored one.
    mOD->SetParameters({1000});
    // Unit kinds 2, 3 and 4 pass through the transformer. Kinds 0, 1, 5 and 16 give the stored 0.5
    // even though a transformer is attached, so both edges of the range are covered.
    const struct {
        uint8_t unitKind;
        double expected;
    } cases[] = {{0, 0.5}, {1, 0.5}, {2, 500}, {3, 500}, {4, 500}, {5, 0.5}, {16, 0.5}};
    for (const auto& c : cases) {
        TSingleDataList list;
        EXPECT_EQ(list.Add(0.5, c.unitKind, mOD.get()).GetTransformedValue(), c.expected) << int(c.unitKind);
    }
    // Each value keeps its own unit kind and transformer, also when they differ within one list.
    auto od = CreateValueTransformer(dsAbsAsOd);
    // Three neighbours with different settings: no transformer, factor 1000 (0.25 becomes 250) and
    // one that gives 0.75 back as it is. A list that kept a single transformer for its values
    // would fail on the first or the second.
    TSingleDataList mixed;
    TSingleData raw = mixed.Add(0.5, 1);
    TSingleData abs = mixed.Add(0.25, 3, mOD.get());
    TSingleData same = mixed.Add(0.75, 2, od.get());
    EXPECT_EQ(raw.GetTransformedValue(), 0.5);
    EXPECT_EQ(abs.GetTransformedValue(), 250);
    EXPECT_EQ(same.GetTransformedValue(), 0.75);
    EXPECT_EQ(abs.UnitKind(), 3);
    EXPECT_EQ(abs.Transformer(), mOD.get());
    EXPECT_EQ(raw.Transformer(), nullptr);
    EXPECT_TRUE(std::isnan(mixed.Add(test::NaN, 3, mOD.get()).GetTransformedValue()));

    // Well-scan points pass the transformer whatever the unit kind; without one they come back as stored.
    TSingleDataList scans;
    TSingleDataWellScan scan = scans.AddWellScan(1, 1, {1, 2, 3});
    EXPECT_EQ(scan.GetScanValues(), (TDArray {1, 2, 3}));
    EXPECT_EQ(scans.AddWellScan(1, 3, {1, 2}).GetScanValues(), (TDArray {1, 2}));
    // The unit kind is 1, so the well's own value stays 0.5, yet the points are transformed: 0.001
    // becomes 1 and 0.003 becomes 3.
    TSingleDataWellScan transformed = scans.AddWellScan(0.5, 1, {0.001, test::NaN, 0.003}, nullptr, mOD.get());
    transformed.SetScanPointUsed(1, false);
    EXPECT_EQ(transformed.GetScanValues()[2], 3);
    EXPECT_TRUE(std::isnan(transformed.GetScanValues()[1]));
    // GetScanValues keeps the position of the unused point, whereas GetUsedScanValues leaves it
    // out, so indexes into the two arrays do not correspond.
    EXPECT_EQ(transformed.GetUsedScanValues(), (TDArray {1, 3}));
    EXPECT_EQ(transformed.GetScanValue(0), 0.001); // one point is read as stored
    EXPECT_EQ(transformed.GetTransformedValue(), 0.5); // the well's value is raw data
}

TEST(EvaluationData, HandlesStayValidAcrossAppendsAndHandOver)
{
    auto list = std::make_unique<TSingleDataList>();
    // This handle is taken while the list holds one value and is read after 99999 more were added,
    // so it must not depend on storage that moves when the list grows.
    TSingleData first = list->Add(1.25, 1);
    first.SetColor(0x00FF00);
    // Starting at 1 makes each later value equal to its index, so the one at 99999 can be checked
    // by its number.
    for (int i = 1; i < 100000; ++i)
        list->Add(i, 1);
    TSingleData last = list->GetItem(99999);
    EXPECT_EQ(first.GetValue(), 1.25);
    EXPECT_EQ(first.Color(), 0x00FF00u);
    EXPECT_EQ(last.Color(), DefaultSingleDataColor);

    TEvaluationData data;
    // Taken before the move, because the unique_ptr is empty afterwards. Comparing it with the
    // handle's list shows that the list object itself went into the group and was not copied.
    TSingleDataList* raw = list.get();
    ASSERT_TRUE(data.AddDataGroup({}, std::move(list), test::NaN, test::NaN));
    EXPECT_EQ(first.DataGroup(), data.GetDataGroup(0));
    EXPECT_EQ(first.List(), raw);
    // A change through the old handle has to be visible through the data, since both reach the
    // same stored value.
    first.SetUsed(false);
    EXPECT_FALSE(data.IsValueUsed(0));
    EXPECT_EQ(data.GetDataGroup(0)->GetSingleData(99999), last);
    EXPECT_EQ(last.GetValue(), 99999);
    EXPECT_TRUE(list == nullptr);
}

// A list's stamp tells a reader whether anything it could read changed: every change through the list or a
// value's handle counts, reads do not, and no two lists share a number. Values and flags stay whole as the list's
// block grows past what was reserved.
TEST(EvaluationData, EveryChangeOfAListMovesItsStampAndReadsDoNot)
{
    // The transformer and the windows are declared outside the loop so that they outlive the lists
    // that are pointed at them.
    TValueTransformer transformer(dsAbsAsmOD);
    TKineticWindowList windows;
    // The item numbers in these entries follow the order in which make() fills a list: 0 and 1 are
    // plain values, 2 is a text and 3 a well scan. Setting a state that already holds counts as a
    // change too: item 0 is valid before it is made valid.
    const struct {
        const char* change;
        std::function<void(TSingleDataList&)> apply;
    } changes[] = {
        {"a value added", [](TSingleDataList& l) { l.Add(9, 1); }},
        {"a raw value", [](TSingleDataList& l) { l.GetItem(1).SetRawValue(7); }},
        {"a used flag", [](TSingleDataList& l) { l.GetItem(1).SetUsed(false); }},
        {"made invalid", [](TSingleDataList& l) { l.GetItem(1).SetInvalid(3); }},
        {"made valid", [](TSingleDataList& l) { l.GetItem(0).SetValid(true); }},
        {"a colour", [](TSingleDataList& l) { l.GetItem(1).SetColor(0x00FF00); }},
        {"a text", [](TSingleDataList& l) { l.GetItem(2).AsString().SetText("bad"); }},
        {"a scan point", [](TSingleDataList& l) { l.GetItem(3).AsWellScan().SetScanValue(0, 4); }},
        {"a scan point's used flag", [](TSingleDataList& l) { l.GetItem(3).AsWellScan().SetScanPointUsed(1, false); }},
        {"a scan value through its reference",
            [](TSingleDataList& l) { l.GetItem(3).WellScanReference()->SetValue(2); }},
        {"the transformer", [&](TSingleDataList& l) { l.SetTransformer(&transformer); }},
        {"the unit kind", [](TSingleDataList& l) { l.SetUnitKind(3); }},
        {"scaled", [](TSingleDataList& l) { l.ScaleValues(2); }},
        {"the cycles", [&](TSingleDataList& l) { l.SetCycles(&windows); }},
        {"a value's cycle", [&](TSingleDataList& l) { l.GetItem(1).SetCycle(&windows, 0); }},
        {"a value's group", [](TSingleDataList& l) { l.GetItem(1).SetDataGroup(nullptr); }},
    };
    const auto make = [] {
        auto list = std::make_unique<TSingleDataList>();
        // Room for two values but four are added, so the list has to grow while it already holds
        // values and flags.
        list->Reserve(2);
        list->Add(1, 1);
        list->Add(2, 1);
        list->AddString("good", 3, 1);
        list->AddWellScan(4, 1, {1, 2, 3});
        return list;
    };
    std::vector<uint64_t> numbers;
    for (const auto& c : changes) {
        // A fresh list for each entry keeps one change from hiding or causing the effect of
        // another.
        const std::unique_ptr<TSingleDataList> list = make();
        // The list is destroyed at the end of the pass, and a later one may get the same address.
        // The number therefore has to stay unique beyond a list's life and cannot be taken from
        // its address.
        numbers.push_back(list->Stamp().List);
        const TSingleDataList::TStamp before = list->Stamp();
        // Reads leave the stamp alone.
        for (int i = 0; i < list->Count(); ++i) {
            (void)list->GetItem(i).GetTransformedValue();
            (void)list->GetItem(i).IsUsed();
            (void)list->GetItem(i).Color();
        }
        (void)list->GetItem(3).AsWellScan().GetScanValues();
        EXPECT_EQ(list->Stamp(), before) << c.change;
        c.apply(*list);
        // A change keeps the list's number and raises only the change count. The test asks for
        // greater rather than plus one, so one call may count several changes.
        EXPECT_EQ(list->Stamp().List, before.List) << c.change;
        EXPECT_GT(list->Stamp().Changes, before.Changes) << c.change;
    }
    // adjacent_find compares neighbours only, so the numbers are sorted first to bring equal ones
    // together.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    // Grown past its reserve, the list kept every value with its flags.
    const std::unique_ptr<TSingleDataList> list = make();
    EXPECT_EQ(list->GetItem(0).GetValue(), 1);
    EXPECT_EQ(list->GetItem(2).AsString().Text(), "good");
    EXPECT_TRUE(list->GetItem(3).IsWellScan());
    EXPECT_EQ(list->GetItem(3).AsWellScan().GetScanValue(2), 3);
    EXPECT_TRUE(list->GetItem(1).IsUsed());
}

TEST(EvaluationData, TextsAndColoursReadBackPerValue)
{
    TSingleDataList list;
    // More different texts than are looked up before a new one is stored, then the first ones again.
    for (int i = 0; i < 40; ++i)
        list.AddString(QStringLiteral("t%1").arg(i), i, 0);
    // The second round puts each text in again 40 places later, so item 43 carries the same text
    // as item 3.
    for (int i = 0; i < 40; ++i)
        list.AddString(QStringLiteral("t%1").arg(i), i, 0);
    list.AddString(QString(), 0, 0);
    list.AddString(QStringLiteral(""), 0, 0);
    TSingleData plain = list.Add(1, 0);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(list[i].AsString().Text(), QStringLiteral("t%1").arg(i % 40)) << i;
    EXPECT_TRUE(list[80].AsString().Text().isNull());
    EXPECT_FALSE(list[81].AsString().Text().isNull());
    EXPECT_TRUE(list[81].AsString().Text().isEmpty());
    // Items 3 and 43 were added with equal texts. If the two share storage, a new text for one
    // must not show up in the other.
    list[3].AsString().SetText("changed");
    EXPECT_EQ(list[3].AsString().Text(), "changed");
    EXPECT_EQ(list[43].AsString().Text(), "t3");

    // A colour set back to white reads white; values added after a colour was set are white.
    EXPECT_EQ(plain.Color(), DefaultSingleDataColor);
    list[5].SetColor(0xFF);
    list[6].SetColor(0xFF00);
    list[6].SetColor(DefaultSingleDataColor);
    // Added once the list already holds set colours, so a new value must not inherit one from its
    // neighbours.
    TSingleData later = list.Add(2, 0);
    EXPECT_EQ(list[5].Color(), 0xFFu);
    EXPECT_EQ(list[6].Color(), DefaultSingleDataColor);
    EXPECT_EQ(later.Color(), DefaultSingleDataColor);
    later.SetColor(0x123456);
    EXPECT_EQ(later.Color(), 0x123456u);
    EXPECT_EQ(plain.Color(), DefaultSingleDataColor);
}

TEST(EvaluationData, TextAndWellScanValues)
{
    TSingleDataList list;
    TSingleDataString text = list.AddString("bad", -1, 0);
    TSingleDataWellScan scan = list.AddWellScan(7, 1, {1, 5, 3});
    TSingleData plain = list.Add(2, 1);
    EXPECT_EQ(text.Text(), "bad");
    EXPECT_EQ(text.GetValue(), -1);
    EXPECT_TRUE(list[0].IsString());
    EXPECT_EQ(list[0].AsString().Text(), "bad");
    // Asking a plain value for its text or scan view gives a null handle, and the reference is a
    // null pointer, so callers have to check before they use them.
    EXPECT_TRUE(plain.AsString().IsNull());
    EXPECT_TRUE(plain.AsWellScan().IsNull());
    EXPECT_EQ(plain.WellScanReference(), nullptr);

    EXPECT_EQ(scan.ScanPointCount(), 3);
    EXPECT_EQ(scan.GetScanValue(1), 5);
    EXPECT_TRUE(std::isnan(scan.GetScanValue(3)));
    EXPECT_TRUE(std::isnan(scan.GetScanValue(-1)));
    // Writing inside the range changes one point; a write to index 7 of three points is dropped
    // and does not lengthen the scan.
    scan.SetScanValue(1, 6);
    scan.SetScanValue(7, 9); // out of range: nothing
    EXPECT_EQ(scan.GetScanValues(), (TDArray {1, 6, 3}));

    // The reference is fetched before a thousand values are added and used afterwards, so it has
    // to survive the growth of the list as the handles do.
    IWellScanValueReference* ref = list[1].WellScanReference();
    ASSERT_NE(ref, nullptr);
    for (int i = 0; i < 1000; ++i)
        list.Add(i, 1); // the reference stays put
    EXPECT_EQ(ref->GetValue(), 7);
    EXPECT_TRUE(ref->IsScanPointUsed(2));
    EXPECT_FALSE(ref->IsScanPointUsed(3));
    ref->SetScanPointUsed(0, false);
    ref->SetScanPointUsed(-1, false); // nothing
    // The reference and the handle write to the same value: 4.5 set here is read back through
    // scan, and the point switched off above is missing from its used points.
    ref->SetValue(4.5);
    EXPECT_EQ(scan.GetValue(), 4.5);
    EXPECT_FALSE(scan.IsScanPointUsed(0));
    EXPECT_EQ(scan.GetUsedScanValues(), (TDArray {6, 3}));

    // Scaling reaches the scan points; flags and texts stay.
    list.ScaleValues(4);
    EXPECT_EQ(scan.GetValue(), 18);
    EXPECT_EQ(scan.GetScanValues(), (TDArray {4, 24, 12}));
    EXPECT_FALSE(scan.IsScanPointUsed(0));
    EXPECT_EQ(text.Text(), "bad");
    // With true the factor divides: plain went from 2 to 8 in the call before and returns to 2
    // here.
    list.ScaleValues(4, true);
    EXPECT_EQ(plain.GetValue(), 2);
}

TEST(EvaluationData, CyclesAreFoundByOverallIndexAcrossWindows)
{
    TestRun run = MakeRun({5, 5});
    const TEvaluationCycleData& data = *run.data;
    EXPECT_EQ(data.CycleCount(), 10);
    EXPECT_EQ(data.KineticWindowCount(), 2);
    const TKineticWindow* second = data.KineticWindows().GetItem(1);
    EXPECT_EQ(second->FirstCycleNumber(), 6);
    EXPECT_EQ(second->LastCycleNumber(), 10);
    EXPECT_EQ(second->Owner(), run.data.get());

    // Index 7 counts over both windows. The first one takes 0 to 4, so this is position 7 - 5 = 2
    // in the second window, and its number is 8.
    const TCycle* cycle = data.GetCycle(7);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->Number(), 8);
    EXPECT_EQ(cycle->Window(), second);
    EXPECT_EQ(second->IndexOf(cycle), 2);
    EXPECT_EQ(data.GetCycle(0)->Number(), 1);
    EXPECT_EQ(data.GetCycle(9)->Number(), 10);
    EXPECT_EQ(data.GetCycle(12), nullptr);
    EXPECT_EQ(data.GetCycle(-1), nullptr);
    EXPECT_EQ(TKineticWindow::IndexOfWindow(&data.KineticWindows(), 7), 1);
    // Without a list the answer is 0, not -1, so a result of 0 does not by itself prove that a
    // window was found.
    EXPECT_EQ(TKineticWindow::IndexOfWindow(nullptr, 7), 0);
    EXPECT_EQ(TKineticWindow::FindCycle(nullptr, 0), nullptr);
    // A window without cycles reports -1 for both numbers, which no cycle of the fixture uses.
    TKineticWindow empty(0);
    EXPECT_EQ(empty.FirstCycleNumber(), -1);
    EXPECT_EQ(empty.LastCycleNumber(), -1);

    // Windows of 5 and 3 cycles hold 1..5 and 6..8.
    TestRun uneven = MakeRun({5, 3});
    // Indexes 4 and 5 lie on either side of the border between the windows, and 8 is the first
    // index past the end.
    EXPECT_EQ(uneven.data->GetCycle(4)->Window()->Number(), 0);
    EXPECT_EQ(uneven.data->GetCycle(5)->Window()->Number(), 1);
    EXPECT_EQ(uneven.data->GetCycle(7)->Number(), 8);
    EXPECT_EQ(uneven.data->GetCycle(8), nullptr);
}

TEST(EvaluationData, ValuesKnowTheirCycleAndCyclesListTheirValues)
{
    TestRun run = MakeRun({5, 5});
    TEvaluationCycleData& data = *run.data;
    const TDataGroup* a2 = data.GetDataGroup(1);
    // Nobody assigned this cycle by hand: AddDataGroup placed the values by position, so value 7
    // belongs to cycle index 7.
    EXPECT_EQ(a2->GetSingleData(7).Cycle(), data.GetCycle(7));
    EXPECT_EQ(data.GetTransformedValueAt(1, 7), 207);
    // The six wells give groups 0 to 5, so group 6 is missing. Below, index 10 is the first past
    // the ten cycles and 9 the last valid one.
    EXPECT_TRUE(std::isnan(data.GetTransformedValueAt(6, 0)));
    EXPECT_TRUE(data.IsValueInvalidAt(6, 0));
    EXPECT_TRUE(data.IsValueInvalidAt(0, 10));
    EXPECT_FALSE(data.IsValueInvalidAt(0, 9));

    // Each well contributes one value to a cycle and they are listed in group order, so entry w
    // reads 100 * (w + 1) + 3.
    TCycle* cycle = data.GetCycle(3);
    ASSERT_EQ(cycle->SingleDataCount(), 6);
    for (int w = 0; w < 6; ++w)
        EXPECT_EQ(cycle->GetSingleData(w).GetValue(), 100.0 * (w + 1) + 3);
    // Listing a value twice must have no effect, otherwise a reader of the cycle would meet it
    // twice.
    cycle->AddData(a2->GetSingleData(3)); // listed already
    EXPECT_EQ(cycle->SingleDataCount(), 6);
    EXPECT_TRUE(cycle->GetSingleData(6).IsNull());

    // A value set into a cycle of another position moves there.
    TSingleData moved = data.GetDataGroup(5)->GetSingleData(0);
    // The move has to update both sides: cycle index 3 goes from 6 to 7 values and cycle index 0
    // from 6 to 5, and the value itself names the new cycle.
    moved.SetCycle(&data.KineticWindows(), 3);
    EXPECT_EQ(moved.Cycle(), cycle);
    EXPECT_EQ(cycle->SingleDataCount(), 7);
    EXPECT_EQ(data.GetCycle(0)->SingleDataCount(), 5);

    // More values than cycles: the extra value has no cycle.
    auto values = std::make_unique<TSingleDataList>();
    for (int c = 0; c < 12; ++c)
        values->Add(c, 1);
    TSingleDataList* extra = values.get();
    // Surplus values are no failure: the call answers true, values 0 to 9 get cycles and 10 and 11
    // get none.
    EXPECT_TRUE(data.AddDataGroup({run.plate()->GetWell(0)}, std::move(values), test::NaN, test::NaN));
    EXPECT_EQ(extra->GetItem(9).Cycle()->Number(), 10);
    EXPECT_EQ(extra->GetItem(11).Cycle(), nullptr);

    // A reader that builds groups itself gives each value its cycle.
    auto direct = std::make_unique<TSingleDataList>();
    // The cycle is passed along with each value here, instead of being assigned by AddDataGroup
    // from its position.
    for (int c = 0; c < 10; ++c)
        direct->Add(c, 1, nullptr, data.GetCycle(c));
    TSingleDataList* directList = direct.get();
    data.AppendDataGroup(
        std::make_unique<TDataGroup>(TDataGroupWells {run.plate()->GetWell(1)}, 12.5, 25.0, std::move(direct), &data));
    EXPECT_EQ(directList->GetItem(6).Cycle(), data.GetCycle(6));
    EXPECT_EQ(directList->CycleWindows(), &data.KineticWindows());
    // Six wells, the twelve-value list and this group each put one value into cycle index 6, which
    // makes 8.
    EXPECT_EQ(data.GetCycle(6)->SingleDataCount(), 8);
    EXPECT_EQ(data.GetDataGroup(7)->Time(), 12.5);

    // Values made without cycle have none, also among values that follow their position.
    TSingleDataList loose;
    EXPECT_EQ(loose.Add(1, 1).Cycle(), nullptr);
    TSingleDataList mixed;
    mixed.Add(0, 1, nullptr, data.GetCycle(0));
    EXPECT_EQ(mixed.Add(1, 1).Cycle(), nullptr);
    // The given cycle wins over the position: this is the value at index 2, yet it belongs to
    // cycle index 5. The values before it keep what they had.
    EXPECT_EQ(mixed.Add(2, 1, nullptr, data.GetCycle(5)).Cycle(), data.GetCycle(5));
    EXPECT_EQ(mixed.GetItem(0).Cycle(), data.GetCycle(0));
}

// The answer tells whether the values found cycles, not whether the group was taken. A caller that
// gets false must not add the group again, because it is already in the data.
TEST(EvaluationData, AddDataGroupAnswersFalseWithoutWindowsOrValues)
{
    TEvaluationCycleData noWindows;
    auto values = std::make_unique<TSingleDataList>();
    values->Add(1, 1);
    EXPECT_FALSE(noWindows.AddDataGroup({}, std::move(values), test::NaN, test::NaN));
    EXPECT_EQ(noWindows.DataGroupCount(), 1); // the group is kept, only its values have no cycles
    EXPECT_EQ(noWindows.GetDataGroup(0)->GetSingleData(0).Cycle(), nullptr);

    // Here windows exist but values do not. An empty list and a null one are treated alike, and
    // both groups stay.
    TEvaluationCycleData data(MakeWindows({3}));
    EXPECT_FALSE(data.AddDataGroup({}, std::make_unique<TSingleDataList>(), test::NaN, test::NaN));
    EXPECT_FALSE(data.AddDataGroup({}, nullptr, test::NaN, test::NaN));
    EXPECT_EQ(data.DataGroupCount(), 2);
}

TEST(EvaluationData, GroupUsedFlags)
{
    TestRun run = MakeRun({3});
    // In cycle data the call reaches each value of the group, so all three cycles of A1 are
    // switched off at once.
    run.data->SetGroupUsed(0, false);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(run.data->GetDataGroup(0)->IsValueUsed(c));
    EXPECT_FALSE(run.data->IsValueUsed(0));

    // The plain data switches the group's first value only.
    TEvaluationData plain;
    auto values = std::make_unique<TSingleDataList>();
    values->Add(1, 1);
    values->Add(2, 1);
    plain.AddDataGroup({}, std::move(values), test::NaN, test::NaN);
    plain.SetGroupUsed(0, false);
    plain.SetGroupUsed(3, false); // no group: nothing
    EXPECT_FALSE(plain.GetDataGroup(0)->IsValueUsed(0));
    EXPECT_TRUE(plain.GetDataGroup(0)->IsValueUsed(1));
}

// The plate views find each well's group through the index: it must follow filters, a second group holding a well
// and groups added later, as a search through the current groups would.
TEST(EvaluationData, DataGroupOfWellFollowsTheCurrentGroups)
{
    const std::unique_ptr<TWell> spare = std::make_unique<TWell>("C1"); // outlives the groups that name it
    TestRun run = MakeRun({2});
    TEvaluationData& data = *run.data;
    const TPlate& plate = *run.plate();
    // Looks the well up by name and answers its position among the current groups, which changes
    // with the filters; -1 means that no current group holds it.
    const auto positionOf = [&](const char* well) { return data.FindDataGroupOfWell(plate.FindWell(well)); };
    EXPECT_EQ(data.FindDataGroupOfWell(nullptr), -1);
    EXPECT_EQ(positionOf("A1"), 0);
    EXPECT_EQ(positionOf("B3"), 5);

    // Adding a filter is only half of it: ApplyFilters then narrows the groups to B1, B2 and B3,
    // so B1 moves from position 3 to 0 and A1 is not found.
    data.AddIncludeFilter(fkGroup, "B");
    data.ApplyFilters(true);
    EXPECT_EQ(positionOf("A1"), -1);
    EXPECT_EQ(positionOf("B1"), 0);
    EXPECT_EQ(data.GetDataGroup(positionOf("B3"))->GetWell(0)->Name(), "B3");
    data.SetShowAll(true);
    EXPECT_EQ(positionOf("B1"), 3);

    // A later group over A1 and A2 (a replicate group) leaves A1 with its first group and is found for itself.
    EXPECT_EQ(data.FindDataGroupOfWell(spare.get()), -1);
    auto values = std::make_unique<TSingleDataList>();
    values->Add(1, 1);
    values->Add(2, 1);
    // The new group gets position 6. A1 is in groups 0 and 6 and keeps the first, while the spare
    // well is found in the new one.
    data.AppendDataGroup(std::make_unique<TDataGroup>(
        TDataGroupWells {plate.FindWell("A1"), spare.get()}, test::NaN, test::NaN, std::move(values), &data));
    EXPECT_EQ(positionOf("A1"), 0);
    EXPECT_EQ(data.FindDataGroupOfWell(spare.get()), 6);
}

TEST(EvaluationData, FiltersCombineKinds)
{
    TestRun run = MakeRun({2});
    TEvaluationData& data = *run.data;
    // Include filters of one kind are alternatives, and different kinds must all agree: a group
    // passes if it is in A or B and its content is not S1. That drops A1, A2 and B1 and leaves A3,
    // B2 and B3.
    data.AddIncludeFilter(fkGroup, "A");
    data.AddExcludeFilter(fkContent, "S1");
    data.AddIncludeFilter(fkGroup, "B");
    ASSERT_EQ(data.Filters().Count(), 3);
    EXPECT_EQ(data.Filters().GetFilter(1)->Name(), "B"); // kinds stay together
    EXPECT_EQ(data.Filters().GetFilter(2)->Kind(), fkContent);

    data.ApplyFilters(true);
    EXPECT_EQ(CurrentWellNames(data), (QStringList {"A3", "B2", "B3"}));
    // Applying the same filters again has to give the same groups, without narrowing the result
    // further.
    data.ApplyFilters(true);
    EXPECT_EQ(CurrentWellNames(data), (QStringList {"A3", "B2", "B3"}));
    // Positions now count within the filtered groups, so 0 is A3 with its first value 300, while
    // all six groups are still held.
    EXPECT_EQ(data.GetValue(0), 300);
    EXPECT_EQ(data.AllDataGroupCount(), 6);

    // Showing everything suspends the filters without deleting them, so switching back needs no
    // new ApplyFilters call.
    data.SetShowAll(true);
    EXPECT_EQ(data.DataGroupCount(), 6);
    EXPECT_EQ(data.Filters().Count(), 3);
    data.SetShowAll(false);
    EXPECT_EQ(data.DataGroupCount(), 3);

    // In contrast to SetShowAll, passing false here deletes the filters, so the later
    // SetShowAll(false) has nothing to return to.
    data.ApplyFilters(false);
    EXPECT_EQ(data.Filters().Count(), 0);
    EXPECT_EQ(data.DataGroupCount(), 6);
    data.SetShowAll(false); // no filters: nothing changes
    EXPECT_EQ(data.DataGroupCount(), 6);

    // Names are exact; blank names add no filter; include filters by object; well filters.
    data.AddIncludeFilter(fkWell, "  ");
    data.AddExcludeFilter(fkWell, "");
    data.AddIncludeFilterFor(fkWell, nullptr);
    EXPECT_EQ(data.Filters().Count(), 0);
    data.AddIncludeFilterFor(fkWell, run.plate()->FindWell("B1"));
    // The lower-case name matches no well. As both well filters are alternatives, the B1 filter
    // alone decides the result.
    data.AddIncludeFilter(fkWell, "b2");
    data.ApplyFilters(true);
    EXPECT_EQ(CurrentWellNames(data), (QStringList {"B1"}));

    // Adding a group removes the filters.
    auto values = std::make_unique<TSingleDataList>();
    values->Add(1, 1);
    data.AddDataGroup({run.plate()->GetWell(0)}, std::move(values), test::NaN, test::NaN);
    EXPECT_EQ(data.Filters().Count(), 0);
    EXPECT_EQ(data.DataGroupCount(), 7);
}

TEST(EvaluationData, ApplyFiltersWithoutFiltersKeepsEveryGroup)
{
    TestRun run = MakeRun({2});
    run.data->ApplyFilters(true);
    EXPECT_EQ(run.data->DataGroupCount(), 6);
}

TEST(EvaluationData, FilterObjectsAndExclusionOfMissingObjects)
{
    TPlate plate("P", 96);
    TWell* bare = plate.AddWell(std::make_unique<TWell>("C1"));
    TWell* other = plate.AddWell(std::make_unique<TWell>("C2"));
    TGroup* group = plate.AddGroup(std::make_unique<TGroup>("G"));
    other->SetGroup(group);
    // One group over two wells, C1 without a group and C2 in G, so a position inside the group
    // selects which well a filter looks at.
    TDataGroup records({bare, other}, test::NaN, test::NaN, nullptr, nullptr);
    TInclFilter byWell(fkWell, "C2");
    TInclFilter byGroup(fkGroup, "G");
    TExclFilter notGroup(fkGroup, "G");
    TInclFilter otherKind(2, "C1");
    EXPECT_EQ(byWell.GetFilterObject(&records, 1), other);
    EXPECT_EQ(byWell.GetFilterObject(&records, -1), bare); // invalid positions look at the first well
    EXPECT_EQ(byWell.GetFilterObject(&records, 2), bare);
    // Position -1 falls back to the first well, C1, whose name is not C2.
    EXPECT_FALSE(byWell.Matches(&records, -1));
    EXPECT_TRUE(byGroup.Matches(&records, 1));
    EXPECT_FALSE(byGroup.Matches(&records, 0));
    EXPECT_TRUE(notGroup.Matches(&records, 0)); // no group at all is no match of the name
    // For kind 2 there is no object to compare, so an include filter of that kind matches nothing,
    // even though its name is that of the first well.
    EXPECT_EQ(otherKind.GetFilterObject(&records, 0), nullptr);
    EXPECT_FALSE(otherKind.Matches(&records, 0));
    EXPECT_EQ(byWell.GetFilterObject(nullptr, 0), nullptr);

    // False means that the list does not own its filters, which it must not here because they live
    // on the stack.
    TFilterList list(false);
    EXPECT_TRUE(list.Matches(&records, 0));
    // Both kinds have to match: position 0 is C1 and fails, position 1 is C2 in G and satisfies
    // the two filters. Before any filter was added, the list let position 0 through.
    list.Add(&byWell);
    list.Add(&byGroup);
    EXPECT_FALSE(list.Matches(&records, 0));
    EXPECT_TRUE(list.Matches(&records, 1));
    list.Clear(); // not owning: the filters live on
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(byWell.Name(), "C2");
}

TEST(EvaluationData, MinimumAndMaximumCacheUntilReset)
{
    TestRun run = MakeRun({3});
    TEvaluationCycleData& data = *run.data;
    // These first calls fill the caches: 100 is the first value of A1 and 602 the last of B3.
    EXPECT_EQ(data.GetMinimum(), 100);
    EXPECT_EQ(data.GetMaximum(), 602);

    // Neither flags nor filters reset the caches.
    data.SetGroupUsed(5, false);
    data.GetDataGroup(0)->GetSingleData(0).SetInvalid(1);
    data.AddIncludeFilter(fkGroup, "A");
    data.ApplyFilters(true);
    EXPECT_EQ(data.GetMaximum(), 602);
    EXPECT_EQ(data.GetMinimum(), 100);
    // Whoever changes flags or filters has to call this before reading the extremes again. With
    // group A left, the maximum is A3's 302, and the minimum moves from 100 to 101.
    data.ResetMinMax();
    EXPECT_EQ(data.GetMaximum(), 302); // group A only
    EXPECT_EQ(data.GetMinimum(), 101); // A1's first value is invalid

    // All values not used: NaN, and computed again at the next call.
    for (int g = 0; g < data.DataGroupCount(); ++g)
        data.SetGroupUsed(g, false);
    data.ResetMinMax();
    EXPECT_TRUE(std::isnan(data.GetMaximum()));
    EXPECT_TRUE(std::isnan(data.GetMinimum()));
    // No reset is needed this time, since a NaN result is not kept. The third value of A2, 200 +
    // 2, is now the only used one and so both minimum and maximum.
    data.GetDataGroup(1)->SetValueUsed(2, true);
    EXPECT_EQ(data.GetMaximum(), 202);
    EXPECT_EQ(data.GetMinimum(), 202);
}

TEST(EvaluationData, ExtremesAreConstQueriesThatThreadsMayShare)
{
    TestRun run = MakeRun({3});
    // No extreme is asked for before the threads start, so they may meet in the first computation,
    // which fills the caches behind const methods.
    const TEvaluationData& data = *run.data;
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own element, and the vector never
    // reallocates under them.
    std::vector<std::pair<double, double>> seen(4);
    // The index is captured by value because the loop variable moves on while the thread runs.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { seen[size_t(t)] = {data.GetMinimum(), data.GetMaximum()}; });
    // Joining first makes the results complete and visible before they are compared.
    for (std::thread& t : threads)
        t.join();
    for (const auto& [minimum, maximum] : seen) {
        EXPECT_EQ(minimum, 100);
        EXPECT_EQ(maximum, 602);
    }
}

TEST(EvaluationData, ExtremesUseTransformedValuesAndUsedScanPoints)
{
    auto mOD = CreateValueTransformer(dsAbsAsmOD);
    mOD->SetParameters({1000});
    TEvaluationData data;
    auto absorbance = std::make_unique<TSingleDataList>();
    // Kind 2 is transformed, so these count as 250 and 500, and the NaN takes no part.
    absorbance->Add(0.25, 2, mOD.get());
    absorbance->Add(0.5, 2, mOD.get());
    absorbance->Add(test::NaN, 2, mOD.get());
    data.AddDataGroup({}, std::move(absorbance), test::NaN, test::NaN);
    auto scans = std::make_unique<TSingleDataList>();
    TSingleDataWellScan scan = scans->AddWellScan(10000, 1, {-5, 300, 900}); // the raw value takes no part
    // With 900 switched off, the scan offers -5 and 300. Over both groups that gives a minimum of
    // -5 and a maximum of 500.
    scan.SetScanPointUsed(2, false);
    data.AddDataGroup({}, std::move(scans), test::NaN, test::NaN);
    EXPECT_EQ(data.GetMaximum(), 500);
    EXPECT_EQ(data.GetMinimum(), -5);
}

TEST(EvaluationData, GettersAnswerForMissingGroups)
{
    // Data without groups, channel or chromatic. Getters must answer with NaN, null, an empty name
    // or unused and invalid, so callers can ask without checking the count first.
    TEvaluationData data;
    EXPECT_EQ(data.DataGroupCount(), 0);
    EXPECT_EQ(data.GetDataGroup(0), nullptr);
    EXPECT_TRUE(std::isnan(data.GetValue(0)));
    EXPECT_TRUE(std::isnan(data.GetTransformedValue(-1)));
    EXPECT_FALSE(data.IsValueUsed(0));
    EXPECT_TRUE(data.IsValueInvalid(0));
    EXPECT_EQ(data.GetWell(0, 0), nullptr);
    EXPECT_EQ(data.GetChannelName(), "");
    EXPECT_EQ(data.GetChromaticName(), "");
    EXPECT_EQ(data.CopyChannel(), nullptr);
    EXPECT_EQ(data.CopyChromatic(), nullptr);
    EXPECT_FALSE(data.IsSpectrumSlice());
    EXPECT_EQ(data.UnitKind, 0);
    EXPECT_TRUE(std::isnan(data.GetMaximum()));
}

TEST(EvaluationData, ChannelsAndChromatics)
{
    // The index follows the letter without regard to case, so B and b both give 1, and a copy
    // keeps it.
    const struct {
        const char* name;
        int index;
    } channels[] = {{"A", 0}, {"B", 1}, {"b", 1}, {"", -1}};
    for (const auto& c : channels) {
        EXPECT_EQ(TChannel(c.name).Index(), c.index) << c.name;
        EXPECT_EQ(TChannel(c.name).CreateCopy()->Index(), c.index);
    }
    TChromatic chromatic(2, "485", "520");
    EXPECT_EQ(chromatic.Name(), "3");
    EXPECT_EQ(chromatic.GetIndexText(), "3");
    auto copy = chromatic.CreateCopy();
    EXPECT_EQ(copy->EmissionFilter(), "520");
    EXPECT_EQ(copy->ExcitationFilter(), "485");
    // The name was fixed when the chromatic was made from index 2 and survives the change, whereas
    // the index text is derived from the current index: 0 gives 1.
    copy->SetIndex(0);
    EXPECT_EQ(copy->Name(), "3");
    EXPECT_EQ(copy->GetIndexText(), "1");

    TEvaluationData data(chromatic.CreateCopy(), std::make_unique<TChannel>("B"));
    EXPECT_EQ(data.GetChannelName(), "B");
    EXPECT_EQ(data.GetChromaticName(), "3");
    EXPECT_EQ(data.CopyChannel()->Name(), "B");
}

TEST(EvaluationData, EmptyCopies)
{
    TestRun run = MakeRun({5, 3});
    run.data->UnitKind = 2;

    // Without cycles the copy is of the plain type, which the failing cast shows. It takes over
    // channel and chromatic but none of the groups.
    auto plain = run.data->CreateEmptyCopy(false);
    EXPECT_EQ(dynamic_cast<TEvaluationCycleData*>(plain.get()), nullptr);
    EXPECT_EQ(plain->GetChannelName(), "A");
    EXPECT_EQ(plain->GetChromaticName(), "1");
    EXPECT_EQ(plain->DataGroupCount(), 0);

    auto withCycles = run.data->CreateEmptyCopy(true);
    auto* cycles = dynamic_cast<TEvaluationCycleData*>(withCycles.get());
    ASSERT_NE(cycles, nullptr);
    EXPECT_EQ(cycles->DataGroupCount(), 0);
    EXPECT_FALSE(cycles->IsSpectrumSlice());
    EXPECT_EQ(cycles->CycleCount(), 8);
    // The copied windows have to point to the copy as their owner; if they still named the source,
    // they would dangle once it is gone.
    EXPECT_EQ(cycles->KineticWindows().GetItem(1)->Owner(), cycles);
    EXPECT_EQ(cycles->KineticWindows().GetItem(1)->FirstCycleNumber(), 6);
    // The cycles are new objects with the number and time of the source, 10 * (7 - 1) = 60, but
    // they list no values.
    const TCycle* copied = cycles->GetCycle(6);
    EXPECT_NE(copied, run.data->GetCycle(6));
    EXPECT_EQ(copied->Number(), 7);
    EXPECT_EQ(copied->Time(), 60);
    EXPECT_EQ(copied->SingleDataCount(), 0);

    // Results of the same shape place their values in their own cycles.
    auto values = std::make_unique<TSingleDataList>();
    for (int c = 0; c < 8; ++c)
        values->Add(c, 1);
    EXPECT_TRUE(cycles->AddDataGroup({run.plate()->GetWell(0)}, std::move(values), test::NaN, test::NaN));
    EXPECT_EQ(cycles->GetCycle(6)->SingleDataCount(), 1);
    // The source cycle still has its six values, so adding results to the copy leaves the measured
    // data alone.
    EXPECT_EQ(run.data->GetCycle(6)->SingleDataCount(), 6);

    // The third argument false makes this a spectrum slice. An empty copy of it is not one, so the
    // property has to be set again where it is wanted.
    auto sliced = std::make_unique<TEvaluationData>(nullptr, nullptr, false);
    EXPECT_TRUE(sliced->IsSpectrumSlice());
    EXPECT_FALSE(sliced->CreateEmptyCopy(false)->IsSpectrumSlice());
    // CreateEmpty takes the new chromatic instead of the source's; index 1 gives the name 2.
    auto over = sliced->CreateEmpty(std::make_unique<TChromatic>(1, "", ""), nullptr);
    EXPECT_EQ(over->GetChromaticName(), "2");
}

TEST(EvaluationData, ListTracksWhetherOnlySlicesAreListed)
{
    TEvaluationDataList list;
    // An empty list counts as holding only slices, so a caller that needs one has to check the
    // count as well.
    EXPECT_TRUE(list.OnlySlices());
    TEvaluationData slice(nullptr, nullptr, false);
    TEvaluationCycleData raw;
    list.Add(&slice);
    EXPECT_TRUE(list.OnlySlices());
    list.Add(&raw);
    EXPECT_FALSE(list.OnlySlices());
    EXPECT_EQ(list.GetData(1), &raw);
    EXPECT_EQ(list.GetData(2), nullptr);
    // Removing the one entry that is no slice makes the answer true again, so it has to follow
    // removals as well as additions.
    EXPECT_EQ(list.Remove(&raw), 1);
    EXPECT_TRUE(list.OnlySlices());
    list.Clear(); // not owning
    EXPECT_EQ(slice.DataGroupCount(), 0);
}

TEST(EvaluationData, MarksPerValuePosition)
{
    TWell a1("A1"), a2("A2");
    auto marks = std::make_unique<TMarkLists>();
    // One marker list for each value position: the first has three markers, with a1 in it twice,
    // and the second is empty.
    marks->push_back({{&a1, 0}, {&a2, 1}, {&a1, 1}});
    marks->push_back({});
    TDataGroup group({&a1, &a2}, test::NaN, test::NaN, nullptr, nullptr, std::move(marks));
    EXPECT_EQ(group.GetObjectFlag(0, &a1), 0); // the first marker of the object decides
    EXPECT_EQ(group.GetObjectFlag(0, &a2), 1);
    // The answer is 2 whenever no marker is found, be it an empty list, a position past the lists,
    // a negative one or a group without marks. A default marker carries the same 2.
    EXPECT_EQ(group.GetObjectFlag(1, &a1), 2);
    EXPECT_EQ(group.GetObjectFlag(2, &a1), 2);
    EXPECT_EQ(group.GetObjectFlag(-1, &a1), 2);
    TDataGroup unmarked({&a1}, test::NaN, test::NaN, nullptr, nullptr);
    EXPECT_EQ(unmarked.GetObjectFlag(0, &a1), 2);
    EXPECT_EQ(TWellMarker().Mark, 2);
}
