#include "engine/ProcessManager.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/EngineState.h"
#include "engine/ProcessReaders.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "model/CalcObjects.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kivo;
using namespace kivo::test;
using namespace std::chrono_literals;

namespace {

// Loader options for tests that do not fit: a missing library and short waits.
TCurveFitLoaderOptions NoLibrary(const QString& folder)
{
    // The short intervals keep a failed load from stretching the run, since the loader waits
    // between and during attempts.
    TCurveFitLoaderOptions options;
    // The path points into the caller's temporary folder, where no test writes a library, so the
    // load fails whatever is installed on the machine.
    options.libraryPath = folder + QStringLiteral("/libCurveFitPackage.so");
    options.failedWaitInterval = 5ms;
    options.loadWaitInterval = 5ms;
    return options;
}

// Member order matters. The folder must exist before the manager, whose initializer reads its
// path, and the error recorder comes before the manager too. Destruction runs backwards, so the
// manager goes first while recorder and folder are still alive.
class ProcessManagerTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager {NoLibrary(dir.Path())};
};

// Settings whose identity the copying test kind compares.
const TReplStatObj statA, statB;

// Builds a request whose type, settings and source agree with those given to the CopyProcess it
// constructs, so a second equal request can find the first process. Pass &statB to get a process
// that differs in its settings only.
TCreateRequest CopyRequest(int32_t sourceId, const TReplStatObj* settings = &statA)
{
    TCreateRequest request(tpReplicateStat, settings, {sourceId});
    // Captured by value because the callback runs after this function has returned. Only the
    // settings pointer is copied, so the object behind it must outlive the request; statA and
    // statB live as long as the program.
    request.Construct = [=](TProcessChain& chain) {
        return std::make_unique<CopyProcess>(&chain, sourceId, tpReplicateStat, settings);
    };
    return request;
}

// A fit kind that fits nothing: no result items, the given states per group.
class FailedFit : public TBasedOnProcess {
public:
    // The states are stored before Calculate runs and come back unchanged from GetFitStates, from
    // which the manager's error texts are expected to be made.
    FailedFit(TProcessChain* chain, int32_t sourceId, std::vector<TFitGroupState> states)
        : TBasedOnProcess(chain, tpStandardsCalculation)
        , m_states(std::move(states))
    {
        // The source id has to be set before Calculate, which works from the source; the other
        // small kinds here keep the same order.
        m_basedOnProcID = sourceId;
        Calculate();
    }
    QString GetSettingsText() const override { return QStringLiteral("F"); }
    std::vector<TFitGroupState> GetFitStates() const override { return m_states; }

private:
    std::vector<TFitGroupState> m_states;
};

// A kind whose constructor fails after it has registered with its source.
class ThrowingKind : public TBasedOnProcess {
public:
    // The flag picks the type thrown, so one class exercises both a handler for std::exception and
    // a catch-all.
    ThrowingKind(TProcessChain* chain, int32_t sourceId, bool standardException)
        : TBasedOnProcess(chain, tpReplicateStat)
    {
        m_basedOnProcID = sourceId;
        // Calculating before the throw puts the registration with the source in place. The
        // destructor of the base part, which still runs when a derived constructor throws, is then
        // the only one left to undo it.
        Calculate();
        if (standardException)
            throw std::runtime_error("calculation failed");
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        throw 42;
    }
    QString GetSettingsText() const override { return QStringLiteral("T"); }
};

// A kind with only an empty item: a source without data groups.
class EmptyItemProcess : public TBasedOnProcess {
public:
    // The call to Calculate in this constructor reaches the override below, because the object
    // already has this type while this constructor body runs.
    EmptyItemProcess(TProcessChain* chain, int32_t sourceId)
        : TBasedOnProcess(chain, tpReplicateStat)
    {
        m_basedOnProcID = sourceId;
        Calculate();
    }
    // The base call decides through m_ready whether an item may be added. The flag is dropped at
    // the end in either case, so the process holds a default-constructed item without being marked
    // ready.
    void Calculate() override
    {
        TBasedOnProcess::Calculate();
        if (m_ready)
            AddData(std::make_unique<TEvaluationData>());
        m_ready = false;
    }
    QString GetSettingsText() const override { return QStringLiteral("E"); }
};

// A copying kind that shows a progress box while it computes, as the fit kinds do.
class BoxedCopy : public CopyProcess {
public:
    using CopyProcess::CopyProcess;
    // Runs when the finished object is recalculated. A virtual call made inside the inherited
    // CopyProcess constructor would reach CopyProcess's own version, so adding a BoxedCopy to a
    // chain does not go through this box. Each of the four position changes gives a scripted box
    // the chance to run a callback in the middle of the calculation.
    void Calculate() override
    {
        // Declared first, so it is released last: the guard covers the box, its closing and the
        // copy that follows.
        TCalculationGuard guard;
        TProgressBoxPtr box = ShowProgressMessage(QStringLiteral("Fit"), QStringLiteral("Fitting ..."), 0, 4, false);
        for (int step = 1; step <= 4; ++step)
            SetProgressPosition(box.get(), step);
        CloseProgressMessage(box);
        CopyProcess::Calculate();
    }
};

} // namespace

