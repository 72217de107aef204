/*
 * The creating methods all pass through Create, which first asks the test's Answer function and
 * runs the real manager only when that gives no value. Either way the operation, its sources, the
 * result and the id are added to Calls. Closing goes to the real manager too, except for ids
 * listed in RefuseClose, and each attempt is kept in Closed with its outcome.
 */
#include "tests/support/gui/ScriptedEngineProcessManager.h"

namespace kivo::test {

// The operation name and the number of calls recorded so far go to Answer, so 0 means the first
// creation and a test can script the nth one. With no Answer set, every call is real.
int32_t ScriptedEngineProcessManager::Create(
    const char* operation, TIArray sources, int32_t& id, QStringList* errors, const std::function<int32_t()>& real)
{
    const QString name = QString::fromLatin1(operation);
    const std::optional<int32_t> scripted = Answer ? Answer(name, int(Calls.size())) : std::nullopt;
    int32_t result = 0;
    if (scripted) {
        result = *scripted;
        // No process is made for a scripted answer, so the caller gets id -1 whatever the result
        // code.
        id = -1;
        // The texts are filled for CreateFailed and cleared for any other scripted code, so none
        // are left from an earlier call.
        if (errors)
            *errors = result == CreateFailed ? FitErrors : QStringList();
    } else
        result = real();
    // Recorded last because id is a reference that the real call fills in; an earlier entry would
    // hold the value from before the call.
    Calls.push_back({name, std::move(sources), result, id});
    return result;
}

// A refused id stops at the first operand, so the real manager never hears of it and the process
// stays open there.
bool ScriptedEngineProcessManager::CloseProcess(int32_t processId, int32_t chainId)
{
    const bool closed = !RefuseClose.count(processId) && Real.CloseProcess(processId, chainId);
    Closed.emplace_back(processId, closed);
    return closed;
}

QStringList ScriptedEngineProcessManager::Operations() const
{
    QStringList operations;
    for (const Call& call : Calls)
        operations << call.Operation;
    return operations;
}

// For methods with one source and no error list. The method name is turned into the recorded text,
// so the two cannot differ. The lambda captures by reference, which holds because Create runs it
// before returning.
#define KIVO_SCRIPTED(Name, Settings)                                                                                  \
    int32_t ScriptedEngineProcessManager::Name(int32_t s, const Settings& o, int32_t& id, int32_t c)                   \
    {                                                                                                                  \
        return Create(#Name, {s}, id, nullptr, [&] { return Real.Name(s, o, id, c); });                                \
    }
KIVO_SCRIPTED(CreateBaselineCorrectionProcess, TBaseLineObj)
KIVO_SCRIPTED(CreateChannelCalcProcess, TChannelCalcObj)
KIVO_SCRIPTED(CreateConcentrationsCalcProcess, TConcentrCalcObj)
KIVO_SCRIPTED(CreateCorrectionProcess, TCorrectionObj)
KIVO_SCRIPTED(CreateDiffCurveProcess, TDiffCurveObj)
KIVO_SCRIPTED(CreateFormulaProcess, TFormulaObject)
KIVO_SCRIPTED(CreateGoodBadProcess, TGoodBadCalcObj)
KIVO_SCRIPTED(CreateQualityProcess, TQualityCalcObj)
KIVO_SCRIPTED(CreateReplStatProcess, TReplStatObj)
KIVO_SCRIPTED(CreateSmoothCurveProcess, TSmoothObj)
KIVO_SCRIPTED(CreateWellStatProcess, TWellStatObj)
#undef KIVO_SCRIPTED

int32_t ScriptedEngineProcessManager::CreateKineticProcess(int32_t s, const TKinCalcObj& o, int32_t& id, int32_t c)
{
    // Stored before Create, so the settings are available even when the answer is scripted.
    LastKinetic = o;
    return Create("CreateKineticProcess", {s}, id, nullptr, [&] { return Real.CreateKineticProcess(s, o, id, c); });
}

// Passing the address of errors lets a scripted failure deliver its texts to the caller.
int32_t ScriptedEngineProcessManager::CreateEnzymKinProcess(
    int32_t s, const TEnzymKinObj& o, int32_t& id, QStringList& errors, int32_t c)
{
    return Create(
        "CreateEnzymKinProcess", {s}, id, &errors, [&] { return Real.CreateEnzymKinProcess(s, o, id, errors, c); });
}

// Only the real call fills ids; a scripted answer leaves the caller's list unchanged.
int32_t ScriptedEngineProcessManager::CreateKineticFitProcess(
    int32_t s, const TKinFitObj& o, const T2SArray& names, int32_t& id, TIArray& ids, QStringList& errors, int32_t c)
{
    return Create("CreateKineticFitProcess", {s}, id, &errors,
        [&] { return Real.CreateKineticFitProcess(s, o, names, id, ids, errors, c); });
}

int32_t ScriptedEngineProcessManager::CreateScalingProcess(int32_t s, TRange* range, int32_t& id, int32_t c)
{
    return Create("CreateScalingProcess", {s}, id, nullptr, [&] { return Real.CreateScalingProcess(s, range, id, c); });
}

int32_t ScriptedEngineProcessManager::CreateStandardsCalcProcess(
    int32_t s, const TStdCalcObj& o, int32_t& id, QStringList& errors, int32_t c)
{
    return Create("CreateStandardsCalcProcess", {s}, id, &errors,
        [&] { return Real.CreateStandardsCalcProcess(s, o, id, errors, c); });
}

// Both sources are recorded, in argument order.
int32_t ScriptedEngineProcessManager::CreateTableCalcProcess(
    int32_t s1, int32_t s2, const TTableCalcObj& o, int32_t& id, int32_t c)
{
    return Create(
        "CreateTableCalcProcess", {s1, s2}, id, nullptr, [&] { return Real.CreateTableCalcProcess(s1, s2, o, id, c); });
}

} // namespace kivo::test
