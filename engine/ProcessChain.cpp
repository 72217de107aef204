/*
 * Runs one test run's chain of calculations and the list that owns such chains. Processes refer to
 * each other by ID, so each lookup walks the process vector and a process stays as long as another
 * names it as a source. Plates, parameters and the raw-data process go in first;
 * SetRawDataProcessID then copies the run's texts and a concentration unit out of them. Until
 * IsReady holds, the export name is not expanded. Ranges take their observers from the chain's
 * creation list, and the settings store learns of the ordinary ones. Teardown runs in a fixed
 * order guarded by m_destroying.
 */
#include "engine/ProcessChain.h"

#include "core/ExportNames.h"
#include "core/StringUtils.h"
#include "core/errors/AuditTrail.h"
#include "core/errors/HandledException.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"

#include <algorithm>
#include <set>

namespace kivo {

TProcessChain::TProcessChain()
    : m_chainIdentNr(QDateTime::currentDateTime())
{
    InitPrintSettings(m_printSettings);
}

TProcessChain::~TProcessChain()
{
    // Set before anything is freed: AddNumberedRange then answers -1, so code that reacts to the
    // teardown cannot add a range to a dying chain.
    m_destroying = true;
    while (!m_processes.empty()) {
        // Each process leaves the vector before it is released, so a lookup by ID made during the
        // release no longer finds it. Working from the back frees later additions before the
        // earlier ones they may be based on.
        std::unique_ptr<TEvaluationProcess> process = std::move(m_processes.back());
        m_processes.pop_back();
        process->ClearObservers();
        FreeProcess(std::move(process), QStringLiteral("TProcessChain.Destroy"));
    }
    // The settings store must not keep ranges that are about to go.
    if (IFormSettings* store = GetFormSettings())
        for (int i = 0; i < m_ranges.Count(); ++i)
            if (!m_ranges.GetItem(i)->IsBaseline())
                store->UnregisterRangeSettings(m_ranges.GetItem(i)->GetID());
    // The ranges were built with a pointer to this chain, so they go while its other members still
    // exist. Left to the implicit member destruction, m_creationObservers would already be gone,
    // as it is declared after m_ranges.
    m_ranges.Clear();
    m_plateManager.reset();
    m_parameters.reset();
    m_creationObservers.Clear();
}

// ---- processes

int TProcessChain::IndexOfProcess(int32_t id) const
{
    // An ID is not a position, because closing a process leaves a gap in the IDs and shifts the
    // later entries. An index is therefore valid only until the list next changes.
    for (int i = 0; i < GetProcessCount(); ++i)
        if (m_processes[size_t(i)]->GetID() == id)
            return i;
    return -1;
}

// The ID must not be in use in this chain yet: nothing here checks it, and the lookups stop at the
// first match.
int32_t TProcessChain::AddProcess(std::unique_ptr<TEvaluationProcess> process)
{
    if (!process)
        return -1;
    // Read before the move, after which the pointer is null.
    const int32_t id = process->GetID();
    m_processes.push_back(std::move(process));
    m_lastProcessNum = std::max(m_lastProcessNum, id);
    return id;
}

TEvaluationProcess* TProcessChain::GetProcessByID(int32_t id) const
{
    const int index = IndexOfProcess(id);
    return index >= 0 ? m_processes[size_t(index)].get() : nullptr;
}

TEvaluationProcess* TProcessChain::GetProcessByIndex(int index) const
{
    return index >= 0 && index < GetProcessCount() ? m_processes[size_t(index)].get() : nullptr;
}

TEvaluationProcess* TProcessChain::GetRawDataProcess() const
{
    return m_rawDataProcessID < 0 ? nullptr : GetProcessByID(m_rawDataProcessID);
}

int32_t TProcessChain::GetRawDataTestRunID() const
{
    const TEvaluationProcess* raw = GetRawDataProcess();
    return raw ? raw->GetTestRunID() : -1;
}

void TProcessChain::SetRawDataProcessID(int32_t id)
{
    // The texts below are loaded, not edited, so the chain counts as unchanged. They are assigned
    // to the members directly because SetComment would set the flag again.
    m_changed = false;
    m_rawDataProcessID = id;
    // Emptied first so that a chain without parameters does not keep the texts of an earlier call.
    m_auditTrail.clear();
    m_signatures.clear();
    m_comment.clear();
    if (m_parameters) {
        m_parameters->GetStringValue(SP_AuditTrail, 0, m_auditTrail);
        m_parameters->GetStringValue(SP_Signatures, 0, m_signatures);
        m_parameters->GetStringValue(SP_Comment, 0, m_comment);
    }
    // IsReady also tests m_rawDataProcessID, so the ID has to be assigned before this point for
    // the unit to be looked up.
    if (!IsReady())
        return;
    // Only the first plate is searched, and the first unit that is not blank wins. If the first
    // two wells have no content and a blank unit, and the third has " mM ", the parameters get
    // "mM". Without any unit they stay untouched.
    for (const TWell* well : m_plateManager->GetPlate(0)->Wells()) {
        if (!well->Content())
            continue;
        const QString unit = well->Content()->ConcentrationUnit.trimmed();
        if (!unit.isEmpty()) {
            m_parameters->SetConcUnit(unit);
            return;
        }
    }
}

bool TProcessChain::IsSourceOfAnyProcess(int32_t id) const
{
    return std::any_of(m_processes.begin(), m_processes.end(), [id](const auto& process) {
        // Kept in a local so that begin and end belong to the same array.
        const TIArray sources = process->GetBasedOnIDs();
        return std::find(sources.begin(), sources.end(), id) != sources.end();
    });
}

bool TProcessChain::CanCloseProcess(int32_t id) const
{
    return id != m_rawDataProcessID && !IsSourceOfAnyProcess(id);
}

// Takes ownership of a process that must not be null. Release is a separate step ahead of the
// destructor because its exception can be caught here, while one leaving a destructor would end
// the program.
void TProcessChain::FreeProcess(std::unique_ptr<TEvaluationProcess> process, const QString& methodName)
{
    // Taken before Release, so the report can name the class whatever state a failed release
    // leaves behind.
    const QString className = ClassNameOf(process.get());
    try {
        process->Release();
    } catch (...) {
        ReportHandledError(QStringLiteral("TProcessChain"),
            QStringLiteral("Process ") + className + QStringLiteral(" not deleted correctly!"),
            QStringLiteral("EHandledException"), QStringLiteral("Error in deleting proccess"), methodName, false);
    }
    // Reached after a failed release too, so the object is destroyed either way.
    process.reset();
}

bool TProcessChain::CloseProcess(int32_t id)
{
    if (!CanCloseProcess(id))
        return false;
    const int index = IndexOfProcess(id);
    // CanCloseProcess answers true for an ID that no process has, so the lookup needs its own
    // check.
    if (index < 0)
        return false;
    std::unique_ptr<TEvaluationProcess> process = std::move(m_processes[size_t(index)]);
    // Erased before the release, so anything Release calls back into sees the list without this
    // process.
    m_processes.erase(m_processes.begin() + index);
    FreeProcess(std::move(process), QStringLiteral("TProcessChain.CloseProcess"));
    // Only the highest ID affects the next number. With IDs 1, 2 and 5, closing 5 lowers the last
    // number to 2 and the next ID is 3; closing 2 leaves it at 5 and the next ID is 6. An emptied
    // chain starts again at 1.
    if (id == m_lastProcessNum) {
        m_lastProcessNum = 0;
        for (const auto& remaining : m_processes)
            m_lastProcessNum = std::max(m_lastProcessNum, remaining->GetID());
    }
    return true;
}

void TProcessChain::CloseProcessesWithoutData()
{
    // The IDs are gathered first because CloseProcess erases from m_processes, which would
    // invalidate the iterators of a loop over it.
    TIArray ids;
    for (const auto& process : m_processes)
        if (process->IsWithoutResults())
            ids.push_back(process->GetID());
    // One pass, with refusals ignored. If 2 and 3 are both without results and 3 is based on 2,
    // then 2 is refused while 3 still names it, 3 is closed, and 2 remains.
    for (int32_t id : ids)
        CloseProcess(id);
}

bool TProcessChain::FindEqualProcess(TProcessType type, const TProcessSettings& settings, int32_t excludedId,
    int32_t& id, const TIArray& sourceIds) const
{
    id = -1;
    for (const auto& process : m_processes) {
        // The arrays are compared element by element, so sources {1, 2} do not match {2, 1}. Equal
        // settings on other sources never count as the same process.
        if (process->GetID() == excludedId || process->GetBasedOnIDs() != sourceIds)
            continue;
        if (process->IsEqualProcess(type, settings)) {
            id = process->GetID();
            return true;
        }
    }
    return false;
}

bool TProcessChain::HasCorrectionOfTypes(const std::vector<TCorrectionCalc>& kinds) const
{
    for (const auto& process : m_processes) {
        if (process->GetProcessType() != tpCorrections)
            continue;
        const TProcessSettings settings = process->GetSettings();
        // Left without a value because each branch below either assigns it or skips the process; a
        // null correction pointer ends in the skip.
        TCorrectionCalc kind;
        if (auto s = std::get_if<const TCorrectionObj*>(&settings); s && *s)
            kind = (*s)->CorrTypeID;
        else if (std::holds_alternative<const TBaseLineObj*>(settings))
            kind = CORRID_BASELINE;
        else
            continue;
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            return true;
    }
    return false;
}

namespace {

// Null for a process of another type, and also when the settings variant holds something else or a
// null pointer, so callers must test the result.
const TEnzymKinObj* enzymeSettings(const TEvaluationProcess& process)
{
    if (process.GetProcessType() != tpEnzymKinetic)
        return nullptr;
    const TProcessSettings settings = process.GetSettings();
    auto s = std::get_if<const TEnzymKinObj*>(&settings);
    // The variant is a local copy that ends here, but the pointer it carried refers to an object
    // outside it and can be handed on.
    return s ? *s : nullptr;
}

} // namespace

template <class Match> bool TProcessChain::CollectProcesses(Match match, std::vector<TEvaluationProcess*>* list) const
{
    bool found = false;
    for (const auto& process : m_processes) {
        if (!match(*process))
            continue;
        found = true;
        // Without a list the question is only whether a match exists, so the first one ends the
        // search.
        if (!list)
            return true;
        // The list is added to and not emptied first, so a caller can gather several searches in
        // one. The chain keeps ownership; a pointer is valid until its process is closed.
        list->push_back(process.get());
    }
    return found;
}

bool TProcessChain::FindEnzymKinProcesses(TEnzymEquations equation, std::vector<TEvaluationProcess*>* list) const
{
    return CollectProcesses(
        [equation](const TEvaluationProcess& process) {
            const TEnzymKinObj* settings = enzymeSettings(process);
            return settings && settings->EnzymEquation == equation;
        },
        list);
}

bool TProcessChain::GetEnzymKinEquationInfo(int& distinctCount, TEnzymEquations& firstEquation) const
{
    std::set<TEnzymEquations> equations;
    firstEquation = EE_MICHAELIS;
    for (const auto& process : m_processes) {
        const TEnzymKinObj* settings = enzymeSettings(*process);
        if (!settings)
            continue;
        // The set is still empty only at the first enzyme process, so this must come before the
        // insert. Plots A, B, A give A as the first and a count of 2.
        if (equations.empty())
            firstEquation = settings->EnzymEquation;
        equations.insert(settings->EnzymEquation);
    }
    distinctCount = int(equations.size());
    return !equations.empty();
}

bool TProcessChain::FindStandardsProcesses(
    bool filter, bool useDilutionFactor, std::vector<TEvaluationProcess*>* list) const
{
    return CollectProcesses(
        [filter, useDilutionFactor](const TEvaluationProcess& process) {
            if (process.GetProcessType() != tpStandardsCalculation)
                return false;
            // Without the filter the type alone decides, so a process with no usable settings
            // object matches too; with the filter it does not.
            if (!filter)
                return true;
            const TProcessSettings settings = process.GetSettings();
            auto s = std::get_if<const TStdCalcObj*>(&settings);
            return s && *s && (*s)->UseDilutionFactor == useDilutionFactor;
        },
        list);
}

void TProcessChain::UpdateAllValueLimits()
{
    for (const auto& process : m_processes)
        process->UpdateValueLimits(true);
}

bool TProcessChain::NotifyWavelengthChanged(double oldWavelength, double newWavelength)
{
    bool answer = true;
    // The answer is part of the loop condition. With three processes, a false from index 1 means
    // index 0 is never asked, while index 2 has already been told.
    for (int i = GetProcessCount() - 1; i >= 0 && answer; --i)
        answer = m_processes[size_t(i)]->WavelengthChanged(oldWavelength, newWavelength);
    return answer;
}

// ---- the test run

void TProcessChain::SetParameterList(std::unique_ptr<TParameterList> parameters)
{
    // The former list is freed here, so pointers taken from GetParameters before this call are no
    // longer valid.
    m_parameters = std::move(parameters);
    if (!m_parameters)
        return;
    for (int i = 0; i < int(m_idTexts.size()); ++i) {
        // Declared inside the loop so that no ID text can carry over to the next index.
        QString text;
        m_parameters->GetStringValue(SP_IdNumber, i, text);
        m_idTexts[size_t(i)] = text;
    }
}

QString TProcessChain::GetIDText(int index) const
{
    return index >= 0 && index < int(m_idTexts.size()) ? m_idTexts[size_t(index)] : QString();
}

void TProcessChain::SetIDText(int index, const QString& text)
{
    if (index >= 0 && index < int(m_idTexts.size()))
        m_idTexts[size_t(index)] = text;
}

QString TProcessChain::FormatIDNumbers(int index) const
{
    auto format = [this](int i) {
        const QString& text = m_idTexts[size_t(i)];
        // The text is appended after arg has run, so a "%1" typed into an ID text is kept as it
        // is.
        return text.isEmpty() ? QString() : QStringLiteral("ID%1: ").arg(i + 1) + text;
    };
    if (index >= 0 && index < int(m_idTexts.size()))
        return format(index);
    // Only -1 asks for all texts; other values out of range give an empty string. With the texts
    // "A", "" and "C", -1 gives "ID1: A; ID3: C", the numbers keeping their positions.
    if (index != -1)
        return {};
    QStringList parts;
    for (int i = 0; i < int(m_idTexts.size()); ++i)
        if (const QString part = format(i); !part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral("; "));
}

void TProcessChain::SetComment(const QString& text)
{
    m_comment = text;
    m_changed = true;
    if (m_parameters)
        m_parameters->SetComment(text);
}

void TProcessChain::SetSignatures(const QString& text)
{
    m_signatures = text;
    // The backup takes the audit trail as it stands now, and SetAuditTrail writes none itself.
    // When both texts change, set the audit trail first.
    if (const TEvaluationProcess* raw = GetRawDataProcess())
        WriteAuditTrailBackup({m_auditTrail, m_signatures}, raw->GetTestRunID());
}

bool TProcessChain::MarkSigned()
{
    m_isSigned = true;
    return true;
}

TMessTypID TProcessChain::GetMeasurementType() const
{
    TMessTypID measType = MESSID_UNDEF;
    if (m_parameters)
        m_parameters->GetMessTypIdValue(SP_MeasTyp, 0, measType);
    return measType;
}

int TProcessChain::GetChannelCount() const
{
    if (!m_parameters || m_rawDataProcessID < 0)
        return 0;
    if (GetMeasurementType() == MESSID_SPECTRO)
        return 1;
    int32_t count = 0;
    m_parameters->GetIntValue(SP_NoOfChannels, 0, count);
    return count;
}

int TProcessChain::GetChromaticCount() const
{
    if (!m_parameters || m_rawDataProcessID < 0)
        return 0;
    if (GetMeasurementType() == MESSID_SPECTRO) {
        const TEvaluationProcess* raw = GetRawDataProcess();
        return raw ? raw->GetDataCount() : 0;
    }
    int32_t count = 0;
    m_parameters->GetIntValue(SP_NoOfChroma, 0, count);
    return count;
}

bool TProcessChain::UsesInjectors() const
{
    int32_t pumps = 0;
    // The order matters: the parameters must exist before they are asked, and the count is
    // compared only after it was read.
    return m_parameters && m_parameters->GetIntValue(SP_NoOfPumpsUsed, 0, pumps) && pumps > 0;
}

bool TProcessChain::IsWellScanRun() const
{
    TGridTypes mode = gtNone;
    return m_parameters && m_parameters->GetGridTypeValue(SP_ScanMode, 0, mode)
        && (mode == gtMatrix || mode == gtUserDefined) && m_parameters->HasParameter(SP_WellWidth);
}

bool TProcessChain::IsReady() const
{
    // Tests the raw-data ID and not the process itself, so GetRawDataProcess can still return null
    // for a ready chain.
    return m_plateManager && m_plateManager->GetPlate(0) && m_parameters && m_rawDataProcessID >= 0;
}

QString TProcessChain::BuildExportFileName(const QString& pattern) const
{
    QString name = QStringLiteral("\\");
    if (!IsReady())
        return name + pattern;
    // The run's date and time are read only when a token needs them, and an unreadable one is reported once.
    enum class Read { No, Yes, Failed };
    // Shared by the tokens that use the same parameter: cases 6 and 7 read the date once, cases 8
    // and 9 the time.
    Read dateRead = Read::No;
    Read timeRead = Read::No;
    QDate date;
    QTime time;
    auto readValue = [this](TSemaId id, Read& state, auto& value, auto convert, const char* what) {
        // A failed read is remembered like a good one, so a second token for the same value stays
        // empty without another report.
        if (state != Read::No)
            return state == Read::Yes;
        QString text;
        m_parameters->GetStringValue(id, 0, text);
        state = convert(text, value) ? Read::Yes : Read::Failed;
        if (state == Read::Failed)
            ReportHandledError(QStringLiteral("TProcessChain"),
                QStringLiteral("The %1 of the test run, '%2', cannot be read; its token stays empty")
                    .arg(QLatin1String(what), text),
                QStringLiteral("EConvertError"), QStringLiteral("Export file name incomplete"),
                QStringLiteral("TProcessChain.BuildExportFileName"), false);
        return state == Read::Yes;
    };
    auto tokenValue = [&](const QString& token) -> QString {
        QString text;
        switch (ExportTokenIndex(token)) {
        case 0:
            return QStringLiteral("TRno") + QString::number(GetRawDataTestRunID());
        case 1:
            m_parameters->GetStringValue(SP_TestName, 0, text);
            return text;
        case 2: {
            const TMessTypID measType = GetMeasurementType();
            // A type outside 0 to MESSID_UNDEF takes the MESSID_UNDEF name, which keeps the index
            // inside the table.
            return QLatin1String(MessTypeNames[measType >= 0 && measType <= MESSID_UNDEF ? measType : MESSID_UNDEF]);
        }
        case 3:
        case 4:
        case 5:
            // Cases 3 to 5 map to the ID texts 0 to 2; case 4, for example, takes index 1, the
            // second text.
            return m_idTexts[size_t(ExportTokenIndex(token) - 3)];
        case 6:
            return readValue(SP_Date, dateRead, date, TryStrToDate, "date") ? date.toString(QStringLiteral("yyyyMMdd"))
                                                                            : QString();
        case 7:
            return readValue(SP_Date, dateRead, date, TryStrToDate, "date") ? date.toString(QStringLiteral("yyMMdd"))
                                                                            : QString();
        case 8:
            return readValue(SP_Time, timeRead, time, TryStrToTime, "time") ? time.toString(QStringLiteral("HHmmss"))
                                                                            : QString();
        case 9:
            return readValue(SP_Time, timeRead, time, TryStrToTime, "time") ? time.toString(QStringLiteral("HHmm"))
                                                                            : QString();
        default:
            return {};
        }
    };
    // Copies literal text up to each "<", then the token's value, and goes on behind the ">". For
    // "a<x>b", open is 1 and close is 3, so the token is "x" (3 - 1 - 1 = 1 character), pos
    // becomes 4 and "b" follows as the rest.
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('<'), pos);
        if (open < 0) {
            name += pattern.mid(pos);
            break;
        }
        name += pattern.mid(pos, open - pos);
        const qsizetype close = pattern.indexOf(QLatin1Char('>'), open + 1);
        // Without a closing ">", all the remaining text is taken as the token and the loop ends.
        const QString token = close < 0 ? pattern.mid(open + 1) : pattern.mid(open + 1, close - open - 1);
        pos = close < 0 ? pattern.size() : close + 1;
        // Only token values pass through CleanExportNameToken; the literal parts of the pattern
        // are copied unchanged.
        name += CleanExportNameToken(tokenValue(token));
    }
    return name;
}

