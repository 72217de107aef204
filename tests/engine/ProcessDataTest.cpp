// What a process answers about its data: number formats, filter texts, operand values, inactive wells, well lists,
// value transformers.
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/CalcObjects.h"
#include "model/Calculators.h"
#include "model/CurveFitInterface.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Recovers the class from a pointer-to-member type: for TStatCalc TReplStatObj::* the partial
// specialization gives Class = TReplStatObj. The primary template has no definition, so anything
// but a pointer to member fails to compile.
template <class M> struct MemberOf;
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
};

// Counts only the SourceChanged calls, which lets a test tell a change that was announced once
// from one announced twice or not at all. It belongs to no process, hence the null from
// GetProcess.
struct CountingObserver : IProcessObserver {
    void SourceCleared(int32_t) override { }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override { ++Changed; }
    void SourceDestroyed(int32_t) override { }
    int Changed = 0;
};

} // namespace

// Each case hangs a process of the given type under the root and asks twice: first with no item,
// so that only type and settings can decide, then after a format was stored. The fallback passed
// in is vRawData, so a case expecting vRawData is one whose settings choose no class of their own.
TEST(ProcessData, ResultNumberFormatFollowsTheKindsSettings)
{
    auto chain = OpenTestRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Build());
    const int32_t root = chain->GetRawDataProcessID();
    // Settings of one kind with one field set.
    auto with = [](auto field, auto value) {
        using Settings = typename MemberOf<decltype(field)>::Class;
        // The settings type is deduced from the field, so a call such as
        // with(&TKinCalcObj::KineticCalcTypeID, KINID_CV) needs no type argument. The other fields
        // stay as make_shared value-initializes them.
        auto settings = std::make_shared<Settings>();
        (*settings).*field = value;
        return settings;
    };
    auto repl = [&](TStatCalc c) { return with(&TReplStatObj::CalcTypeID, c); };
    auto well = [&](TStatCalc c) { return with(&TWellStatObj::CalcTypeID, c); };
    auto channel = [&](TChannelCalc c) { return with(&TChannelCalcObj::ChannelCalcTypeID, c); };
    auto kinetic = [&](TKineticCalc c) { return with(&TKinCalcObj::KineticCalcTypeID, c); };
    auto table = [&](TRangeCalc c) { return with(&TTableCalcObj::TableCalcTypeID, c); };
    auto correction = std::make_shared<TCorrectionObj>();
    struct Case {
        TProcessType type;
        // The settings below are built from a raw pointer, so the case itself has to own the
        // object. A shared_ptr<void> can hold any settings kind and still runs the right deleter.
        std::shared_ptr<void> keep;
        TProcessSettings settings;
        TValueClass expected;
    };
    // The cast to a const pointer of the concrete type happens before the type is lost in
    // shared_ptr<void>, because that pointer type is what tells TProcessSettings which kind of
    // settings it receives.
    auto c = [](TProcessType type, auto keep, TValueClass expected) {
        return Case {type, keep,
            TProcessSettings(static_cast<const typename decltype(keep)::element_type*>(keep.get())), expected};
    };
    const std::vector<Case> cases = {
        c(tpReplicateStat, repl(CALCID_CV), vCV),
        c(tpReplicateStat, repl(CALCID_CVN), vCV),
        c(tpReplicateStat, repl(CALCID_STDDEV), vSD),
        c(tpReplicateStat, repl(CALCID_AVG), vRawData),
        c(tpWellStat, well(CALCID_STDDEVN), vSD),
        c(tpChannelCalc, channel(CHCALCID_RATIO), vRatioCalc),
        c(tpChannelCalc, channel(CHCALCID_ANISOTROPY), vFP),
        c(tpChannelCalc, channel(CHCALCID_DELTAF), vChannelCalc),
        c(tpKineticCalculation, kinetic(KINID_TIMETOMAXSLOPE), vTimeTo),
        c(tpKineticCalculation, kinetic(KINID_SDN), vSD),
        c(tpKineticCalculation, kinetic(KINID_CV), vCV),
        c(tpKineticCalculation, kinetic(KINID_SLOPE), vRawData),
        c(tpTableCalculation, table(RGCALCID_DIV), vRatioCalc),
        c(tpTableCalculation, table(RGCALCID_MINUS), vRawData),
        c(tpCorrections, correction, vRawData),
        // Settings of another kind than the type says change nothing.
        c(tpReplicateStat, channel(CHCALCID_RATIO), vRawData),
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(TProcessTypeNames[k.type]);
        auto* process = AddProcess<CopyProcess>(*chain, root, k.type, k.settings);
        EXPECT_EQ(GetResultNumberFormat(process, nullptr, vRawData).ValueClass, k.expected);
        // A format remembered for an item of the same channel and chromatic wins over the kind's class.
        process->GetData(0)->NumberFormat.ValueClass = vDilution;
        // The format was stored on the process's own item, and the results are cleared before
        // asking again. The stored vDilution still has to be found, now by way of the root's item,
        // which shares channel and chromatic but is a different object.
        process->ClearResults(true);
        EXPECT_EQ(GetResultNumberFormat(process, RootOf(*chain)->GetData(0), vRawData).ValueClass, vDilution);
        // The process is closed at the end of each case, so the next one is added under the same
        // root without leftovers. Its pointer must not be used after this.
        chain->CloseProcess(process->GetID());
    }
    // With neither a process nor an item to ask, the fallback comes back unchanged.
    EXPECT_EQ(GetResultNumberFormat(nullptr, nullptr, vTemp).ValueClass, vTemp);
}