// Pins the full table of which process types may serve as source for each kind, and the one list
// that applies to all kinds when the second argument is true.
TEST(ProcessManagerSources, AllowedSourceTypesByKind)
{
    const TProcessTypes fitSources = {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation,
        tpSmoothCurve, tpQuality, tpFormula, tpScalingCurve};
    const TProcessTypes tableSources = {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpKineticCalculation,
        tpTableCalculation, tpStandardsCalculation, tpSmoothCurve, tpFormula, tpEnzymKinetic, tpScalingCurve,
        tpKineticCurveFit, tpKineticFitResult};
    // Shared by the good/bad, quality and formula rows. It is tableSources plus tpConcentrations
    // and tpQuality.
    const TProcessTypes validationSources = {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc,
        tpKineticCalculation, tpTableCalculation, tpStandardsCalculation, tpSmoothCurve, tpConcentrations, tpQuality,
        tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit, tpKineticFitResult};
    const std::pair<TProcessType, TProcessTypes> table[] = {
        {tpUnknown, {}},
        {tpRawData, {}},
        {tpReplicateStat,
            {tpRawData, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation, tpStandardsCalculation,
                tpSmoothCurve, tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit, tpKineticFitResult}},
        {tpCorrections, {tpRawData}},
        {tpChannelCalc,
            {tpRawData, tpReplicateStat, tpCorrections, tpKineticCalculation, tpTableCalculation, tpSmoothCurve,
                tpFormula, tpEnzymKinetic, tpScalingCurve, tpKineticCurveFit, tpKineticFitResult}},
        {tpKineticCalculation,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpQuality,
                tpFormula, tpScalingCurve, tpKineticCurveFit}},
        {tpTableCalculation, tableSources},
        {tpStandardsCalculation,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpKineticCalculation, tpTableCalculation,
                tpStandardsCalculation, tpSmoothCurve, tpQuality, tpFormula, tpEnzymKinetic, tpScalingCurve,
                tpKineticFitResult}},
        {tpGoodBad, validationSources},
        {tpWellStat, tableSources},
        {tpSmoothCurve,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
                tpScalingCurve, tpDiffCurve}},
        {tpConcentrations, {tpStandardsCalculation}},
        {tpQuality, validationSources},
        {tpFormula, validationSources},
        {tpEnzymKinetic,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpQuality,
                tpFormula, tpKineticCurveFit}},
        {tpScalingCurve,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
                tpKineticCurveFit}},
        {tpDiffCurve,
            {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpSmoothCurve, tpFormula,
                tpScalingCurve}},
        {tpSpecCalc, {tpRawData}},
        {tpKineticCurveFit, fitSources},
        {tpKineticFitResult, {tpKineticCurveFit}},
    };
    // The row count is tied to the last enum value, so a type inserted before tpKineticFitResult
    // fails here until it gets a row. The check counts rows only; it does not notice a type listed
    // twice.
    ASSERT_EQ(std::size(table), size_t(tpKineticFitResult + 1));
    const TProcessTypes wide
        = {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation, tpFormula};
    for (const auto& [type, allowed] : table) {
        SCOPED_TRACE(TProcessTypeNames[type]);
        // Compared as lists, so a failure prints the types that differ.
        EXPECT_EQ(GetAllowedSourceTypes(type, false).ToList(), allowed.ToList());
        // With the flag set the answer no longer depends on the kind: even tpUnknown and
        // tpRawData, whose normal lists are empty, get these six types.
        EXPECT_EQ(GetAllowedSourceTypes(type, true), wide);
    }
    // A value below the enum must be handled without matching itself, for instance when a stored
    // type could not be read.
    EXPECT_FALSE(GetAllowedSourceTypes(TProcessType(-1), false).Contains(TProcessType(-1)));
}

// In these calls -1 stands for the current chain. The walk covers numbering, the choice of a new
// current chain after a deletion, and the two different states an empty manager can have.
TEST_F(ProcessManagerTest, ChainIdsAndTheCurrentChain)
{
    // Before any chain exists the current id is already 0, yet there is nothing behind it, so
    // callers must check GetChain for null and not rely on the id.
    EXPECT_EQ(manager.GetCurrentChainID(), 0);
    EXPECT_EQ(manager.GetChain(-1), nullptr);
    EXPECT_FALSE(manager.DeleteChain(-1));

    EXPECT_EQ(manager.NewChain(), 0);
    EXPECT_EQ(manager.NewChain(), 1);
    EXPECT_EQ(manager.NewChain(), 2);
    EXPECT_EQ(manager.GetCurrentChainID(), 2);
    EXPECT_EQ(manager.GetChain(-1), manager.GetChain(2));
    EXPECT_EQ(manager.GetChain(1)->GetChainID(), 1);

    // Deleting another chain keeps the current one; the next ID follows the highest.
    manager.SetCurrentChainID(0);
    EXPECT_TRUE(manager.DeleteChain(1));
    EXPECT_EQ(manager.GetCurrentChainID(), 0);
    // Chains 0 and 2 are left at this point, so the highest id is 2 and the new one gets 3; the
    // gap at 1 is not filled.
    EXPECT_EQ(manager.NewChain(), 3);
    // Deleting the current chain makes the last one in the list current.
    manager.SetCurrentChainID(0);
    // This deletes chain 0, leaving 2 and 3 in the list. The last entry is 3, which becomes
    // current, and the next line finds chain 0 gone.
    EXPECT_TRUE(manager.DeleteChain(-1));
    EXPECT_EQ(manager.GetCurrentChainID(), 3);
    EXPECT_FALSE(manager.DeleteChain(0));
    EXPECT_TRUE(manager.DeleteChain(3));
    EXPECT_EQ(manager.GetCurrentChainID(), 2);
    EXPECT_TRUE(manager.DeleteChain(2));
    // Deleting the last chain one by one ends at -1, while ClearChains further down puts the
    // current id back to 0. In both cases the next chain would start from an empty list.
    EXPECT_EQ(manager.GetCurrentChainID(), -1);
    EXPECT_EQ(manager.GetChainCount(), 0);
    EXPECT_EQ(manager.GetChain(-1), nullptr);

    // With an empty list there is no highest id, so numbering starts again at 0.
    EXPECT_EQ(manager.NewChain(), 0);
    manager.NewChain();
    manager.ClearChains();
    EXPECT_EQ(manager.GetChainCount(), 0);
    EXPECT_EQ(manager.GetCurrentChainID(), 0);
    EXPECT_EQ(manager.GetProcess(0), nullptr);
    EXPECT_EQ(errors.Count(), 0);
}

