// The chain as XML: the "ProcessChain" recipe that rebuilds its calculations, and its "PrintSettings".
#include "engine/ProcessChain.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/boxes/MessageBoxes.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/formats/NumberFormats.h"
#include "engine/EngineState.h"
#include "engine/ProcessReaders.h"
#include "engine/RawDataProcess.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

const QString LoadMethod = QStringLiteral("TProcessChain.LoadProcessChain");
const QString SaveMethod = QStringLiteral("TProcessChain.SaveProcessChain");
const QString Handled = QStringLiteral("EHandledException");
// Stored process numbers beyond this are no numbers a chain hands out.
constexpr int32_t MaxStoredProcessID = 1 << 30;

// The last argument decides whether the message is put before the user. Loads pass the opposite of
// their silent flag here, so the same failure can be reported with or without a box.
void report(const QString& message, const QString& kind, const QString& userText, const QString& method, bool show)
{
    ReportHandledError(QStringLiteral("TProcessChain"), message, kind, userText, method, show);
}

// Without a log manager the text is dropped and nothing fails, so a load does not depend on a log
// being set up.
void logInformation(const QString& text)
{
    if (ILogManager* log = GetLogManager())
        log->LogInformation(text);
}

// A document the reader must not take: too deep, or too many processes or spectral calculations. Empty when it is
// within the limits. The walk is iterative, so depth costs no stack.
QString limitProblem(const pugi::xml_node root)
{
    // pugixml calls for_each for the nodes below the starting node, not for the starting node
    // itself, so the root takes no part in the counts. The first problem found is kept as half a
    // sentence, which reportRefused completes.
    struct Walker : pugi::xml_tree_walker {
        QString problem;
        int processes = 0;
        int calculations = 0;
        bool for_each(pugi::xml_node& node) override
        {
            // Text, comments and other non-elements are passed over: they count neither as levels
            // nor as processes.
            if (node.type() != pugi::node_element)
                return true;
            // The root's children are at depth 0.
            if (depth() + 2 > MaxProcessChainDepth) {
                // The root is level 1 and its children, at depth() 0, are level 2, hence the added
                // 2. With a limit of 10, an element at depth() 8 is still taken and one at depth()
                // 9 is level 11 and refused. Returning false ends the traversal at once.
                problem = QStringLiteral("it nests elements deeper than %1 levels").arg(MaxProcessChainDepth);
                return false;
            }
            // The counter goes up just when the name matches, because && stops at a failed
            // comparison. Elements are counted by name at whatever depth they stand, and the
            // element that reaches the limit exactly is still accepted. Both counters use the same
            // limit but run separately.
            if (std::strcmp(node.name(), "Process") == 0 && ++processes > MaxStoredProcesses)
                problem = QStringLiteral("it holds more than %1 processes").arg(MaxStoredProcesses);
            else if (std::strcmp(node.name(), "KineticCalculation") == 0 && ++calculations > MaxStoredProcesses)
                problem = QStringLiteral("it holds more than %1 spectral calculations").arg(MaxStoredProcesses);
            return problem.isEmpty();
        }
    } walker;
    // traverse is not a const method, so it needs a handle that is not const. Copying an xml_node
    // copies the handle, not the tree.
    pugi::xml_node scope = root;
    scope.traverse(walker);
    return walker.problem;
}

// The reason is set into the middle of a sentence, after "because" and before a full stop, so it
// has to be a clause in lower case without closing punctuation.
void reportRefused(const QString& why, bool silent)
{
    report(QStringLiteral("Process chain not loaded!"), Handled,
        QStringLiteral("The stored calculations were not loaded because ") + why + QStringLiteral(". Data not loaded!"),
        LoadMethod, !silent);
}

// The stored process type: "tpFloatingAvg" is the old name of smoothing; an unknown name is tpUnknown.
TProcessType storedType(const QString& text)
{
    if (text.compare(QLatin1String("tpFloatingAvg"), Qt::CaseInsensitive) == 0)
        return tpSmoothCurve;
    // The position in the name table is taken as the enum value. The table must therefore keep the
    // order of TProcessType, or stored calculations come back as another kind.
    for (int i = 0; i < int(std::size(TProcessTypeNames)); ++i)
        if (text.compare(QLatin1String(TProcessTypeNames[i]), Qt::CaseInsensitive) == 0)
            return TProcessType(i);
    return tpUnknown;
}