// The type of measurement decides which filters appear: luminescence leaves out the excitation,
// absorbance the emission. An empty or blank filter becomes "-", except that polarization drops a
// missing emission entirely. An empty channel name covers all channels, while an unknown channel
// or an index outside the chromatics gives an empty text.
TEST(ProcessData, ChromaticFilterTextByMeasurementType)
{
    struct Case {
        const char* name;
        TMessTypID type;
        int channels;
        QString excitation, emission, emissionB;
        QString channel;
        int index;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"fluorescence", MESSID_FLUO1, 1, "485", "520", "", "", 0, "485, 520"},
        {"fluorescence without emission", MESSID_FLUO1, 1, "485", " ", "", "", 0, "485, -"},
        {"without excitation", MESSID_FLUO1, 1, "", "520", "", "", 0, "-, 520"},
        {"dual emission, both", MESSID_DUALFLUO, 2, "485", "520", "620", "", 0, "485, 520, 620"},
        {"dual emission, channel B", MESSID_DUALFLUO, 2, "485", "520", "620", "B", 0, "485, 620"},
        {"luminescence", MESSID_LUMI, 1, "485", "520", "", "", 0, "520"},
        {"luminescence without emission", MESSID_DUALLUMI, 1, "485", "", "", "", 0, "-"},
        {"absorbance", MESSID_ABSORP, 1, "450", "520", "", "", 0, "450"},
        {"spectral without filter", MESSID_SPECTRO, 1, "", "", "", "", 0, "-"},
        {"polarization without emission", MESSID_POLAR1, 2, "485", "", "", "", 0, "485"},
        {"polarization with emission", MESSID_POLAR1, 2, "485", "535", "535", "", 0, "485, 535, 535"},
        {"no such chromatic", MESSID_FLUO1, 1, "485", "520", "", "", 1, ""},
        {"negative index", MESSID_FLUO1, 1, "485", "520", "", "", -1, ""},
        {"no such channel", MESSID_FLUO1, 1, "485", "520", "", "C", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = OpenTestRun(TestRunBuilder(96)
                                     .MeasurementType(c.type)
                                     .Channels(c.channels)
                                     .Chromatic(c.excitation, c.emission, c.emissionB)
                                     .Content("A", "X1", {"A01"})
                                     .Build());
        EXPECT_EQ(RootOf(*chain)->GetChromaticFilterText(c.channel, c.index), c.expected);
    }
}

// Two channels times two chromatics give four items. Channel B takes the second emission of each
// chromatic, so its texts are "485, 620" and "544, 650", without the 520 and 590 of channel A.
TEST(ProcessData, FilterTextsAndCountsOfAMultichromaticRun)
{
    auto chain = OpenTestRun(TestRunBuilder(96)
                                 .Channels(2)
                                 .Chromatic("485", "520", "620")
                                 .Chromatic("544", "590", "650")
                                 .Cycles(4)
                                 .Times([](int cycle) { return cycle == 2 ? std::nan("") : 30.0 * cycle; })
                                 .Content("A", "X1", {"A01"})
                                 .Build());
    TRawDataProcess* root = RootOf(*chain);
    EXPECT_EQ(root->GetChannelCount(), 2);
    EXPECT_EQ(root->GetChromaticCount(), 2);
    const TChannelNames channels = root->GetChannels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[1].first, "B");
    EXPECT_EQ(channels[1].second->Name(), "B");
    const TChromaticTexts texts = root->GetChromaticFilterTexts("B");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, "485, 620");
    EXPECT_EQ(texts[1].first, "544, 650");
    // Here the chromatic is a text counted from 1, unlike the index from 0 that
    // GetChromaticFilterText takes. "B" with "2" selects one item; an empty channel name selects
    // the second chromatic of both channels.
    EXPECT_EQ(root->GetDataList("B", "2")->Count(), 1);
    EXPECT_EQ(root->GetDataList("", "2")->Count(), 2);
    EXPECT_TRUE(root->HasKineticData());
    const TDArray times = root->GetCycleTimes();
    ASSERT_EQ(times.size(), 16u); // 4 items of 4 cycles
    // The times of the items follow one another, so the first four entries are cycles 0 to 3 of
    // the first item: 30 * 3 = 90 at index 3, and the NaN supplied for cycle 2 is passed on at
    // index 2.
    EXPECT_DOUBLE_EQ(times[3], 90);
    EXPECT_TRUE(std::isnan(times[2]));
}