// Looks at the manager through the narrower interface that the data layer uses. The chains get ids
// 0 and 2 for run 12, 1 for run 5, and 3 for the one without a run.
TEST_F(ProcessManagerTest, TheDataLayerSeesTheManagerAndItsChains)
{
    ASSERT_EQ(GetProcessManager(), static_cast<IProcessManager*>(&manager));
    ASSERT_EQ(GetEngineProcessManager(), &manager);
    TProcessChain& first = manager.OpenRun(TestRunBuilder(6).FillPlate().Build(), 12);
    manager.OpenRun(TestRunBuilder(6).FillPlate().Build(), 5);
    TProcessChain& again = manager.OpenRun(TestRunBuilder(6).FillPlate().Build(), 12);
    manager.NewChain(); // not loaded

    int32_t chainId = -7;
    EXPECT_TRUE(GetProcessManager()->FindChainOfTestRun(12, chainId));
    // Run 12 is open in chains 0 and 2; the lookup must give the later one.
    EXPECT_EQ(chainId, again.GetChainID());
    EXPECT_NE(chainId, first.GetChainID());
    EXPECT_TRUE(GetProcessManager()->FindChainOfTestRun(5, chainId));
    EXPECT_EQ(chainId, 1);
    chainId = -7;
    EXPECT_FALSE(GetProcessManager()->FindChainOfTestRun(6, chainId));
    // The chain that was never loaded must not be taken for a match to run -1. A lookup that finds
    // nothing leaves the output as it was, which the preset -7 shows.
    EXPECT_FALSE(GetProcessManager()->FindChainOfTestRun(-1, chainId));
    EXPECT_EQ(chainId, -7);
    EXPECT_TRUE(IsChainReady(GetProcessManager()->GetChain(1)));
    // The current chain is the empty one added last, so it exists but is not ready.
    EXPECT_FALSE(IsChainReady(GetProcessManager()->GetChain(-1)));

    // The business layer's reset empties the chains.
    static_cast<TManager&>(manager).Reset();
    EXPECT_EQ(manager.GetChainCount(), 0);
    EXPECT_FALSE(GetProcessManager()->FindChainOfTestRun(12, chainId));
}

