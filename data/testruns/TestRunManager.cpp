// The test-run manager over the reader database: opening a run after its checks, restoring the settings stored in
// the record, and the signatures.
#include "data/testruns/TestRunManager.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/errors/Termination.h"
#include "core/settings/FormSettings.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/dbase/Filter.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/DataMapper.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunMonitor.h"
#include "model/EvaluationData.h"
#include "model/Parameter.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"

#include <QMutex>

namespace kivo {

namespace {

// Takes a stored test run through its checks into memory, restores the settings kept in its
// record, and signs it. OpenTestRun first lets CheckBeforeOpening look at the record, the
// measurement table, the hash and the signatures, and only then has a TDataMapper load the data.
// The verdicts of these checks stay in the sets m_marked and m_readOnly, which CreateSignature
// consults later, so a run opened read-only can't be signed. Signing runs as one TRunRecordChange,
// whose outcome decides whether the saved settings stand or are put back. Records are opened
// through OpenRecords or OpenTestRunRecordSet and must be given back with CloseRecords. Listeners
// are told of changes through NotifyListeners, which the monitor also calls.
const QString kOpenCaption = QStringLiteral("Open Test Run");
const QString kSettingsField = QStringLiteral("ST_MISC");
const QString kMarkField = QStringLiteral("SELEXP");
// Begins with its own line break, so it can be appended directly to any reason text.
const QString kContactSupport = QStringLiteral("\rPlease contact support!");
// The runs of one selection filter.
constexpr int kRunsPerFilter = 10;

// The lock is a function-local static, so it is built on first use and shared by every manager in
// the process. It is not recursive: code holding it must not call anything that takes it again,
// such as NotifyListeners or AddChangeListener.
QMutex& listenerLock()
{
    static QMutex lock;
    return lock;
}

// A column that does not exist and a blank one both read as an empty string. A caller that must
// tell them apart has to ask FieldIndex or the field size itself.
QString trimmedText(const TDataSet& dataset, const QString& field)
{
    const int index = dataset.FieldIndex(field);
    return index < 0 ? QString() : dataset.FieldText(index).trimmed();
}

// The key line of the signature's section: the text after "PublicKey=" up to CR LF; without CR LF the key counts
// as missing, as the signature library ends every line.
QString publicKeyOfSection(const QString& signatures, int signatureNo)
{
    // Both spellings of the section header are accepted, the spaced one first. The closing bracket
    // belongs to the search text, so signature 1 does not match the header of signature 10.
    const QString tag = QStringLiteral("[Signature%1]").arg(signatureNo);
    QString spaced = QStringLiteral("[Signature %1]").arg(signatureNo);
    qsizetype at = signatures.indexOf(spaced);
    // The length must follow the spelling that was found: "[Signature 1]" has 13 characters,
    // "[Signature1]" has 12. The section text starts right behind it.
    qsizetype tagLength = spaced.size();
    if (at < 0) {
        at = signatures.indexOf(tag);
        tagLength = tag.size();
    }
    if (at < 0)
        return {};
    const QString section = signatures.mid(at + tagLength);
    const QString keyTag = QStringLiteral("PublicKey=");
    const qsizetype key = section.indexOf(keyTag);
    if (key < 0)
        return {};
    const QString rest = section.mid(key + keyTag.size());
    const qsizetype end = rest.indexOf(QStringLiteral("\r\n"));
    return end < 0 ? QString() : rest.left(end);
}

// The message of a signing that answered code (not 0, 1 or 8's own text).
// The signature's own code for settings that could not be saved before it (the library's codes end at 9).
constexpr int kSettingsNotSaved = 20;

// Turns a signing code into the text for the user. Only codes 6 and 9 use libraryError; an
// unlisted code is shown with its number. Code 1 would land there too, so CreateSignature does not
// call this for it.
QString signingErrorText(int code, const QString& libraryError)
{
    const QString prefix = QStringLiteral("Error creating Signature!\r");
    switch (code) {
    case 2:
        return prefix + QStringLiteral("Setting Key format failed!");
    case 3:
        return prefix + QStringLiteral("Can't load public or private key!");
    case 4:
        return prefix + QStringLiteral("Error opening or reading database!");
    case 5:
        return prefix + QStringLiteral("Error during calculation of hash value!");
    case 6:
        return prefix + QStringLiteral("Internal error (") + libraryError + QStringLiteral(")!");
    case 7:
        return prefix + QStringLiteral("Test run not found in data base!");
    case 8:
        return QStringLiteral("Signing not available");
    case kSettingsNotSaved:
        return prefix + QStringLiteral("The settings of the test run could not be saved.");
    case 9: // not permitted: the reason is the library's ("user ... may not sign"), no internal error
        // Makes a sentence of the library's reason: "user may not sign" becomes "User may not
        // sign." With an empty reason the fixed text stands in, as there is nothing to capitalise.
        return prefix
            + (libraryError.isEmpty() ? QStringLiteral("The user may not sign.")
                                      : libraryError.left(1).toUpper() + libraryError.mid(1) + QLatin1Char('.'));
    default:
        return prefix + QStringLiteral("Internal error (code %1)!").arg(code);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TTestRunManager::TTestRunManager()
    : m_monitor(std::make_unique<TTestRunMonitor>(m_count, [this] { NotifyListeners(); }))
{
    DatabaseBusy = false;
    // The data access pointer is set under the same lock Reset uses for it. The monitor already
    // exists here, as it is built in the initialiser list, but it is not started until
    // StartMonitor.
    QMutexLocker lock(&listenerLock());
    m_dal = GetDALInterface();
    // Table, database and field names all come from this map, so its absence is treated as fatal
    // at construction instead of surfacing later as empty names.
    if (!GetTestrunSemaMap()) {
        const EHandledException error(QStringLiteral("Database mapping error!"), QStringLiteral("EHandledException"),
            QStringLiteral("Unable to load database mapping file! Application will be terminated!\rPlease contact "
                           "support!"),
            QStringLiteral("TTestRunManager.Create"), true);
        if (IErrorManager* errors = GetErrorManager())
            errors->HandleError(QStringLiteral("TTestRunManager"), error);
        TerminateApplication();
    }
}

TTestRunManager::~TTestRunManager()
{
    // The monitor goes first and outside the lock. Its callback is bound to this object and calls
    // NotifyListeners, which takes the same lock and reads m_listeners, so it must be gone before
    // either is touched.
    m_monitor.reset();
    QMutexLocker lock(&listenerLock());
    m_listeners.clear();
    m_count = 0;
    // No run is current without the manager: the next one's windows must not take it for signed.
    TestRunSigned = false;
}

// Prepares the manager for a changed database access: the monitor is stopped before the count and
// the data access pointer are replaced. The registered listeners stay. The monitor is not started
// again here; that takes a new StartMonitor call, which also works out the table path anew.
void TTestRunManager::Reset()
{
    StopMonitor();
    QMutexLocker lock(&listenerLock());
    m_count = 0;
    m_dal = GetDALInterface();
    GetTestrunSemaMap();
}

QString TTestRunManager::UserDatabaseName()
{
    TTestrunSMMap* map = GetTestrunSemaMap();
    return map ? map->DatabaseName() : QString();
}

QString TTestRunManager::TestRunTableName()
{
    TTestrunSMMap* map = GetTestrunSemaMap();
    return map ? map->ParamTableName() : QString();
}

QString TTestRunManager::TestRunPath()
{
    return m_dal ? m_dal->GetDirPath(UserDatabaseName()) : QString();
}

// Joins folder and table name, adding a backslash only where the folder does not already end in
// either kind of separator: "C:\Data" and "Runs.dbf" give "C:\Data\Runs.dbf". If either part is
// unknown the result is empty, never half a path.
QString TTestRunManager::TestRunTablePath()
{
    QString folder = TestRunPath();
    const QString table = TestRunTableName();
    if (folder.isEmpty() || table.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return NativePath(folder + table);
}

// The callers here treat an empty name as a column the map does not offer: OpenRecords then opens
// nothing, and HasSignatures takes the table as having no signatures.
QString TTestRunManager::FieldName(TSemaId id, int index)
{
    return RunRecordFieldName(GetTestrunSemaMap(), id, index);
}

// Opens the run table and narrows it to the given run numbers. The result is null without data
// access, a mapped number column or an active dataset; otherwise it stands on the first matching
// record, or at the end if there is none. The caller owns it and gives it back through
// CloseRecords.
std::unique_ptr<TDataSet> TTestRunManager::OpenRecords(const TIArray& testRunNos, bool readOnly)
{
    const QString numberField = FieldName(SP_MeasDBNr);
    if (!m_dal || numberField.isEmpty())
        return nullptr;
    std::unique_ptr<TDataSet> dataset
        = m_dal->CreateDataSet(TestRunTableName(), UserDatabaseName(), omOpen, DefaultSessionName, readOnly);
    if (!dataset)
        return nullptr;
    // A dataset that was created but did not become active is still closed through the data access
    // layer, so callers of this method see either a working dataset or null.
    if (!dataset->Active()) {
        m_dal->CloseDataSet(dataset);
        return nullptr;
    }
    QList<qint64> numbers;
    for (int32_t number : testRunNos)
        numbers << number;
    dataset->SetFilterObject(dbase::Filter::anyOf(numberField, numbers));
    // The move comes after the filter is set, so that the cursor starts on a record that passes
    // it.
    dataset->First();
    return dataset;
}

// A number of zero or more gives a dataset filtered to that run. A negative number gives the whole
// table, handed over as created, without the active check and the positioning that OpenRecords
// does.
std::unique_ptr<TDataSet> TTestRunManager::OpenTestRunRecordSet(int32_t testRunNo, bool readOnly)
{
    if (testRunNo >= 0)
        return OpenRecords({testRunNo}, readOnly);
    if (!m_dal)
        return nullptr;
    return m_dal->CreateDataSet(TestRunTableName(), UserDatabaseName(), omOpen, DefaultSessionName, readOnly);
}

// Accepts a null pointer and leaves the caller's pointer null in every case, so calling it again
// on the same variable does nothing.
void TTestRunManager::CloseRecords(std::unique_ptr<TDataSet>& dataset)
{
    if (dataset && m_dal)
        m_dal->CloseDataSet(dataset);
    dataset.reset();
}

// True only if exactly one record was found and its settings text is blank; a table without the
// settings column counts as blank too. If the record can't be read the answer is false, so false
// does not prove that settings are stored.
bool TTestRunManager::IsStoredSettingsEmpty(int32_t testRunNo)
{
    std::unique_ptr<TDataSet> dataset = OpenTestRunRecordSet(testRunNo, true);
    const bool empty = dataset && dataset->Active() && dataset->RecordCount() == 1
        && trimmedText(*dataset, kSettingsField).isEmpty();
    CloseRecords(dataset);
    return empty;
}

void TTestRunManager::CheckMemoFileGrowth(qint32 sizeBefore, const QString& loggedBy)
{
    // The qualifier selects the free function of the namespace. Without it the name would resolve
    // to this member, which does not take these arguments.
    kivo::CheckMemoFileGrowth(m_dal, sizeBefore, TestRunTableName(), UserDatabaseName(), loggedBy);
}

// Copies the settings texts from the run records into the form settings store and returns the
// numbers of the runs whose text the store refused. An empty result does not mean that everything
// was restored: runs without a record, with a very short text, or with no store to write to are
// not listed.
TIArray TTestRunManager::RestoreSettings(const TIArray& testRunNos, const QString& title)
{
    TIArray unstored;
    if (testRunNos.empty() || !m_dal)
        return unstored;
    const bool checkMemo = IsLoggingSwitchedOn();
    // The size is taken before the first record is edited, as CheckMemoFileGrowth compares against
    // it at the end. It is read only when logging is on, since otherwise nothing uses it.
    const qint32 memoSize = checkMemo ? m_dal->BlobFileSize(TestRunTableName(), UserDatabaseName()) : 0;
    TProgressBoxPtr progress;
    // Below six runs no box is shown and progress stays null.
    if (testRunNos.size() >= 6)
        progress = ShowProgressMessage(
            title, QStringLiteral("Restore test run settings..."), 1, int32_t(testRunNos.size()), false);
    const QString numberField = FieldName(SP_MeasDBNr);
    IFormSettings* store = GetFormSettings();
    for (size_t start = 0; start < testRunNos.size(); start += kRunsPerFilter) {
        // The end is capped at the list size. With 23 runs the blocks start at 0, 10 and 20, and
        // the last one ends at 23 instead of 30, so it holds three runs.
        const TIArray block(testRunNos.begin() + start,
            testRunNos.begin() + std::min(testRunNos.size(), start + size_t(kRunsPerFilter)));
        // Opened for writing, because the loop clears the mark column of the records it visits.
        std::unique_ptr<TDataSet> dataset = OpenRecords(block, false);
        if (dataset && dataset->RecordCount() > 0) {
            const bool hasSettings = m_dal->GetFieldSize(dataset.get(), kSettingsField) >= 1;
            const int markIndex = dataset->FieldIndex(kMarkField);
            int done = 0;
            for (dataset->First(); !dataset->Eof(); dataset->Next()) {
                if (markIndex >= 0) {
                    dataset->Edit();
                    dataset->SetFieldValue(markIndex, QString());
                    dataset->Post();
                }
                if (!hasSettings)
                    break; // nothing is restored from a table without settings texts
                const QString text = trimmedText(*dataset, kSettingsField);
                const QString number = trimmedText(*dataset, numberField);
                // A text of fewer than three characters counts as no settings and is skipped
                // without a report. The store is called last in the condition, so it is reached
                // only with a usable text.
                if (text.size() >= 3 && store && !store->SetTestRunSettingsText(number, text))
                    unstored.push_back(number.toInt());
                // The position counts across blocks: the third record of the second block reports
                // 10 + 3 = 13.
                SetProgressPosition(progress.get(), int32_t(start) + ++done);
            }
        }
        CloseRecords(dataset);
    }
    CloseProgressMessage(progress);
    if (checkMemo)
        CheckMemoFileGrowth(memoSize, QStringLiteral("TTestRunManager.RestoreSettings"));
    return unstored;
}

// ---------------------------------------------------------------------------------------------------------------
// Opening

bool TTestRunManager::IsTestRunMarked(int32_t testRunNo) const
{
    return m_marked.contains(testRunNo);
}

// Marked runs are asked for separately because OpenTestRun removes a number from m_readOnly at
// every opening but leaves m_marked alone. A run marked as manipulated therefore stays read-only
// when it is opened again.
bool TTestRunManager::IsTestRunReadOnly(int32_t testRunNo) const
{
    return m_readOnly.contains(testRunNo) || m_marked.contains(testRunNo);
}

// Records the user's decision to open a manipulated run, both in the error log and in the audit
// trail of the run. Either is skipped if its interface is not there, but the run counts as
// read-only regardless.
void TTestRunManager::MarkManipulated(int32_t testRunNo)
{
    m_marked.insert(testRunNo);
    m_readOnly.insert(testRunNo);
    if (ILogManager* log = GetLogManager())
        log->LogError(
            QStringLiteral("Test run %1 was opened read-only although a manipulation was detected.").arg(testRunNo),
            QStringLiteral("KIVO Test Run Manipulated"), QStringLiteral("TTestRunManager.OpenTestRun"));
    if (IBusinessLayer* business = GetBusinessLayer())
        business->WriteAuditTrail(
            QStringLiteral("Opened read-only although a manipulation was detected."), testRunNo, nullptr);
}

// Returns true when the run is not open, or no longer open, so the caller may go on to change its
// record or table. It is false if the user declines, if no close handler is set, or if the run is
// still open afterwards.
bool TTestRunManager::CloseIfOpen(int32_t testRunNo, const QString& question, const QString& caption)
{
    IProcessManager* processes = GetProcessManager();
    int32_t chainId = -1;
    if (!processes || !processes->FindChainOfTestRun(testRunNo, chainId))
        return true;
    if (!AskOkCancel(question, caption, ICON_INFORMATION) || !m_closeTestRunEvent)
        return false;
    m_closeTestRunEvent(testRunNo);
    // Its closing can be cancelled: a run still open keeps its record and table.
    return !processes->FindChainOfTestRun(testRunNo, chainId);
}

// Runs the checks in a fixed order: record and table, old signature, interrupted change, hash,
// signatures. testRunNo can come back as the number of a copy. readOnly is only ever raised here,
// so a value the caller set beforehand survives. On false the user has already been told or asked;
// aborted separates a run that was declined or put off from one that failed with an error.
bool TTestRunManager::CheckBeforeOpening(int32_t& testRunNo, bool& aborted, bool& readOnly)
{
    // A run without its record or its measurement table has nothing the checks could confirm.
    {
        // The dataset lives only in this block and is closed before the later steps, which open or
        // change the same record themselves.
        std::unique_ptr<TDataSet> record = OpenTestRunRecordSet(testRunNo, true);
        const bool hasRecord = record && record->RecordCount() == 1;
        CloseRecords(record);
        if (!hasRecord || !m_dal->ExistsTable(QString::number(testRunNo), UserDatabaseName(), DefaultSessionName)) {
            Stop(QStringLiteral("Test run %1 can not be opened: %2 is missing.")
                     .arg(testRunNo)
                     .arg(hasRecord ? QStringLiteral("its measurement table") : QStringLiteral("its record")),
                kOpenCaption);
            return false;
        }
    }

    IExpImpManager* libraries = GetExpImpManager();
    const QString path = TestRunPath();
    // Old signature: signed by a program that did not store the settings.
    if (HasSignatures(testRunNo) && IsStoredSettingsEmpty(testRunNo)) {
        // Storing its settings would void the signatures: only an unsigned copy can be evaluated.
        const int answer = AskChoice(
            QStringLiteral("Test run can not be opened because \rit contains a signature created with an old "
                           "software version.\rCreate a copy of the test run and open the copy!\rThe copy will not "
                           "be signed."),
            kOpenCaption, {QStringLiteral("Copy and Open"), QStringLiteral("Cancel")}, ICON_WARNING);
        // Answer 1 is the first button, "Copy and Open". Any other answer gives 0, which is
        // handled below like a copy that failed.
        const int32_t copyNo = answer == 1 ? CopyForOpening(testRunNo, aborted) : 0;
        NotifyListeners();
        if (copyNo <= 0) {
            aborted = true;
            return false;
        }
        // From here on every check applies to the copy, and the caller's number changes with it
        // through the reference.
        testRunNo = copyNo;
    }

    // A change left to the next start is settled first: until then the runs it wrote fail their checks.
    const QString left = SettleLeftChange();
    // Without the library the result is "not available", which is neither manipulated nor
    // unchanged and so ends in the refusal further down.
    const int hash = libraries ? libraries->CheckHashValue(path, testRunNo, 1) : hcNotAvailable;
    // With a change still unsettled, a failing hash may come from that change. The run is then put
    // off instead of being marked as manipulated, a mark that would last.
    if (hash == hcManipulated && !left.isEmpty()) {
        Stop(QStringLiteral("Test run %1 can not be opened now: a change of the test runs interrupted earlier is not "
                            "settled yet.\r%2")
                 .arg(testRunNo)
                 .arg(left),
            kOpenCaption);
        aborted = true;
        return false;
    }
    if (hash == hcManipulated) {
        const bool openAnyway = AskYesNo(
            QStringLiteral("Manipulation of selected test run detected! Open anyway?"), kOpenCaption, ICON_WARNING);
        NotifyListeners();
        if (!openAnyway) {
            aborted = true;
            return false;
        }
        MarkManipulated(testRunNo);
        readOnly = true;
    } else if (hash != hcUnchanged) {
        // Any result besides unchanged and manipulated means the check was not made. The user gets
        // no choice to open anyway, and aborted stays as it is, since this is an error and not a
        // decision.
        QString reason = libraries ? libraries->LastError() : QString();
        if (reason.isEmpty())
            reason = QStringLiteral("The hash value of the test run could not be checked.");
        Stop(QStringLiteral("Open test run aborted due to an error: \r") + reason + kContactSupport, kOpenCaption);
        return false;
    }

    QString verification;
    // The signatures are verified even for a run just accepted as manipulated, so such a run can
    // still be refused here.
    if (!libraries || !libraries->VerifyTestRunSignatures(path, testRunNo, verification)) {
        QString reason = libraries ? libraries->LastError() : QString();
        if (reason.isEmpty())
            reason = QStringLiteral("The signatures of the test run could not be verified.");
        Stop(reason + kContactSupport, kOpenCaption);
        return false;
    }
    switch (CheckSignatures(verification, testRunNo)) {
    case scValid:
        return true;
    case scReadOnly:
        // Entered only in m_readOnly and not in m_marked: the next opening removes it and lets the
        // signatures be judged afresh.
        m_readOnly.insert(testRunNo);
        readOnly = true;
        return true;
    case scRefused:
        break;
    }
    aborted = true;
    return false;
}

// Returns the measured entries and fills the output arguments. An empty result alone does not mean
// failure, because a spectral run delivers its data through spectra. testRunNo may come back
// changed when a copy was opened in place of the original, so the caller must go on with the
// returned number.
TMeasuredData TTestRunManager::OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
    std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
    std::unique_ptr<TSpectraDataGroup>& spectra)
{
    storedHashText.clear();
    mapVersion.clear();
    spectra.reset();
    aborted = false;
    TMeasuredData result;
    if (!m_dal || !GetTestrunSemaMap())
        return result;
    // The read-only verdict of an earlier opening is dropped before the checks decide again; only
    // the mark for manipulation carries over, through the next line.
    m_readOnly.erase(testRunNo);
    bool readOnly = m_marked.contains(testRunNo);
    if (!CheckBeforeOpening(testRunNo, aborted, readOnly))
        return result;

    // Built only after the checks, because they may have replaced testRunNo by the number of a
    // copy.
    TDataMapper mapper(testRunNo);
    if (!mapper.IsMapForReader()) {
        Stop(QStringLiteral("Mapping file is not valid for this reader!"), kOpenCaption);
        return result;
    }
    if (!mapper.IsReaderVersionSupported()) {
        Stop(QStringLiteral("Invalid mapping file version!"), kOpenCaption);
        return result;
    }
    if (mapper.IsSpectral()) {
        spectra = mapper.LoadSpectraData(plates, parameters);
    } else if (std::unique_ptr<TEvaluationDataList> list = mapper.LoadMeasurementData(plates, parameters)) {
        // The entries pass from the list to the caller.
        list->SetOwnsObjects(false);
        // The list dies at the end of this branch. Had it kept ownership, it would delete the
        // entries that result now holds.
        for (int i = 0; i < list->Count(); ++i)
            result.emplace_back(list->GetData(i));
    }
    mapVersion = mapper.GetMapVersion();

    bool signedRun = false;
    // The checks above may have switched NoAuditTrail on through HasSignatures, when the table has
    // no signature column. The run then counts as unsigned and storedHashText stays empty.
    if (!NoAuditTrail && parameters) {
        parameters->GetStringValue(SP_AMHV, 0, storedHashText);
        QString signatures;
        parameters->GetStringValue(SP_Signatures, 0, signatures);
        signedRun = !signatures.isEmpty();
    }
    // A run with signatures that are not valid is never shown as signed.
    TestRunSigned = signedRun && !readOnly;
    // The comment is the one parameter locked here.
    if (readOnly && parameters)
        if (TParameter* comment = parameters->GetParameter(SP_Comment))
            comment->SetReadOnly(true);
    // The settings a signed run was signed with are its settings; a store that does not take them is said.
    if (signedRun && !RestoreSettings({testRunNo}, kOpenCaption).empty())
        Warn(QStringLiteral("The settings stored with signed test run %1 could not be restored: the test run shows "
                            "the settings stored for it before.")
                 .arg(testRunNo),
            kOpenCaption);
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Signatures

bool TTestRunManager::HasSignatures(int32_t testRunNo)
{
    if (NoAuditTrail)
        return false;
    bool result = false;
    std::unique_ptr<TDataSet> dataset = OpenTestRunRecordSet(testRunNo, true);
    if (dataset && dataset->RecordCount() == 1) {
        const QString field = FieldName(SP_Signatures).trimmed();
        // A missing signature column is a property of the table, not of this run, so it turns
        // NoAuditTrail on for the program. From then on this method and CreateSignature return
        // false at once.
        if (field.isEmpty() || m_dal->GetFieldSize(dataset.get(), field) < 1)
            NoAuditTrail = true;
        else
            result = !trimmedText(*dataset, field).isEmpty();
    }
    CloseRecords(dataset);
    return result;
}

// Returns an empty string if the record, the column, the section or the key line is missing.
// CheckSignatures puts the result into its question to the user.
QString TTestRunManager::GetSignaturePublicKey(int32_t testRunNo, int signatureNo)
{
    QString signatures;
    std::unique_ptr<TDataSet> dataset = OpenTestRunRecordSet(testRunNo, true);
    if (dataset && !dataset->Eof()) {
        const int index = dataset->FieldIndex(FieldName(SP_Signatures));
        if (index >= 0)
            signatures = dataset->FieldText(index);
    }
    CloseRecords(dataset);
    return publicKeyOfSection(signatures, signatureNo);
}

// Reads an answer of the form count, colon, one digit per signature. "3:014" means three
// signatures: the first is valid, the second has a key format error, the third is invalid. "0:" is
// a run without signatures and counts as valid. An empty answer has no colon, so countOk stays
// false and the run is refused.
TSignatureCheck TTestRunManager::CheckSignatures(const QString& verification, int32_t testRunNo)
{
    QString message = QStringLiteral("Signature check failed: ");
    const qsizetype colon = verification.indexOf(QLatin1Char(':'));
    bool countOk = false;
    const int count = colon > 0 ? verification.left(colon).toInt(&countOk) : 0;
    const QString codes = colon > 0 ? verification.mid(colon + 1) : QString();
    // A missing or malformed answer is a check that was not made: the run is not opened.
    if (!countOk || count < 0 || codes.size() != count) {
        Stop(message + QStringLiteral("Wrong number of signatures!"), kOpenCaption);
        return scRefused;
    }
    bool valid = true;
    for (int i = 1; i <= count; ++i) {
        const QChar code = codes.at(i - 1);
        // isDigit also accepts digits of other scripts. The second test excludes them, so that
        // subtracting u'0' below gives a value from 0 to 9.
        if (!code.isDigit() || code.unicode() > u'9') {
            Stop(message + QStringLiteral("Unknown signature error for signature %1!").arg(i), kOpenCaption);
            return scRefused;
        }
        switch (code.unicode() - u'0') {
        case 0:
            // Continues the for loop and so skips the line that clears valid. The other cases
            // leave only the switch and reach it.
            continue;
        case 1:
            message += QStringLiteral("Setting of key format failed for signature %1.").arg(i);
            break;
        case 2:
            message += QStringLiteral("Cannot load public key for signature %1.").arg(i);
            break;
        case 3:
            message += QStringLiteral("Cannot verify athenticity of public key for signature %1.").arg(i)
                + QStringLiteral("\rPlease check authenticity of key: \r") + GetSignaturePublicKey(testRunNo, i);
            break;
        case 4:
        case 5: // the stored hash is not recalculated: that would make a doubtful run read as valid
            message += QStringLiteral("Invalid signature %1.").arg(i);
            break;
        default:
            message += QStringLiteral("Internal error during signature check for signature %1!").arg(i);
            break;
        }
        valid = false;
    }
    if (valid)
        return scValid;
    // The findings for all signatures have been gathered in one message, so the user decides once
    // for the whole run.
    message += QStringLiteral("\rOpen anyway?");
    return AskYesNo(message, kOpenCaption, ICON_WARNING) ? scReadOnly : scRefused;
}

// Signs the run and returns true only if the signature was written and its change ended properly.
// The steps inside the change are: save the settings shown, copy their text into the record for a
// first signature, renew the hash, call the signing library. The variable code carries the reason
// for a failure out of the lambda to the messages at the end.
bool TTestRunManager::CreateSignature(int32_t testRunNo)
{
    if (NoAuditTrail)
        return false;
    const QString errorCaption = QStringLiteral("Creating Signature Error");
    // Every right the program itself checks is checked before anything is written; the signer's own role is the
    // library's, and what was written for it is taken back whole when the library refuses.
    if (!CheckUserMayChange(TRunChange::Signature, errorCaption))
        return false;
    if (IsTestRunReadOnly(testRunNo)) {
        Stop(QStringLiteral("Test run %1 was opened read-only and can not be signed!").arg(testRunNo), errorCaption);
        return false;
    }
    IExpImpManager* libraries = GetExpImpManager();
    IFormSettings* store = GetFormSettings();
    int code = -1; // the edit did not run: the change reported why
    QString libraryError;
    std::function<void()> unsave; // what the settings' save changed in memory, put back when nothing is signed
    const std::unique_ptr<TRunRecordChange> change = RecordChange(testRunNo, QStringLiteral("the signature"),
        QStringLiteral("signing"), errorCaption, QStringLiteral("TTestRunManager.CreateSignature"), nullptr);
    change->OnRefusal([&](const TRunRecordChange::TRefusal& refusal) {
        Stop(QStringLiteral("Error creating Signature!\rThe test run failed its hash check.\r") + refusal.Reason,
            errorCaption);
    });
    const TRunRecordWrite written = change->Run([&](TRunRecordChange& c) {
        // The settings shown are saved first, as a step of this change: whatever does not sign takes them back.
        // Their save writes audit entries of its own (a changed layout), each taking the section itself.
        if (store) {
            c.Section().Release();
            const bool saved = store->SaveTestRunSettingsInChange(testRunNo, &unsave);
            // Acquire stands first, so the section is taken back even if the save failed; the
            // change expects to hold it again when the lambda returns.
            if (!c.Section().Acquire() || !saved) {
                code = kSettingsNotSaved;
                return TRunRecordChange::erFailed;
            }
        }
        TDataSet* record = c.Record();
        // Set in advance, so that a missing record leaves the lambda with the "not found" code.
        code = 7;
        if (!record)
            return unsave ? TRunRecordChange::erFailed : TRunRecordChange::erNothing;
        // The settings are stored with the first signature only; later ones keep them.
        bool settingsWritten = false;
        if (record->FieldIndex(kSettingsField) >= 0 && trimmedText(*record, FieldName(SP_Signatures)).isEmpty()) {
            const std::optional<QStringList> lines
                = store ? store->GetTestRunSettingsText(QString::number(testRunNo)) : std::nullopt;
            const QString text = lines ? lines->join(QString()) : QString();
            // A text equal to the stored one is not written again. settingsWritten then stays
            // false and the extra hash calculation is left out.
            if (!text.isEmpty() && text != record->FieldByName(kSettingsField).AsString()) {
                c.Write({{kSettingsField, text}});
                settingsWritten = true;
            }
        }
        // Closed before the hash is renewed and the library works on the run's record.
        c.CloseRecord();
        // The signing library checks the hash first: the stored settings need theirs before. The signature it
        // writes is one the journal cannot know.
        if (settingsWritten && !c.Rehash())
            code = 5;
        else
            code = c.ExpectUnforeseen({FieldName(SP_Signatures)}) ? libraries->SignTestRun(c.RunPath(), testRunNo) : 4;
        // Fetched directly after the call, before other library calls could replace it.
        libraryError = libraries->LastError();
        if (code == 0)
            return TRunRecordChange::erHashed; // the library stored the new hash with the signature
        // "Failed" makes the change take back what was written. "Nothing" is right only if neither
        // the settings save nor the record write happened.
        return settingsWritten || unsave ? TRunRecordChange::erFailed : TRunRecordChange::erNothing;
    });
    const bool signedRun
        = code == 0 && (written == TRunRecordWrite::Written || written == TRunRecordWrite::WrittenUnhashed);
    // Not signed: the settings count as unsaved again, as their document is the one from before.
    if (!signedRun && unsave)
        unsave();
    // In these cases the user has already been told, either by the refusal handler or by the
    // change itself, so no second message follows.
    if (written == TRunRecordWrite::Refused || written == TRunRecordWrite::Busy || code < 0)
        return false;
    // Signed, but the change did not end as it should: its report says what became of it.
    if (code == 0 && !signedRun)
        return false;
    if (code == 0) {
        SignedRunChanged(testRunNo);
        Inform(QStringLiteral("Test run signed successfully"), QStringLiteral("Creating Signature"));
        TestRunSigned = true;
        return true;
    }
    // Without a signing routine nothing was signed.
    if (code == 8)
        TestRunSigned = false;
    // Code 1 ends without a message; every other failure is explained to the user.
    if (code != 1)
        Stop(signingErrorText(code, libraryError), errorCaption);
    return false;
}

// Brings the open run in line with the signature just written. The signatures are read back from
// the table, as the library stored them there and not in the loaded parameters. If another run is
// shown, or none, only the listeners are told.
void TTestRunManager::SignedRunChanged(int32_t testRunNo)
{
    IProcessManager* processes = GetProcessManager();
    IProcessChain* chain = processes ? processes->GetChain(-1) : nullptr;
    if (IsChainReady(chain) && chain->GetRawDataTestRunID() == testRunNo) {
        chain->SetSignatures(m_dal->ReadSignatures(
            TestRunTableName(), UserDatabaseName(), testRunNo, FieldName(SP_MeasDBNr), FieldName(SP_Signatures)));
        if (TParameterList* parameters = chain->GetParameters()) {
            if (TParameter* comment = parameters->GetParameter(SP_Comment))
                comment->SetReadOnly(true);
            if (TParameter* signatures = parameters->GetParameter(SP_Signatures))
                signatures->SetValueText(chain->GetSignatures(), 0);
        }
    }
    NotifyListeners();
}

// ---------------------------------------------------------------------------------------------------------------
// Listeners and the monitor

void TTestRunManager::AddChangeListener(TTestRunChangeListener listener)
{
    // There is no removal: a listener is kept, even across Reset, until the manager is destroyed,
    // so what it captures has to live that long.
    QMutexLocker lock(&listenerLock());
    m_listeners.push_back(std::move(listener));
}

// Tells every listener that the test runs changed. If NotifyHere answers false, this call does
// nothing more.
void TTestRunManager::NotifyListeners()
{
    // Every listener runs on the main thread, where it may update windows and use the table.
    if (!m_monitor->NotifyHere())
        return;
    // The list is copied under the lock and called without it. A listener may therefore register
    // another one without a deadlock; the new one is first called at the next notification.
    std::vector<TTestRunChangeListener> listeners;
    {
        QMutexLocker lock(&listenerLock());
        listeners = m_listeners;
    }
    for (const TTestRunChangeListener& listener : listeners) {
        if (!listener)
            continue;
        // One failing window must not keep the others from their update; its failure is reported.
        try {
            listener(this);
        } catch (const std::exception& e) {
            if (IErrorManager* errors = GetErrorManager())
                errors->HandleError(QStringLiteral("TTestRunManager"), e);
        } catch (...) {
            ReportHandledError(QStringLiteral("TTestRunManager"),
                QStringLiteral("A test-run listener raised an exception of unknown type"), HandledKind(),
                QStringLiteral("Error while notifying the test-run listeners"),
                QStringLiteral("TTestRunManager.NotifyListeners"), false);
        }
    }
}

// Does nothing in debug mode or while the monitor runs, so repeated calls do no harm. The path is
// fixed at the start: after a change of database the monitor has to be stopped first, as Reset
// does.
void TTestRunManager::StartMonitor()
{
    if (!DebugMode && !m_monitor->Running())
        m_monitor->Start(TestRunTablePath());
}

void TTestRunManager::StopMonitor()
{
    m_monitor->Stop();
}

// The measurement table of a run is named by its bare number: run 57 has the table "57".
bool TTestRunManager::MeasurementTableExists(int32_t testRunNo)
{
    return m_dal && m_dal->ExistsTable(QString::number(testRunNo), UserDatabaseName(), DefaultSessionName);
}

// Gives a read-only dataset, or null if the run has no record, so callers need not test for an
// empty one. The caller owns it and has to close it.
std::unique_ptr<TDataSet> TTestRunManager::GetTestRunRecord(int32_t testRunNo)
{
    std::unique_ptr<TDataSet> dataset = OpenTestRunRecordSet(testRunNo, true);
    if (dataset && dataset->RecordCount() == 0)
        CloseRecords(dataset);
    return dataset;
}

void UseReaderTestRunManager()
{
    // Only the way to build the manager is registered here. The lambda captures nothing, so it can
    // be called at any later time, and each call builds a new manager.
    TestRunManagerInstance().SetFactory([] { return std::make_unique<TTestRunManager>(); });
}

} // namespace kivo