// -1 for a text that names no correction kind.
int storedCorrection(const QString& text)
{
    // The index is the correction's ID as well: ReadStoredProcess compares it with
    // CORRID_BASELINE, so the order of the names is fixed.
    for (int i = 0; i < int(std::size(TCorrectionCalcNames)); ++i)
        if (text.compare(QLatin1String(TCorrectionCalcNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One of the three is enough. A rebuilt process with no data, no spectral calculations and no
// spectra is treated as failed by ReadStoredProcess.
bool hasResults(const TEvaluationProcess& process)
{
    return process.GetDataCount() > 0 || process.GetSpectrumKineticCalcCount() > 0 || process.Spectra();
}

} // namespace

// The template's list leads: pairs follow its order, and a parameter that only the run has does
// not appear. A parameter missing in the run, or a null run list, gives a pair whose second half
// is null. The pairs refer to the parameters of both lists, so these must outlive them.
TParameterPairs PairTemplateParameters(const TParameterList* runParameters, const TParameterList& templateParameters)
{
    TParameterPairs pairs;
    for (int i = 0; i < templateParameters.Count(); ++i) {
        const TParameter* stored = templateParameters.GetParameterByIndex(i);
        if (stored)
            pairs.emplace_back(stored, runParameters ? runParameters->GetParameter(stored->Id()) : nullptr);
    }
    return pairs;
}

TManagerInstance<IParameterGridMaker>& ParameterGridMakerInstance()
{
    // Being local, the instance is built on the first call and so does not depend on the order in
    // which other files initialise their globals.
    static TManagerInstance<IParameterGridMaker> instance;
    return instance;
}

// Null covers two cases: the chain has no raw data process, or the process is of another class.
// LoadProcessChain tests for this once before reading starts, and the reading methods below rely
// on that test.
TRawDataProcess* TProcessChain::RawData() const
{
    return dynamic_cast<TRawDataProcess*>(GetRawDataProcess());
}

// ---- writing

std::unique_ptr<TXMLDocument> TProcessChain::SaveProcessChain(bool withoutRawData) const
{
    // Without raw data there is no display type to write and nothing the recipe could be applied
    // to, so null is returned without a report.
    const TRawDataProcess* raw = RawData();
    if (!raw)
        return nullptr;
    auto document = std::make_unique<TXMLDocument>();
    pugi::xml_node root = document->Document().append_child("ProcessChain");
    if (!root) {
        report(QStringLiteral("XMLDocument not created!"), Handled, QStringLiteral("No XMLDocument Object"), SaveMethod,
            false);
        return nullptr;
    }
    // The moment is stored as a day number in text form. ReadStoredChain turns it back with
    // XMLStrToFloatOrZero and DayNumberToDateTime, so both sides must keep this form.
    WriteXMLNodeString(
        root, QStringLiteral("ChainIdentNr"), FloatToXMLString(DateTimeToDayNumber(m_chainIdentNr)), false);
    WriteXMLNodeBool(root, QStringLiteral("IsSigned"), m_isSigned, false);
    WriteXMLNodeEnum(root, QStringLiteral("AbsDispType"), TDisplaySettingsNames, raw->AbsDispType(), false);
    WriteXMLNodeInt(root, QStringLiteral("LastProcessNum"), m_lastProcessNum, false);
    pugi::xml_node list = root.append_child("Processes");
    QStringList failed;
    for (const auto& process : m_processes) {
        // The raw data process is recognised by its address. The loader takes spectral
        // calculations from that process's node, so a document written without it brings none of
        // them back.
        if (withoutRawData && process.get() == raw)
            continue;
        pugi::xml_node node = list.append_child("Process");
        // The last argument true writes an attribute and false a child element. It must agree with
        // the reading side, which fetches this value with node.attribute("ID").
        WriteXMLNodeInt(node, QStringLiteral("ID"), process->GetID(), true);
        bool saved = false;
        QString why;
        try {
            // saved stays false both when SaveToXML returns false and when it throws; the
            // exception merely adds its text to the name of the process.
            saved = process->SaveToXML(node);
        } catch (const std::exception& e) {
            why = QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
        // The others are still written, so that the report names every one.
        if (!saved)
            failed << QString::number(process->GetID()) + QLatin1Char(' ') + process->GetFullName() + why;
    }
    // One failed process gives up the whole document. A recipe with a gap would hold processes
    // whose source cannot be found again on loading.
    if (!failed.isEmpty()) {
        report(QStringLiteral("Process chain not saved!"), Handled,
            QStringLiteral("These calculations could not be stored, so the stored calculations stay as they were: ")
                + failed.join(QStringLiteral("; ")),
            SaveMethod, true);
        return nullptr;
    }
    return document;
}

bool TProcessChain::SaveProcessChainToText(bool withoutRawData, QString& text) const
{
    // Cleared first, so that a failed save leaves an empty text and not the caller's earlier one.
    text.clear();
    const std::unique_ptr<TXMLDocument> document = SaveProcessChain(withoutRawData);
    if (!document)
        return false;
    text = QString::fromUtf8(document->SaveToText());
    return true;
}

// ---- reading

// What a load changes, to undo it, and what it left out, to report it.
struct TProcessChain::TLoadState {
    struct TDropped {
        int32_t ID;
        QString Type;
        QString Reason;
        bool Shown; // left out against the document's intent, not by design
    };

    // The process count before the load. UndoLoad takes processes off the end of the list until
    // this count is reached, which relies on new ones being appended.
    size_t ProcessCount = 0;
    int32_t LastProcessNum = 0;
    QDateTime ChainIdentNr;
    bool IsSigned = false;
    bool Changed = false;
    // The ranges that existed before the load. The pointers serve for comparison alone; UndoLoad
    // deletes the ranges that are not among them.
    std::vector<const TRange*> Ranges;
    int SpectrumKineticCalcs = 0;
    // Three separate values: the raw data's own display type, the engine's display mode before the
    // load, and the type the document asks for. Undoing needs the first two, since a load changes
    // both.
    TDisplaySettings AbsDispType = dsEqual;
    TDisplaySettings EngineDisplayMode = dsEqual;
    TDisplaySettings StoredDisplayType = dsEqual;
    std::vector<TDropped> Dropped;
};

// Replaces the ID of a dropped process by the source that process was built on, so that its
// dependants can still be attached. An ID that was not dropped stays as it is. One lookup is
// enough, because ReadStoredProcess resolves a source before recording it.
void TProcessChain::ResolveMissingSource(int32_t& sourceId) const
{
    // The list of dropped processes outlives a successful load. Without this test, a calculation
    // created later could be moved to another source.
    if (!m_loading)
        return;
    for (const auto& [failed, source] : m_failedProcesses)
        if (failed == sourceId) {
            sourceId = source;
            return;
        }
}

int TProcessChain::LoadProcessChainFromText(const QString& text, bool silent)
{
    // The limit applies to UTF-8 bytes, not to characters: a letter such as "ü" counts twice. It
    // is tested before parsing, so an oversized text costs no tree.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > MaxProcessChainTextBytes) {
        // LoadProcessChain normally sets these two marks, but it is not reached from here, so they
        // are set by hand. The chain itself has not been touched.
        m_loadFailures = m_loadAborted = true;
        // Shifting by 20 divides by 1048576 and so turns bytes into MiB: 8388608 becomes 8.
        reportRefused(QStringLiteral("the text is larger than %1 MiB").arg(MaxProcessChainTextBytes >> 20), silent);
        return -1;
    }
    TXMLDocument document;
    QString error;
    if (!document.LoadFromText(bytes, &error)) {
        m_loadFailures = m_loadAborted = true;
        report(QStringLiteral("XMLDocument not loaded!"), Handled,
            QStringLiteral("The stored calculations are not readable XML (") + error
                + QStringLiteral("). Data not loaded!"),
            LoadMethod, !silent);
        return -1;
    }
    return LoadProcessChain(&document, silent);
}

int TProcessChain::LoadProcessChain(const TXMLDocument* document, bool silent)
{
    // The template question box lets the user's commands in while the chain is half rebuilt.
    TCalculationGuard guard;
    TLoadState state;
    // The changed mark is put aside and cleared for the load. A refusal or UndoLoad puts it back;
    // after a successful load it holds whatever the load itself made of it.
    state.Changed = m_changed;
    m_changed = false;
    m_loadFailures = false;
    m_loadAborted = false;
    m_failedProcesses.clear();
    // Refused before anything was built: the chain stays as it was.
    auto refuse = [&] {
        // UndoLoad must not be called in place of this. The snapshot is not taken yet, and its
        // process count of 0 would empty the chain.
        m_changed = state.Changed;
        m_loadFailures = m_loadAborted = true;
        return -1;
    };
    const pugi::xml_node root = document ? document->DocumentElement() : pugi::xml_node();
    if (!root) {
        report(QStringLiteral("XMLDocument not loaded!"), Handled, QStringLiteral("No XMLDocument Object"), LoadMethod,
            false);
        return refuse();
    }
    // Runs before any value is converted and before the snapshot, so a document beyond the limits
    // costs one walk and no calculation.
    if (const QString problem = limitProblem(root); !problem.isEmpty()) {
        reportRefused(problem, silent);
        return refuse();
    }
    // From here on the raw data process is known to exist, and ReadStoredChain and
    // ReadStoredProcess use it without asking again.
    TRawDataProcess* raw = RawData();
    if (!IsReady() || !raw) {
        reportRefused(QStringLiteral("the test run is not loaded"), silent);
        return refuse();
    }

    // The snapshot has to be complete before ReadStoredChain starts, as that overwrites the
    // identity, the signature and the display mode before the first process is read.
    state.ProcessCount = m_processes.size();
    state.LastProcessNum = m_lastProcessNum;
    state.ChainIdentNr = m_chainIdentNr;
    state.IsSigned = m_isSigned;
    for (int i = 0; i < m_ranges.Count(); ++i)
        state.Ranges.push_back(m_ranges.GetItem(i));
    state.SpectrumKineticCalcs = raw->GetSpectrumKineticCalcCount();
    state.AbsDispType = raw->AbsDispType();
    state.EngineDisplayMode = GetAbsorbanceDisplayMode();

    QString failure;
    QString kind;
    QString userText;
    bool showFailure = false;
    // Opens ResolveMissingSource for the readers. Each handler below runs on to the line that
    // clears it, so a failed load does not leave it set.
    m_loading = true;
    try {
        // Every value must convert: a document with a wrong value is not taken in part.
        TStrictXmlValues strict;
        // There are two grades of failure. A process that cannot be rebuilt is noted in
        // state.Dropped and reading goes on; an exception that gets out of here undoes the whole
        // load.
        ReadStoredChain(root, silent, state);
    } catch (const EXmlValueError& e) {
        failure = QStringLiteral("Error in the XML Structure!");
        kind = ExceptionClassName(e);
        userText = QStringLiteral("The XML structure has a wrong or old format. Data not loaded!");
        // Just this handler can show its message; the other two leave showFailure false. The user
        // gets a general sentence, and the exact text of the wrong value goes to the log.
        showFailure = !silent;
        logInformation(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        failure = QStringLiteral("Reading XML error!");
        kind = ExceptionClassName(e);
        userText = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Reading XML error!");
        kind = Handled;
        userText = QStringLiteral("Unknown error");
    }
    m_loading = false;
    if (!failure.isEmpty()) {
        // Undone before it is reported, so that the chain is already back in its earlier state
        // while a message may be open.
        UndoLoad(state);
        report(failure, kind, userText, LoadMethod, showFailure);
        return -1;
    }

    QStringList lines;
    for (const TLoadState::TDropped& dropped : state.Dropped) {
        int32_t source = -1;
        // Finds the process that now serves the dependants. It stays -1 for a process that was not
        // recorded, as with ID 1, and the line then says nothing about dependants.
        for (const auto& [id, resolved] : m_failedProcesses)
            if (id == dropped.ID) {
                source = resolved;
                break;
            }
        // Type and reason go in with one call, so a "%3" inside a type text from the document is
        // not taken for a placeholder. Process 3 of type tpFloatingAvg on source 2 may read
        // "Process 3 (tpFloatingAvg): the calculation has no results; its dependants use process 2
        // instead".
        QString line = QStringLiteral("Process %1 (%2): %3").arg(dropped.ID).arg(dropped.Type, dropped.Reason);
        if (source >= 0)
            line += QStringLiteral("; its dependants use process %1 instead").arg(source);
        if (dropped.Shown)
            lines << line;
        else
            logInformation(QStringLiteral("Calculation left out on loading: ") + line);
    }
    if (!lines.isEmpty())
        report(QStringLiteral("Calculations not rebuilt!"), Handled,
            QStringLiteral("These stored calculations could not be rebuilt and were left out:\n")
                + lines.join(QLatin1Char('\n')),
            LoadMethod, !silent);
    // A load that left calculations out still returns 0. m_loadFailures, set for dropped IDs above
    // 1, tells it from a complete one.
    return 0;
}

void TProcessChain::ReadStoredChain(pugi::xml_node root, bool silent, TLoadState& state)
{
    // A text that is no number gives 0.
    const double identNr = XMLStrToFloatOrZero(ReadXMLNodeString(root, QStringLiteral("ChainIdentNr"), {}, false));
    const QDateTime moment = DayNumberToDateTime(identNr);
    // A number that gives no valid date falls back to day number 0, the same moment that an
    // unreadable text leads to.
    m_chainIdentNr = moment.isValid() ? moment : DayNumberToDateTime(0);
    // A signature is never taken back: a text kept from before the run was signed leaves the mark as it is.
    m_isSigned = ReadXMLNodeBool(root, QStringLiteral("IsSigned"), false, false) || m_isSigned;
    state.StoredDisplayType
        = ReadXMLNodeEnum(root, QStringLiteral("AbsDispType"), TDisplaySettingsNames, dsEqual, false);
    // Set before the first process is read, so that the readers run under the document's display
    // mode. The raw data's own type follows after the last process.
    SetAbsorbanceDisplayMode(state.StoredDisplayType);

    // Document order matters: a process must come after its source. Otherwise the source would not
    // be found, and its loss would not yet be recorded when a dependant looks for it. A missing
    // "Processes" element gives a loop without passes.
    for (pugi::xml_node node : root.child("Processes").children())
        if (node.type() == pugi::node_element)
            ReadStoredProcess(node, silent, state);
    RawData()->SetAbsDisplayType(state.StoredDisplayType);
}

void TProcessChain::ReadStoredProcess(pugi::xml_node node, bool silent, TLoadState& state)
{
    TRawDataProcess* raw = RawData();
    int32_t id = 0;
    // Accepted are numbers from 1 to 1073741824, with blanks around them ignored. The upper limit
    // leaves room below the end of int32_t for numbers handed out later. A process without a
    // usable number gets a new one and is not dropped for it.
    const bool numbered = TryStrToInt(QString::fromUtf8(node.attribute("ID").value()).trimmed(), id) && id > 0
        && id <= MaxStoredProcessID;
    if (!numbered)
        id = GetNextProcessID();
    // Two element names are tried, and with neither the source is taken to be process 1. The value
    // serves to redirect dependants if this process is dropped; the reader gets the whole node and
    // finds its own source there.
    int32_t sourceId = ReadXMLNodeInt(node, QStringLiteral("BasedOnProcID"), -1, false);
    if (sourceId == -1)
        sourceId = ReadXMLNodeInt(node, QStringLiteral("BasedOnProc1ID"), 1, false);
    const QString typeText = ReadXMLNodeString(node, QStringLiteral("ProcessType"), {}, false);
    const TProcessType type = storedType(typeText);

    // The raw data is already open, so its node just adds spectral calculations to it. This must
    // come before the ID test below, which would reject the node because its ID is in use.
    if (type == tpRawData) {
        raw->LoadSpectrumKineticCalcs(node);
        return;
    }

    // An empty reason means that nothing speaks against the process so far. Later steps test it,
    // so the first obstacle found is the one reported.
    QString reason;
    bool shown = true;
    std::unique_ptr<TEvaluationProcess> built;
    // These tests need no reader and so come first. An ID already in the chain keeps its holder:
    // loading a document with processes 2 and 3 into a chain that has both drops the stored ones.
    if (GetProcessByID(id)) {
        reason = QStringLiteral("its ID is in use by another process");
    } else if (type == tpReplicateStat && !PlateManager()->GetPlate(0)->HasReplicates(CONTID_UNDEF)) {
        reason = QStringLiteral("the plate has no replicates");
        // A plate without replicates is an expected mismatch, so this goes to the log and not into
        // the message.
        shown = false;
    } else if (type == tpUnknown || type == tpSpecCalc) {
        reason = QStringLiteral("Process not created, because of unknown ProcessType:  ") + typeText;
    } else {
        // The type alone does not pick the reader: baseline corrections share tpCorrections with
        // the other corrections but are built by a class of their own.
        TProcessReaderKey key {type};
        if (type == tpCorrections) {
            const QString correction = ReadXMLNodeString(node, QStringLiteral("CorrTypeID"), {}, false);
            const int kindIndex = storedCorrection(correction);
            if (kindIndex < 0)
                reason = QStringLiteral("Correction Process not created, because of unknown Correction CalcType:  ")
                    + correction;
            key.Baseline = kindIndex == CORRID_BASELINE;
        }
        const TProcessReader* reader = reason.isEmpty() ? FindProcessReader(key) : nullptr;
        if (reason.isEmpty() && !reader)
            reason = QStringLiteral("this kind of calculation cannot be rebuilt");
        // A null result drops this one calculation. An exception is not caught here and ends the
        // whole load, which is what happens with a value that does not convert.
        if (reader)
            built = (*reader)(node, this);
        if (reader && !built)
            reason = QStringLiteral("the calculation could not be read");
    }

    if (built && !hasResults(*built)) {
        reason = QStringLiteral("the calculation has no results");
    } else if (built && type == tpStandardsCalculation) {
        const TParameterList* stored = built->GetTemplateParameters();
        if (stored && stored->Count() > 0) {
            // In a silent load nobody could answer, and going on would apply standards of a template whose
            // parameters differ.
            const int pressed = silent ? 3 : CompareTemplateParameters(GetParameters(), *stored);
            if (silent)
                logInformation(QStringLiteral("Template parameters differ from the run's: standards calculation %1 "
                                              "not applied in a load without questions")
                                   .arg(id));
            // 3 stands for Cancel, the third button of the box that CompareTemplateParameters
            // opens. Another answer lets the calculation in.
            if (pressed == 3) {
                reason = silent ? QStringLiteral("the template's parameters differ from the run's; not applied in a "
                                                 "load without questions")
                                : QStringLiteral("the user cancelled the template's standards calculation");
                // A user who cancelled knows about it, so that case is just logged. A calculation
                // left out without a question is put into the report.
                shown = silent;
            }
        }
    } else if (built && type == tpConcentrations) {
        // A redirected source can lead here: if standards calculation 3 on source 2 was dropped, a
        // concentrations process moved to 2 has a source that offers no fitted standards.
        const TEvaluationProcess* source = GetProcessByID(built->GetBasedOnID());
        if (!source || source->GetProcessType() != tpStandardsCalculation)
            reason = QStringLiteral("its source is no standards calculation");
    }

    if (built && reason.isEmpty()) {
        // The stored ID is set before the process joins the chain, so that processes read after it
        // find their source under that number.
        built->SetID(id);
        AddProcess(std::move(built));
        return;
    }
    if (built)
        FreeProcess(std::move(built), LoadMethod);
    // The source is resolved before it is recorded, so entries point past earlier losses. If 3 on
    // 2 is dropped and then 4 on 3, the entries are (3, 2) and (4, 2), and process 5 on 4 goes
    // straight to 2. ID 1 is not recorded and does not set the failure mark.
    if (id > 1) {
        m_loadFailures = true;
        ResolveMissingSource(sourceId);
        m_failedProcesses.emplace_back(id, sourceId);
    }
    state.Dropped.push_back({id, typeText, reason, shown});
}

// Needs a complete snapshot. Processes go first and ranges after them, as a process of the load
// may refer to a range that came with it.
void TProcessChain::UndoLoad(const TLoadState& state)
{
    while (m_processes.size() > state.ProcessCount) {
        // Newest first, so dependants go before their sources. Each process is taken out of the
        // list before it is freed, so the chain does not list one that is being released.
        std::unique_ptr<TEvaluationProcess> process = std::move(m_processes.back());
        m_processes.pop_back();
        FreeProcess(std::move(process), LoadMethod);
    }
    // Counts downwards, because deleting a range moves the ones behind it forward and an upward
    // loop would skip some.
    for (int i = m_ranges.Count() - 1; i >= 0; --i) {
        TRange* range = m_ranges.GetItem(i);
        if (std::find(state.Ranges.begin(), state.Ranges.end(), range) == state.Ranges.end())
            m_ranges.DeleteRange(range);
    }
    if (TRawDataProcess* raw = RawData()) {
        raw->TruncateSpectrumKineticCalcs(state.SpectrumKineticCalcs);
        raw->SetAbsDisplayType(state.AbsDispType);
    }
    SetAbsorbanceDisplayMode(state.EngineDisplayMode);
    // Set after the removals above, so that whatever those did to the number and the marks is
    // overwritten.
    m_lastProcessNum = state.LastProcessNum;
    m_chainIdentNr = state.ChainIdentNr;
    m_isSigned = state.IsSigned;
    m_changed = state.Changed;
    m_failedProcesses.clear();
    m_loadFailures = true;
    m_loadAborted = true;
}

int TProcessChain::CompareTemplateParameters(
    const TParameterList* runParameters, const TParameterList& templateParameters) const
{
    TParameterPairs pairs = PairTemplateParameters(runParameters, templateParameters);
    // The pairs are moved into the factory and live as long as it does. The maker is looked up
    // when the grid is wanted, and without one the factory returns null.
    const TGridFactory grid = [pairs = std::move(pairs)](QObject* parent) -> QObject* {
        IParameterGridMaker* maker = ParameterGridMakerInstance().Get();
        return maker ? maker->CreateGrid(parent, pairs) : nullptr;
    };
    return ZEPDefMessageBoxWithGrid(nullptr,
        {QStringLiteral("     "), QStringLiteral("   Template   "), QStringLiteral("   Testrun   ")}, grid,
        {QStringLiteral("Continue"), QStringLiteral("Help"), QStringLiteral("Cancel")}, QStringLiteral("Warning"),
        QStringLiteral("Differences in parameters detected!\nTo apply the standard calculation from this template to "
                       "the test run the following test run parameters should be identical:"),
        ICON_WARNING, 4500);
}

// ---- print settings

namespace {

void savePrintObjSetting(pugi::xml_node parent, const TPrintSetting& setting)
{
    // Comment, font and size are written as elements only when the setting has them. The loader
    // takes their presence as the flag, so no separate flags are stored.
    pugi::xml_node node = parent.append_child("PrintObjSetting");
    WriteXMLNodeInt(node, QStringLiteral("ObjType"), setting.ObjType, true);
    WriteXMLNodeInt(node, QStringLiteral("SubObjNr"), setting.SubObjNr, true);
    WriteXMLNodeString(node, QStringLiteral("PrevName"), setting.PrevName, false);
    if (setting.HasComment) {
        WriteXMLNodeString(node, QStringLiteral("CommentText"), setting.Comment.Text, false);
        WriteXMLNodeInt(node, QStringLiteral("CommentAlign"), setting.Comment.Align, false);
        if (const std::optional<TFontSpec>& font = setting.Comment.Font) {
            pugi::xml_node fontNode = node.append_child("CommentFont");
            WriteXMLNodeString(fontNode, QStringLiteral("FontName"), font->Name, true);
            WriteXMLNodeInt(fontNode, QStringLiteral("Size"), font->Size, true);
            WriteXMLNodeInt(fontNode, QStringLiteral("Color"), font->Color, true);
            pugi::xml_node style = fontNode.append_child("Style");
            WriteXMLNodeBool(style, QStringLiteral("Bold"), font->Bold, true);
            WriteXMLNodeBool(style, QStringLiteral("Italic"), font->Italic, true);
            WriteXMLNodeBool(style, QStringLiteral("Underline"), font->Underline, true);
            WriteXMLNodeBool(style, QStringLiteral("StrikeOut"), font->StrikeOut, true);
        }
    }
    if (setting.HasSize) {
        pugi::xml_node size = node.append_child("ObjSize");
        WriteXMLNodeInt(size, QStringLiteral("Left"), setting.Left, true);
        WriteXMLNodeInt(size, QStringLiteral("Top"), setting.Top, true);
        WriteXMLNodeInt(size, QStringLiteral("Width"), setting.Width, true);
        WriteXMLNodeInt(size, QStringLiteral("Height"), setting.Height, true);
    }
}

// Into a fresh setting: nothing of the object before carries over.
// A print object's place and size are percentages of its part, far below these wherever the preview put it. A
// stored value beyond them reads as none (-1), so the object keeps its default place and size, and no product of
// a part and a percentage leaves the range of an int.
constexpr int kMaxPlacePercent = 100000;
constexpr int kMaxSizePercent = 1000;

// A missing value reads as 0, not as -1. With the size limit of 1000, a stored 1000 is kept and
// 1001 gives -1. At the place limit of 100000, the product with a part of up to 21474 units still
// fits into an int.
int storedPercent(pugi::xml_node size, const char* name, int most)
{
    const int value = ReadXMLNodeInt(size, QLatin1String(name), 0, true);
    return value <= most ? value : -1;
}

TPrintSetting loadPrintObjSetting(pugi::xml_node node)
{
    TPrintSetting setting;
    setting.ObjType = ReadXMLNodeInt(node, QStringLiteral("ObjType"), 0, true);
    setting.SubObjNr = ReadXMLNodeInt(node, QStringLiteral("SubObjNr"), 0, true);
    setting.PrevName = ReadXMLNodeString(node, QStringLiteral("PrevName"), {}, false);
    if (node.child("CommentText")) {
        setting.HasComment = true;
        setting.Comment.Text = ReadXMLNodeString(node, QStringLiteral("CommentText"), {}, false);
        const int align = ReadXMLNodeInt(node, QStringLiteral("CommentAlign"), taLeftJustify, false);
        // The range is tested on the int, before narrowing. Otherwise 257 would turn into 1 and
        // pass for a stored alignment; a value outside the range means left.
        setting.Comment.Align = uint8_t(align >= taLeftJustify && align <= taCenter ? align : taLeftJustify);
        if (pugi::xml_node fontNode = node.child("CommentFont")) {
            TFontSpec font;
            font.Name = ReadXMLNodeString(fontNode, QStringLiteral("FontName"), {}, true);
            font.Size = ReadXMLNodeInt(fontNode, QStringLiteral("Size"), 0, true);
            font.Color = ReadXMLNodeInt(fontNode, QStringLiteral("Color"), 0, true);
            const pugi::xml_node style = fontNode.child("Style");
            font.Bold = ReadXMLNodeBool(style, QStringLiteral("Bold"), false, true);
            font.Italic = ReadXMLNodeBool(style, QStringLiteral("Italic"), false, true);
            font.Underline = ReadXMLNodeBool(style, QStringLiteral("Underline"), false, true);
            font.StrikeOut = ReadXMLNodeBool(style, QStringLiteral("StrikeOut"), false, true);
            setting.Comment.Font = font;
        }
    }
    if (pugi::xml_node size = node.child("ObjSize")) {
        setting.HasSize = true;
        setting.Left = storedPercent(size, "Left", kMaxPlacePercent);
        setting.Top = storedPercent(size, "Top", kMaxPlacePercent);
        setting.Width = storedPercent(size, "Width", kMaxSizePercent);
        setting.Height = storedPercent(size, "Height", kMaxSizePercent);
    }
    return setting;
}

} // namespace

QString TProcessChain::SavePrintSettings() const
{
    TXMLDocument document;
    pugi::xml_node root = document.Document().append_child("PrintSettings");
    WriteXMLNodeInt(root, QStringLiteral("Orientation"), m_printSettings.Orientation, false);
    WriteXMLNodeBool(root, QStringLiteral("MVSeparated"), m_printSettings.MVSeparated, false);
    WriteXMLNodeBool(root, QStringLiteral("FitCharts"), m_printSettings.FitCharts, false);
    pugi::xml_node objects = root.append_child("Objects");
    for (const TPrintSetting& setting : m_printSettings.Objects)
        savePrintObjSetting(objects, setting);
    return QString::fromUtf8(document.SaveToText());
}

bool TProcessChain::LoadPrintSettings(const QString& text)
{
    const QString method = QStringLiteral("TProcessChain.LoadPrintSettings");
    const QByteArray bytes = text.toUtf8();
    TXMLDocument document;
    QString error;
    // An oversized text is not parsed. The document then stays empty, has no root, and takes the
    // same way out as unreadable XML.
    if (bytes.size() > MaxProcessChainTextBytes)
        error = QStringLiteral("larger than %1 MiB").arg(MaxProcessChainTextBytes >> 20);
    else
        document.LoadFromText(bytes, &error);
    const pugi::xml_node root = document.DocumentElement();
    // Work is done on a copy, so a wrong value halfway leaves the chain's settings as they were.
    // The copy also supplies the defaults: a missing Orientation keeps the present one.
    TPrintSettings settings = m_printSettings;
    if (root) {
        try {
            TStrictXmlValues strict;
            settings.Orientation = ReadXMLNodeInt(root, QStringLiteral("Orientation"), settings.Orientation, false);
            settings.MVSeparated = ReadXMLNodeBool(root, QStringLiteral("MVSeparated"), settings.MVSeparated, false);
            settings.FitCharts = ReadXMLNodeBool(root, QStringLiteral("FitCharts"), settings.FitCharts, false);
            // Objects are replaced, not merged: a document that has none leaves an empty list.
            settings.Objects.clear();
            for (pugi::xml_node node : root.child("Objects").children())
                if (node.type() == pugi::node_element)
                    settings.Objects.push_back(loadPrintObjSetting(node));
        } catch (const EXmlValueError& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // Both tests are needed: a wrong value is found when there is already a root, and then only
    // the error text tells of it.
    if (!root || !error.isEmpty()) {
        report(QStringLiteral("Print settings not loaded!"), Handled,
            QStringLiteral("The stored print settings are not readable (") + error
                + QStringLiteral("); the print settings stay as they were."),
            method, false);
        return false;
    }
    m_printSettings = std::move(settings);
    return true;
}

} // namespace kivo