// Each row opens a run into a chain of its own. The result code alone does not tell whether data
// arrived: an unknown run returns CreateOK and leaves the chain empty, so a caller has to ask
// IsReady as well.
TEST_F(ProcessManagerTest, OpeningARunIntoAChain)
{
    InMemoryTestRunManager runs;
    runs.Add(3, TestRunBuilder(6).FillPlate().Build());
    runs.Add(4, TestRunBuilder(6).FillPlate().Build());
    runs.Add(5, TestRunBuilder(6).FillPlate().Build());
    const struct {
        const char* what;
        int32_t testRun;
        bool decline, raise;
        int32_t expected;
        bool ready;
    } cases[] = {
        {"a run that loads", 3, false, false, CreateOK, true},
        {"opening declined", 4, true, false, CreateDeclined, false},
        {"no such run", 9, false, false, CreateOK, false},
        {"the data layer fails", 5, false, true, CreateFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        runs.Decline = c.decline;
        runs.Raise = c.raise;
        const int32_t chainId = manager.NewChain();
        int32_t id = -9;
        EXPECT_EQ(manager.CreateRawDataProcess(c.testRun, id), c.expected);
        TProcessChain* chain = manager.GetChain(chainId);
        EXPECT_EQ(chain->IsReady(), c.ready);
        EXPECT_EQ(chain->GetProcessCount(), c.ready ? 1 : 0);
        // The id is written only when the run was loaded; in the other three rows the preset value
        // survives.
        EXPECT_EQ(id, c.ready ? chain->GetRawDataProcessID() : -9);
        // Declining and an unknown run are normal outcomes without a report; only a failure raised
        // by the data layer is recorded.
        EXPECT_EQ(errors.Count(), c.raise ? 1 : 0);
        int32_t found = -9;
        EXPECT_EQ(manager.FindChainOfTestRun(c.testRun, found), c.ready);
    }
    // The running state must be released on the failing path too, or later chain commands would be
    // refused.
    EXPECT_FALSE(IsCalculationRunning());

    // A chain that has its raw data, or none at all.
    int32_t id = -9;
    runs.Add(6, TestRunBuilder(6).FillPlate().Build());
    // Chain 0 got its raw data in the first row and takes no second set; chain 17 does not exist.
    EXPECT_EQ(manager.CreateRawDataProcess(6, id, 0), CreateFailed);
    EXPECT_EQ(manager.CreateRawDataProcess(6, id, 17), CreateFailed);
    EXPECT_EQ(manager.GetChain(0)->GetProcessCount(), 1);
    // The count covers the four rows and the two refusals just above.
    EXPECT_EQ(runs.OpenCount, 3);

    // Closing the run while it opens is refused.
    errors.Clear();
    // The last row left Raise set, and this opening has to succeed.
    runs.Raise = false;
    const int32_t opening = manager.NewChain();
    // Starts as true so that the later check for false also proves the callback ran. DeleteChain
    // is called from inside the opening, and the refusal must neither stop the load nor remove the
    // chain it is filling.
    bool deleted = true;
    runs.OnOpen = [&] { deleted = manager.DeleteChain(opening); };
    EXPECT_EQ(manager.CreateRawDataProcess(6, id), CreateOK);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(manager.GetChain(opening)->IsReady());
    EXPECT_EQ(errors.Count(), 1);
}

// Three runs are open at once, so each row names its chain. The rows run in order: the second
// expects to find the calculation that the first one added.
TEST_F(ProcessManagerTest, SpectralKineticCalculationsOnTheRawData)
{
    // Three cycles give the indexes 0 to 2 used by the settings below. The flag adds one blank
    // well, which the blank-corrected ratio needs.
    auto spectral = [](bool withBlanks) {
        TestRunBuilder builder(96);
        builder.MeasurementType(MESSID_SPECTRO).Cycles(3).Spectra(400, 440, 10).Content("A", "X1", {"B01", "B02"});
        if (withBlanks)
            builder.Content("A", "B", {"A01"});
        return builder.Build();
    };
    TProcessChain& plain = manager.OpenRun(spectral(false), 2);
    const int32_t plainRaw = plain.GetRawDataProcessID();
    TProcessChain& blanks = manager.OpenRun(spectral(true), 3);
    const int32_t raw = blanks.GetRawDataProcessID();
    TProcessChain& notSpectral = manager.OpenRun(TestRunBuilder(6).FillPlate().Build(), 4);
    const TSpecCalcObj difference {0, 2, scDifference, false, false};
    const TSpecCalcObj blankRatio {2, 0, scRatio, true, true};

    const struct {
        const char* what;
        int32_t rawId;
        TSpecCalcObj settings;
        int32_t chainId;
        int32_t expected;
    } cases[] = {
        {"a difference", raw, difference, blanks.GetChainID(), CreateOK},
        {"the same again", raw, difference, blanks.GetChainID(), CreateExists},
        {"of the blank-corrected spectra", raw, blankRatio, blanks.GetChainID(), CreateOK},
        {"blank-corrected without blanks", plainRaw, blankRatio, plain.GetChainID(), CreateFailed},
        {"not the raw-data process", raw + 1, difference, blanks.GetChainID(), CreateFailed},
        {"equal cycles", raw, {1, 1, scDifference, false, false}, blanks.GetChainID(), CreateFailed},
        {"a run without spectra", notSpectral.GetRawDataProcessID(), difference, notSpectral.GetChainID(),
            CreateFailed},
        {"no such chain", raw, difference, 9, CreateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.AddSpectrumKineticCalc(c.rawId, c.settings, c.chainId), c.expected);
    }
    // Of the five rows on this chain only the difference and the ratio add something; the repeated
    // one is found and the other two are refused.
    EXPECT_EQ(RootOf(blanks)->GetSpectrumKineticCalcCount(), 2);
    EXPECT_EQ(RootOf(plain)->GetSpectrumKineticCalcCount(), 0);
}

// Does without the fixture, because that would install a manager before the first line runs. A
// scoped manager takes the place of the existing one and must hand it back when its block ends.
TEST(ProcessManagerInstance, CreatedOnFirstUseAndFreed)
{
    ScopedRecordingErrors errors;
    IEngineProcessManager* created = GetEngineProcessManager();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetProcessManager(), created);
    EXPECT_EQ(GetEngineProcessManager(), created);
    {
        TempDir dir;
        ScopedProcessManager scoped(NoLibrary(dir.Path()));
        EXPECT_EQ(GetEngineProcessManager(), &scoped);
        EXPECT_EQ(GetProcessManager(), &scoped);
    }
    EXPECT_EQ(GetEngineProcessManager(), created);
    EXPECT_EQ(GetProcessManager(), created);
    FreeProcessManager();
    EXPECT_EQ(GetProcessManager(), nullptr);
    // Peek looks at the holder without creating anything. Calling GetEngineProcessManager here
    // would build a new instance, as its first use did above.
    EXPECT_EQ(EngineProcessManagerInstance().Peek(), nullptr);
}

// Kind, settings and the ordered list of sources together decide whether two processes are equal.
// The result code separates a new process from a found one, and both give a usable id.
TEST_F(ProcessManagerTest, AnEqualProcessIsFoundNotCreatedAgain)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();

    int32_t first = -9;
    ASSERT_EQ(manager.CreateOrFind(CopyRequest(raw), first, -1), CreateOK);
    EXPECT_EQ(manager.GetProcess(first)->GetDataCount(), 1);
    int32_t id = -9;
    EXPECT_EQ(manager.CreateOrFind(CopyRequest(raw), id, -1), CreateExists);
    EXPECT_EQ(id, first);
    EXPECT_EQ(chain.GetProcessCount(), 2);

    // Other settings or another source make another process.
    int32_t other = -9;
    EXPECT_EQ(manager.CreateOrFind(CopyRequest(raw, &statB), other, -1), CreateOK);
    // Same settings as the first request but based on the copy, so it is a new process. The
    // explicit chain id means the same chain as -1 does here.
    EXPECT_EQ(manager.CreateOrFind(CopyRequest(first), id, chain.GetChainID()), CreateOK);
    EXPECT_NE(id, other);

    // Two sources: the order counts.
    auto twoSources = [&](int32_t a, int32_t b) {
        TCreateRequest request(tpTableCalculation, &statA, {a, b});
        request.Construct
            = [=](TProcessChain& c) { return std::make_unique<CopyProcess>(&c, a, tpTableCalculation, &statA, b); };
        return request;
    };
    int32_t ab = -9, ba = -9;
    EXPECT_EQ(manager.CreateOrFind(twoSources(raw, first), ab, -1), CreateOK);
    EXPECT_EQ(manager.CreateOrFind(twoSources(first, raw), ba, -1), CreateOK);
    EXPECT_NE(ab, ba);
    EXPECT_EQ(manager.CreateOrFind(twoSources(first, raw), id, -1), CreateExists);
    EXPECT_EQ(id, ba);

    // Sources that do not match each other.
    TCreateRequest mismatch = twoSources(other, raw);
    mismatch.SourcesMatch = [](const TProcessChain&) { return false; };
    id = -9;
    EXPECT_EQ(manager.CreateOrFind(mismatch, id, -1), CreateSourcesDiffer);
    // A mismatch sets the id to -1, unlike the early refusals in the next test, which leave it
    // alone.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(errors.Count(), 0);
}