// ---- ranges

int32_t TProcessChain::AddNumberedRange(bool baseline, int32_t number, int32_t start, int32_t stop)
{
    if (m_destroying)
        return -1;
    auto owned = std::make_unique<TRange>(this, baseline, number, start, stop);
    // Kept because owned is empty after the move below, while the settings store still needs the
    // range.
    TRange* range = owned.get();
    // Attached before the range is listed or announced, so the observers are in place by the time
    // anyone can reach it.
    for (IRangeCreationObserver* observer : m_creationObservers.Items())
        range->AddObserver(observer);
    // Listed before the notification, which carries only the number: an observer can look the
    // range up at once.
    m_ranges.Add(std::move(owned));
    m_creationObservers.Notify(QStringLiteral("TProcessChain"),
        [number](IRangeCreationObserver* observer) { observer->RangeCreated(number); });
    if (!baseline)
        if (IFormSettings* store = GetFormSettings())
            store->RegisterRangeSettings(range);
    return number;
}

int32_t TProcessChain::AddRange(int32_t start, int32_t stop)
{
    return AddNumberedRange(false, m_ranges.GetHighestRangeID() + 1, start, stop);
}

int32_t TProcessChain::AddBaselineRange(int32_t start, int32_t stop)
{
    // Baseline numbers run downwards and ordinary ones upwards, which keeps the two apart in one
    // list. With a lowest baseline number of -2, the next is -3.
    return AddNumberedRange(true, m_ranges.GetLowestBaselineID() - 1, start, stop);
}