TEST(ProcessData, OperandValuesOfContentsAndWells)
{
    // Values: row * 1000 + column * 10 + cycle.
    auto chain = OpenTestRun(TestRunBuilder(96)
                                 .Cycles(3)
                                 .Content("A", "S1", {"A01", "A02"}, 1.0, 2.0)
                                 .Content("A", "X1", {"B01"}, std::nan(""), 3.0)
                                 .Content("B", "S1", {"C01"}, 1.0, 4.0)
                                 .Build());
    // By the formula above, S1 at index 1 in group A is 1011 from A01 and 1021 from A02, while in
    // group B it is 3011 from C01. "x" at index 2 reads the handler's well B01: 2012. An index
    // past the three cycles gives no values, but for a named well a negative index reads the first
    // one: A01 at -3 gives 1010.
    TRawDataProcess* root = RootOf(*chain);
    struct Case {
        const char* name;
        bool byWell;
        QString operand;
        int index;
        QString group;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"a content in its group", false, "S1", 1, "A", {1011, 1021}},
        {"the same content in another group", false, "S1", 1, "B", {3011}},
        {"a content past the values", false, "S1", 3, "A", {}},
        {"an unknown content", false, "S9", 0, "A", {}},
        {"x", true, "x", 2, "A", {2012}},
        {"dil(x)", true, "dil(x)", 0, "A", {3}},
        {"a named well", true, "A02", 0, "A", {1020}},
        {"a named well at a negative index", true, "A01", -3, "A", {1010}},
        {"a named well past the values", true, "A02", 3, "A", {}},
        {"a well without content", true, "H12", 0, "A", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process asks this handler for the position being calculated: "x" and "dil(x)" refer
        // to the well named here, and the value index and group narrow the other operands. The
        // handler holds c by reference, so it is valid only within this pass of the loop.
        root->OnGetOperand = [&c](TOperandRequest& request) {
            request.WellName = "B01";
            request.ChannelName = "A";
            request.ChromaticText = "1";
            request.ValueIndex = c.index;
            request.GroupName = c.group;
        };
        // The list starts with a dummy entry to show that the call replaces the contents instead
        // of appending. A case without values must therefore end with an empty list, not with -1
        // left in it.
        TVArray values {QVariant(-1)};
        if (c.byWell)
            root->GetOperandValuesByWell(c.operand, values);
        else
            root->GetOperandValuesByContent(c.operand, values);
        // Sizes have to agree before the loop below, which indexes expected with the positions of
        // values.
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_DOUBLE_EQ(values[i].toDouble(), c.expected[i]);
    }
    // Dropping the handler also drops its reference to the last case, which no longer exists here.
    // Without a handler "x" has no well to stand for, and the list comes back empty.
    root->OnGetOperand = nullptr;
    TVArray values {QVariant(-1)};
    root->GetOperandValuesByWell("x", values);
    EXPECT_TRUE(values.empty());
}