// These requests fail before anything is built: the id keeps its preset value, the chain keeps its
// single process and nothing is reported.
TEST_F(ProcessManagerTest, RefusedCreatesLeaveTheChainAsItWas)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    // Construct is left unset, which marks a kind the manager cannot build.
    TCreateRequest unbuilt(tpReplicateStat, &statA, {raw});
    const struct {
        const char* what;
        TCreateRequest request;
        int32_t chainId;
    } cases[] = {
        {"no such chain", CopyRequest(raw), 5},
        {"no such source", CopyRequest(99), -1},
        {"kind not available", unbuilt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t id = -9;
        EXPECT_EQ(manager.CreateOrFind(c.request, id, c.chainId), CreateFailed);
        EXPECT_EQ(id, -9);
        EXPECT_EQ(chain.GetProcessCount(), 1);
    }
    int32_t id = -9;
    TCorrectionObj correction;
    // CreateOK says here that the search itself worked; the -1 in the id says that no equal
    // process was found.
    EXPECT_EQ(manager.FindEqualCorrectionProcess(raw, correction, id), CreateOK);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(errors.Count(), 0);
}

// The limit is the number of values really held, not the cycle count in the run's properties. With
// five values the last usable index is 4, so 0 to 5 is refused although the claimed eight cycles
// would cover it.
TEST_F(ProcessManagerTest, RangeMustFitTheSourceCycles)
{
    // The run claims 8 cycles, its data hold 5 values per well.
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).Cycles(5).FillPlate().Integer(SP_NoOfCycles, 8).Build());
    const int32_t raw = chain.GetRawDataProcessID();
    // This is the second process of the chain, which is why the counts below are 2 after a refusal
    // and 3 after a success.
    const int32_t empty = chain.AddProcess(std::make_unique<EmptyItemProcess>(&chain, raw));
    auto chainRange = [&](int32_t start, int32_t stop) {
        TRange* range = chain.Ranges().FindByID(chain.AddRange(start, stop));
        range->SetStartIndex(start); // leaves the stop where it is
        return range;
    };
    TRange unbound; // indexes -1

    const struct {
        const char* what;
        const TRange* range;
        int32_t source;
        int32_t expected;
    } cases[] = {
        {"all values", chainRange(0, 4), raw, CreateOK},
        {"one value", chainRange(4, 4), raw, CreateOK},
        {"stop equal to the value count", chainRange(0, 5), raw, CreateFailed},
        {"stop beyond the values", chainRange(2, 7), raw, CreateFailed},
        {"negative start", &unbound, raw, CreateFailed},
        {"stop below start", chainRange(3, 2), raw, CreateFailed},
        {"no range", nullptr, raw, CreateFailed},
        {"source without data groups", chainRange(0, 1), empty, CreateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCreateRequest request(tpKineticCalculation, c.range, {c.source});
        // Hands over the range to be checked against the source, including the null one, which has
        // to be refused before Construct would use it.
        request.OnRange(c.range);
        request.Construct = [&](TProcessChain& ch) {
            // The table holds pointers to const so it can also take the local unbound range, while
            // the constructor wants a changeable one.
            return std::make_unique<RangeCopyProcess>(&ch, c.source, const_cast<TRange*>(c.range));
        };
        int32_t id = -9;
        EXPECT_EQ(manager.CreateOrFind(request, id, -1), c.expected);
        EXPECT_EQ(chain.GetProcessCount(), c.expected == CreateOK ? 3 : 2);
        if (c.expected == CreateOK) {
            // Closing the new process brings the chain back to two, so each row starts from the
            // same state.
            EXPECT_TRUE(manager.CloseProcess(id));
        }
    }
}