int32_t TProcessChain::AddFullCycleRange()
{
    if (!m_parameters)
        return -1;
    int32_t cycles = 0;
    m_parameters->GetIntValue(SP_NoOfCycles, 0, cycles);
    // Cycles count from 0 and the stop is included, so 10 cycles give the range 0 to 9.
    return AddRange(0, cycles - 1);
}

void TProcessChain::AddRangeCreationObserver(IRangeCreationObserver* observer)
{
    // When the list does not take the observer, the existing ranges are left alone, so it is not
    // attached to them a second time.
    if (!m_creationObservers.Add(observer))
        return;
    for (int i = 0; i < m_ranges.Count(); ++i)
        m_ranges.GetItem(i)->AddObserver(observer);
}

void TProcessChain::RemoveRangeCreationObserver(IRangeCreationObserver* observer)
{
    // Needed as well as the loop below, since new ranges copy their observers from this list.
    m_creationObservers.Remove(observer);
    for (int i = 0; i < m_ranges.Count(); ++i)
        m_ranges.GetItem(i)->RemoveObserver(observer);
}

// ---- TProcessChainList

TProcessChain* TProcessChainList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TProcessChainList::Add(std::unique_ptr<TProcessChain> chain)
{
    if (!chain)
        return -1;
    m_items.push_back(std::move(chain));
    return Count() - 1;
}

// Hands the chain over alive, unlike Remove. Null when it is not listed, and then the list is
// unchanged.
std::unique_ptr<TProcessChain> TProcessChainList::Extract(TProcessChain* chain)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->get() == chain) {
            std::unique_ptr<TProcessChain> owned = std::move(*it);
            m_items.erase(it);
            // Leaves at once because the erase has invalidated the iterator.
            return owned;
        }
    return nullptr;
}

int TProcessChainList::Remove(TProcessChain* chain)
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == chain) {
            // Held in a local so that the chain's destructor runs on return, after the entry is
            // gone; code called from it finds a list without the chain. The chains behind it move
            // down by one index.
            std::unique_ptr<TProcessChain> owned = std::move(m_items[size_t(i)]);
            m_items.erase(m_items.begin() + i);
            return i;
        }
    return -1;
}

int32_t TProcessChainList::GetHighestChainID() const
{
    int32_t highest = -1;
    for (const auto& chain : m_items)
        highest = std::max(highest, chain->GetChainID());
    return highest;
}

} // namespace kivo