TEST(ProcessData, InactiveWells)
{
    // A01, A02 samples, B01 a blank, C01 a content of undefined kind, D01 without content (not measured); 2 items.
    auto build = [] {
        // Exclusions and well states stay in the run, so each case builds a new one.
        return OpenTestRun(TestRunBuilder(96)
                               .Cycles(3)
                               .Channels(2)
                               .Content("A", "X1", {"A01", "A02"})
                               .Content("A", "B", {"B01"})
                               .Content("A", "Q1", {"C01"})
                               .Build());
    };
    // Cells are row and column counted from 1: {1, 2} is A02 and {3, 1} is C01.
    const TCell a01 {1, 1}, a02 {1, 2}, b01 {2, 1}, c01 {3, 1}, d01 {4, 1};
    struct Case {
        const char* name;
        std::function<void(TEvaluationProcess&, TPlate&)> act;
        QStringList unusedWells; // in every item, every cycle
        QStringList flaggedWells; // measured wells whose inactive flag is set
        TCellArray inactive; // GetInactiveWells
        // Number of SourceChanged calls the root makes during act. One call that changes several
        // wells in both items still counts once.
        int told;
    };
    const std::vector<Case> cases = {
        {"excluding a well", [&](auto& p, auto&) { p.SetWellsExcluded({a01}, false); }, {"A01"}, {"A01"}, {a01}, 1},
        {"excluding it twice tells once",
            [&](auto& p, auto&) {
                p.SetWellsExcluded({a01}, false);
                p.SetWellsExcluded({a01}, false);
            },
            {"A01"}, {"A01"}, {a01}, 1},
        {"including an included well tells nobody",
            [&](auto& p, auto&) {
                p.SetWellsExcluded({a01, b01}, true);
            },
            {}, {}, {}, 0},
        {"a well that was not measured is passed over", [&](auto& p, auto&) { p.SetWellsExcluded({d01}, false); }, {},
            {}, {}, 0},
        {"toggling flips each well",
            [&](auto& p, auto&) {
                // Excluding A01 is the first notification and the toggle the second. The toggle
                // takes A01 back in and excludes A02, so only A02 remains unused.
                p.SetWellsExcluded({a01}, false);
                p.ToggleWellsExcluded({a01, a02});
            },
            {"A02"}, {"A02"}, {a02}, 2},
        {"an undefined content is not listed as inactive", [&](auto& p, auto&) { p.SetWellsExcluded({c01}, false); },
            {"C01"}, {"C01"}, {}, 1},
        {"inactive flags applied",
            [&](auto& p, TPlate& plate) {
                // Setting the state on the plate marks the well only; ApplyInactiveWells carries
                // the mark over to the values of both items and sends the one notification.
                plate.FindWell("B01")->SetState(1);
                plate.FindWell("D01")->SetState(1); // no content: not listed
                p.ApplyInactiveWells();
            },
            {"B01"}, {"B01"}, {b01}, 1},
        {"an invalid value keeps its group unused on an active well",
            [&](auto& p, TPlate&) {
                // Only the value of cycle 0 is made invalid, yet the whole group of A02 is
                // expected unused in all three cycles. The well keeps its active state, so it
                // appears neither among the flagged wells nor in GetInactiveWells.
                for (int i = 0; i < p.GetDataCount(); ++i)
                    p.GetData(i)->GetDataGroup(1)->GetSingleData(0).SetInvalid(1); // A02
                p.ApplyInactiveWells();
            },
            {"A02"}, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = build();
        TRawDataProcess* root = RootOf(*chain);
        TPlate* plate = chain->PlateManager()->GetPlate(0);
        CountingObserver observer;
        root->AddObserver(&observer);
        c.act(*root, *plate);
        EXPECT_EQ(observer.Changed, c.told);
        EXPECT_EQ(root->GetInactiveWells(), c.inactive);
        for (int i = 0; i < root->GetDataCount(); ++i) {
            TEvaluationData* item = root->GetData(i);
            // One group for each well with content: A01, A02, B01 and C01. D01 has none, which is
            // why excluding it changes nothing.
            ASSERT_EQ(item->DataGroupCount(), 4);
            for (int g = 0; g < item->DataGroupCount(); ++g) {
                const TDataGroup* group = item->GetDataGroup(g);
                const QString name = group->GetWell(0)->Name();
                SCOPED_TRACE(name.toStdString());
                for (int cycle = 0; cycle < group->DataCount(); ++cycle)
                    EXPECT_EQ(group->IsValueUsed(cycle), !c.unusedWells.contains(name));
                EXPECT_EQ(group->GetWell(0)->State() != 0, c.flaggedWells.contains(name));
            }
        }
        // The observer is a local declared after the chain and is destroyed first, so it has to be
        // taken off the root before the pass ends.
        root->RemoveObserver(&observer);
    }
}

// A cell is written "(row;column)" with nothing between cells, and an empty text is a valid empty
// list. One malformed part rejects the whole text: "(1;1)x" yields no cells although its first
// cell is well formed.
TEST(ProcessData, WellListTexts)
{
    EXPECT_EQ(FormatWellList({}), "");
    EXPECT_EQ(FormatWellList({{1, 1}, {2, 12}}), "(1;1)(2;12)");
    struct Case {
        QString text;
        bool ok;
        TCellArray cells;
    };
    const std::vector<Case> cases = {
        {"", true, {}},
        {"(1;1)(2;12)", true, {{1, 1}, {2, 12}}},
        {"(32;48)", true, {{32, 48}}},
        {"(1;1", false, {}},
        {"1;1)", false, {}},
        {"(a;1)", false, {}},
        {"(1;1)x", false, {}},
        {"(1,1)", false, {}},
        {"(1;)", false, {}},
        {"(;1)", false, {}},
        {"(1;2;3)", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The dummy cell shows that parsing replaces the list, and that a failed parse leaves it
        // empty instead of keeping the old contents.
        TCellArray cells {{9, 9}};
        EXPECT_EQ(ParseWellList(c.text, cells), c.ok);
        EXPECT_EQ(cells, c.cells);
    }
}

TEST(ProcessData, AdoptedTransformerIsACopyOfTheSourcesAndReachesEveryValue)
{
    auto chain = OpenTestRun(
        TestRunBuilder(96).MeasurementType(MESSID_ABSORP).Cycles(2).Content("A", "X1", {"A01", "A02"}).Build());
    TRawDataProcess* root = RootOf(*chain);
    auto* copy = AddProcess<CopyProcess>(*chain, root->GetID());
    root->SetAbsDisplayType(dsAbsAsmOD);
    copy->AdoptValueTransformer(root->GetID());

    // The two processes must hold separate transformer objects of the same kind; with a shared
    // one, changing the display of one process would change the other too.
    ASSERT_NE(copy->Transformer(), root->Transformer());
    EXPECT_EQ(copy->Transformer()->Kind(), dsAbsAsmOD);
    // A01 cycle 1: 1011 OD shown as mOD; the limits follow.
    EXPECT_DOUBLE_EQ(copy->GetData(0)->GetDataGroup(0)->GetTransformedValue(1), 1011000);
    EXPECT_DOUBLE_EQ(root->GetData(0)->GetDataGroup(0)->GetTransformedValue(1), 1011000);
    // The largest value is A02 at cycle 1: 1000 + 20 + 1 = 1021 OD, again times 1000.
    EXPECT_DOUBLE_EQ(copy->MaxValue(), 1021000);

    // Without a transformer anywhere a process ends with an identity one.
    std::unique_ptr<TValueTransformer> none;
    // The pointer goes in empty and is filled by the call, so callers can rely on having a
    // transformer afterwards; dsEqual is the kind that leaves values as they are.
    copy->CopyValueTransformer(none, 99);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Kind(), dsEqual);
}

namespace {

// A fit result that only knows whether it is a copy.
class FakeFitResult : public TCurveFitResult {
public:
    explicit FakeFitResult(int generation)
        : Generation(generation)
    { }
    bool IsValid() const override { return true; }
    bool IsXLog() const override { return false; }
    bool IsYLog() const override { return false; }
    TFitType GetFitType() const override { return ftUndef; }
    QString GetEquation() const override { return {}; }
    IFitParameterTable* GetParameterTable() override { return nullptr; }
    uint8_t CalcY(double&, double) const override { return cfNotComputable; }
    uint8_t CalcX(double&, double) const override { return cfNotComputable; }
    void SetECNameIndex(int) override { }
    bool AddECValue(int) override { return false; }
    bool RemoveECValue(const QString&) override { return false; }
    // Each clone is one generation above its origin, so a test can read from the number how many
    // times a result was cloned.
    std::unique_ptr<TCurveFitResult> Clone() const override { return std::make_unique<FakeFitResult>(Generation + 1); }
    FitDiagnostics GetDiagnostics() const override { return {}; }
    int Generation;
};

} // namespace

// The sources live in an inner block and are destroyed before anything is checked, so the copies
// have to own their fit results and lists.
TEST(ProcessData, CopiedFitRecordsOutliveTheirSource)
{
    TResultRecGrp group;
    TResultRecWell well;
    {
        TResultRecGrp source;
        source.result = std::make_unique<FakeFitResult>(0);
        source.name = "A";
        source.x = {1, 2};
        source.cells = {{{1, 1}}};
        source.fitState = 4;
        CopyResultRecGrp(source, group);
        TResultRecWell sourceWell;
        sourceWell.result = std::make_unique<FakeFitResult>(0);
        sourceWell.values = {3};
        CopyResultRecWell(sourceWell, well);
    }
    ASSERT_TRUE(group.result);
    // Generation 1 means the result was cloned exactly once from the source's 0. The cast holds
    // because FakeFitResult::Clone returns another FakeFitResult.
    EXPECT_EQ(static_cast<FakeFitResult*>(group.result.get())->Generation, 1);
    EXPECT_EQ(group.x, (std::vector<double> {1, 2}));
    EXPECT_EQ(group.cells.size(), 1u);
    EXPECT_EQ(group.fitState, 4);
    ASSERT_TRUE(well.result);
    EXPECT_EQ(well.values, TDArray {3});
}