// The process is built, found to hold no results and thrown away again, which is why the id ends
// at -1 and not at its preset value.
TEST_F(ProcessManagerTest, AFitThatComputedNothingIsNotAddedAndListsItsErrors)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    const QString notEnough = "Not enough standards for this calculation method!";
    const QString divergent = "Parameter calculation divergent!";
    // Only the low seven bits of a state count: 0x83 is read as 3, not enough standards, and 0x84
    // as 4, which counts as fitted and is left out. A state without a text, such as 0, becomes the
    // undefined error. The label prefix depends on the number of groups, not of errors: A fitted
    // and B failed still gives "Group B: ...".
    const struct {
        const char* what;
        std::vector<TFitGroupState> states;
        QString label;
        QStringList expected;
    } cases[] = {
        {"one group: the text alone", {{"A", 3}}, "Group", {notEnough}},
        {"groups that fitted are left out", {{"A", 4}, {"B", 3}}, "Group", {"Group B: " + notEnough}},
        {"states masked to seven bits", {{"A", 0x83}, {"B", 0x84}, {"C", 5}}, "Group",
            {"Group A: " + notEnough, "Group C: " + divergent}},
        {"wells of a kinetic fit", {{"A01", 5}, {"A02", 0}}, "Well",
            {"Well A01: " + divergent, "Well A02: Undefined Error!"}},
        {"no groups", {}, "Group", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCreateRequest request(tpStandardsCalculation, &statA, {raw});
        request.AsFit(c.label);
        request.Construct = [&](TProcessChain& ch) { return std::make_unique<FailedFit>(&ch, raw, c.states); };
        // Filled beforehand to show that the list is replaced; the row without groups expects it
        // to come back empty.
        QStringList fitErrors {"left from before"};
        int32_t id = -9;
        EXPECT_EQ(manager.CreateOrFind(request, id, -1, &fitErrors), CreateFailed);
        EXPECT_EQ(id, -1);
        EXPECT_EQ(fitErrors, c.expected);
        EXPECT_EQ(chain.GetProcessCount(), 1);
        // The discarded fit had based itself on the raw data, so no observer may stay behind to be
        // notified after the object is gone.
        EXPECT_EQ(chain.GetRawDataProcess()->Observers().Count(), 0);
    }
    // A kind that must compute and has no fit errors (assay quality) just fails.
    TCreateRequest quality(tpQuality, &statA, {raw});
    // Set directly instead of through AsFit, so an empty result is still refused but no label or
    // error list is involved.
    quality.MustCompute = true;
    quality.Construct
        = [&](TProcessChain& ch) { return std::make_unique<FailedFit>(&ch, raw, std::vector<TFitGroupState> {}); };
    int32_t id = -9;
    EXPECT_EQ(manager.CreateOrFind(quality, id, -1), CreateFailed);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(errors.Count(), 0);
}

// The exception must stop at the manager, turn into CreateFailed with exactly one report, and
// leave neither a process nor an observer.
TEST_F(ProcessManagerTest, AThrowingKindIsReportedOnceAndLeavesNothing)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    for (bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "std::exception" : "other type");
        errors.Clear();
        TCreateRequest request(tpReplicateStat, &statA, {raw});
        request.Construct = [&](TProcessChain& ch) { return std::make_unique<ThrowingKind>(&ch, raw, standard); };
        int32_t id = -9;
        EXPECT_EQ(manager.CreateOrFind(request, id, -1), CreateFailed);
        EXPECT_EQ(id, -1);
        ASSERT_EQ(errors.Count(), 1);
        EXPECT_EQ(errors.Last().Sender, "TProcessManager");
        // Only a std::exception carries a text to pass on, so the message is checked for that case
        // alone.
        if (standard) {
            EXPECT_EQ(errors.Last().Message, "calculation failed");
        }
        EXPECT_EQ(chain.GetProcessCount(), 1);
        // The last process number still belongs to the raw data, so the failed attempt did not use
        // one up.
        EXPECT_EQ(chain.LastProcessNum(), raw);
        EXPECT_EQ(chain.GetRawDataProcess()->Observers().Count(), 0);
    }
    // The chain works on.
    int32_t id = -9;
    EXPECT_EQ(manager.CreateOrFind(CopyRequest(raw), id, -1), CreateOK);
}

// Plays a user who issues commands while a progress box is open. The chain is raw data, then the
// boxed copy, then a leaf based on it; recalculating the boxed copy moves the bar, and each move
// issues the command again.
TEST_F(ProcessManagerTest, ChainChangesAreRefusedWhileABoxedCalculationRuns)
{
    ScopedScriptedProgressBoxes boxes;
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).Cycles(4).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    TRange* range = chain.Ranges().FindByID(chain.AddRange(0, 3));
    auto* boxed = AddProcess<BoxedCopy>(chain, raw, tpReplicateStat, &statA);
    auto* leaf = AddProcess<CopyProcess>(chain, boxed->GetID(), tpReplicateStat, &statB);
    const int32_t leafId = leaf->GetID();

    const struct {
        const char* what;
        // SetBounds and ClearChains are judged by their effect, so those two entries inspect the
        // range or the chain count afterwards. The others read the returned value.
        std::function<bool()> refused; // issues the command; true when it was refused
    } commands[] = {
        {"close a process", [&] { return !manager.CloseProcess(leafId); }},
        {"delete the chain", [&] { return !manager.DeleteChain(-1); }},
        {"clear the chains",
            [&] {
                manager.ClearChains();
                return manager.GetChainCount() == 1;
            }},
        {"create a process",
            [&] {
                int32_t id = -9;
                // An id still at -9 shows that the request was turned away before any search or
                // build began.
                return manager.CreateOrFind(CopyRequest(leafId), id, -1) == CreateFailed && id == -9;
            }},
        {"move a range",
            [&] {
                range->SetBounds(1, 2);
                return range->GetStartIndex() == 0 && range->GetStopIndex() == 3;
            }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.what);
        errors.Clear();
        int issued = 0, refused = 0;
        boxes.OnBarMoved = [&](int) {
            ++issued;
            refused += command.refused() ? 1 : 0;
        };
        boxed->Recalculate();
        // The callback refers to the counters of this pass, which end with the loop body, so it
        // must not stay installed.
        boxes.OnBarMoved = nullptr;
        // More than one attempt is needed, or the check for a single report below would prove
        // nothing.
        EXPECT_GT(issued, 1);
        EXPECT_EQ(refused, issued);
        ASSERT_EQ(errors.Count(), 1); // one report however often the user tried
        EXPECT_TRUE(errors.Last().Show);
        EXPECT_EQ(manager.GetChainCount(), 1);
        EXPECT_EQ(chain.GetProcessCount(), 3);
        // The same object must still be there with its item, not an equal one created anew.
        EXPECT_EQ(manager.GetProcess(leafId), leaf);
        EXPECT_EQ(leaf->GetDataCount(), 1);
    }
    EXPECT_FALSE(IsCalculationRunning());
    // Once the calculation is over the commands work again.
    range->SetBounds(1, 2);
    EXPECT_EQ(range->GetStartIndex(), 1);
    EXPECT_TRUE(manager.CloseProcess(leafId));
}

// Loading counts as a running calculation even without a box. Both commands are issued from the
// reader, in the middle of the rebuild, and together give one report.
TEST_F(ProcessManagerTest, ChainChangesAreRefusedWhileAStoredChainLoads)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    const int32_t leafId = AddProcess<CopyProcess>(chain, raw, tpReplicateStat, &statA)->GetID();
    // Both start as true, so finding them false shows that the reader was called and each command
    // refused.
    bool closed = true, deleted = true;
    // The reader stands for a box shown while the chain is rebuilt: the user's commands run from there.
    TScopedProcessReader reader {
        {tpChannelCalc}, [&](pugi::xml_node, TProcessChain* loading) -> std::unique_ptr<TEvaluationProcess> {
            closed = manager.CloseProcess(leafId);
            deleted = manager.DeleteChain(-1);
            return std::make_unique<CopyProcess>(loading, raw, tpChannelCalc, &statB);
        }};
    const QString stored
        = QStringLiteral("<?xml version=\"1.0\"?><ProcessChain><Processes><Process ID=\"9\">"
                         "<ProcessType>tpChannelCalc</ProcessType></Process></Processes></ProcessChain>");
    EXPECT_EQ(chain.LoadProcessChainFromText(stored, true), 0);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(IsCalculationRunning());
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(manager.GetChain(-1), &chain);
    // Raw data, the existing leaf and the one loaded process: the refused deletions took nothing
    // away, and loading added to what was there.
    EXPECT_EQ(chain.GetProcessCount(), 3);
    EXPECT_NE(manager.GetProcess(leafId), nullptr);
}

// Needs the real library, so it uses a manager with default options and not the fixture's.
TEST(ProcessManagerLoader, FitsWithTheBuiltLibraryAlsoInDebugMode)
{
    ScopedRecordingErrors errors;
    DebugMode = true;
    ScopedProcessManager manager; // the library beside the program: build/lib/kivo
    ICurveFitManager* fits = manager.GetCurveFitMgr();
    // Switched back before the assertion, because a failing ASSERT leaves the function at once and
    // would carry the debug setting into later tests.
    DebugMode = false;
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(manager.GetCurveFitMgr(), fits);
    EXPECT_TRUE(manager.GetCurveFitVersion().startsWith("CurveFitPackage 1.0.0"));
    EXPECT_EQ(manager.GetMathLibVersion(), "Eigen 3.4.0");
    EXPECT_EQ(errors.Count(), 0);
}

// Asking again, starting the loader by hand and going through the other interface all give null,
// but the user sees the message once. The version text stays empty and does not add a second
// report.
TEST(ProcessManagerLoader, AMissingLibraryGivesNoManagerAndOneMessage)
{
    ScopedRecordingErrors errors;
    TempDir dir;
    ScopedProcessManager manager(NoLibrary(dir.Path()));
    EXPECT_EQ(manager.GetCurveFitMgr(), nullptr);
    manager.StartCurveFitLoader();
    EXPECT_EQ(manager.GetCurveFitMgr(), nullptr);
    EXPECT_EQ(GetProcessManager()->GetCurveFitMgr(), nullptr);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Last().UserText,
        "Curve fit package not found! No standards calculation possible! Please contact support!");
    EXPECT_TRUE(manager.GetCurveFitVersion().isEmpty());
}

// Goes through the manager's named create methods instead of hand-made requests. Well statistics
// on the same source are a separate process, which makes three with the raw data.
TEST_F(ProcessManagerTest, BuiltKindsAreCreatedOnceAndFoundAgain)
{
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).FillPlate().Build());
    const int32_t raw = chain.GetRawDataProcessID();
    int32_t first = -9;
    ASSERT_EQ(manager.CreateReplStatProcess(raw, statA, first), CreateOK);
    EXPECT_GT(first, raw);
    int32_t again = -9;
    EXPECT_EQ(manager.CreateReplStatProcess(raw, statA, again), CreateExists);
    EXPECT_EQ(again, first);
    TWellStatObj wells;
    int32_t wellStat = -9;
    EXPECT_EQ(manager.CreateWellStatProcess(raw, wells, wellStat), CreateOK);
    EXPECT_NE(wellStat, first);
    EXPECT_EQ(chain.GetProcessCount(), 3);
    EXPECT_EQ(errors.Count(), 0);
}

// Runs four kinds through the same steps: create, find again, refuse. With six values per well the
// range 1 to 4 fits, while 0 to 6 asks for a seventh value and is refused despite the claimed
// eight cycles.
TEST_F(ProcessManagerTest, RangeKindsAreCreatedOnceFoundAgainAndRefusedOffTheirCycles)
{
    // The run claims 8 cycles, its data hold 6 values per well.
    TProcessChain& chain = manager.OpenRun(TestRunBuilder(6).Cycles(6).FillPlate().Integer(SP_NoOfCycles, 8).Build());
    const int32_t raw = chain.GetRawDataProcessID();
    TRange* inside = chain.Ranges().FindByID(chain.AddRange(1, 4));
    TRange* beyond = chain.Ranges().FindByID(chain.AddRange(0, 6));

    TKinCalcObj kinetic;
    kinetic.SetCalcType(KINID_SLOPE);
    TSmoothObj smooth;
    smooth.AvgWidth = 3; // a width the range keeps: the process holds the width it smooths with
    TDiffCurveObj diff;
    diff.Order = 2;
    TBaseLineObj baseline;
    baseline.Range = chain.Ranges().FindByID(chain.AddBaselineRange(0, 1));
    const struct {
        const char* what;
        TProcessType type;
        // The callbacks share the settings objects above and set the range on each call, so a
        // range from an earlier refusal does not carry over.
        std::function<int32_t(TRange* range, int32_t source, int32_t& id)> create;
    } kinds[] = {
        {"kinetic", tpKineticCalculation,
            [&](TRange* range, int32_t source, int32_t& id) {
                kinetic.Range = range;
                return manager.CreateKineticProcess(source, kinetic, id);
            }},
        {"smoothing", tpSmoothCurve,
            [&](TRange* range, int32_t source, int32_t& id) {
                smooth.Range = range;
                return manager.CreateSmoothCurveProcess(source, smooth, id);
            }},
        {"scaling", tpScalingCurve,
            [&](TRange* range, int32_t source, int32_t& id) {
                return manager.CreateScalingProcess(source, range, id);
            }},
        {"differentiation", tpDiffCurve,
            [&](TRange* range, int32_t source, int32_t& id) {
                diff.Range = range;
                return manager.CreateDiffCurveProcess(source, diff, id);
            }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Taken anew for each kind, as the processes made by the earlier kinds stay in the chain.
        const int count = chain.GetProcessCount();
        int32_t first = -9;
        ASSERT_EQ(kind.create(inside, raw, first), CreateOK);
        const TEvaluationProcess* created = manager.GetProcess(first);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->GetProcessType(), kind.type);
        EXPECT_EQ(created->OwnRange(), inside);
        EXPECT_EQ(created->GetDataCount(), 1);
        int32_t again = -9;
        EXPECT_EQ(kind.create(inside, raw, again), CreateExists);
        EXPECT_EQ(again, first);

        // Refused: no range, a range past the cycles, no such source; the chain stays as it was.
        for (auto [range, source] : {std::pair {static_cast<TRange*>(nullptr), raw}, {beyond, raw}, {inside, 99}}) {
            int32_t id = -9;
            EXPECT_EQ(kind.create(range, source, id), CreateFailed);
            EXPECT_EQ(id, -9);
        }
        // One more than before: the repeat was found and the three refusals added nothing.
        EXPECT_EQ(chain.GetProcessCount(), count + 1);
    }

    // The baseline correction needs its range, which may reach past the values: the baseline takes those there are.
    int32_t corrected = -9;
    ASSERT_EQ(manager.CreateBaselineCorrectionProcess(raw, baseline, corrected), CreateOK);
    auto* correction = dynamic_cast<const TBaselineCorrectionProcess*>(manager.GetProcess(corrected));
    ASSERT_TRUE(correction);
    EXPECT_EQ(correction->GetRange(), baseline.Range);
    EXPECT_EQ(correction->GetDataCount(), 1);
    int32_t again = -9;
    EXPECT_EQ(manager.CreateBaselineCorrectionProcess(raw, baseline, again), CreateExists);
    EXPECT_EQ(again, corrected);
    // Another baseline range with the same bounds makes an equal correction.
    TBaseLineObj sameBounds = baseline;
    sameBounds.Range = chain.Ranges().FindByID(chain.AddBaselineRange(0, 1));
    EXPECT_EQ(manager.CreateBaselineCorrectionProcess(raw, sameBounds, again), CreateExists);
    EXPECT_EQ(again, corrected);
    TBaseLineObj wide = baseline;
    // The bounds 2 to 50 reach far past the six values; the baseline is taken from indexes 2 to 5,
    // and the correction is still created.
    wide.Range = chain.Ranges().FindByID(chain.AddBaselineRange(2, 50));
    wide.UseDivision = true;
    int32_t divided = -9;
    EXPECT_EQ(manager.CreateBaselineCorrectionProcess(raw, wide, divided), CreateOK);
    EXPECT_EQ(manager.GetProcess(divided)->GetDataCount(), 1);
    // A plain correction with the same source is not an equal process of the baseline's.
    TCorrectionObj plain;
    EXPECT_EQ(manager.FindEqualCorrectionProcess(raw, plain, again), CreateOK);

    const int count = chain.GetProcessCount();
    TBaseLineObj noRange;
    int32_t id = -9;
    EXPECT_EQ(manager.CreateBaselineCorrectionProcess(raw, noRange, id), CreateFailed);
    // The settings are valid here, so the refusal comes from the unknown source alone. Both failed
    // calls leave the id and the process count untouched.
    EXPECT_EQ(manager.CreateBaselineCorrectionProcess(99, baseline, id), CreateFailed);
    EXPECT_EQ(id, -9);
    EXPECT_EQ(chain.GetProcessCount(), count);
    EXPECT_EQ(errors.Count(), 0);
}
