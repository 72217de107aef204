/*
 * Writes a test run's audit trail, modified flag and settings document so that each write goes
 * through a change object that can report or undo it. Record fields are read and rewritten inside
 * a lambda given to TRunRecordChange::Run. A settings document goes from BeginDocumentChange
 * through an optional WriteAuditTrail to Complete, either under a journal of its own or as a step
 * of the change already running on the thread. GetBusinessLayer creates the layer and installs
 * these services; Reset then provides the repository and settles interrupted changes before runs
 * are used. NoAuditTrail is shared state: once set, reading and appending trails end at once.
 */
#include "data/testruns/BusinessLayer.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/AuditTrail.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/SettingsManager.h"
#include "core/users/UserManager.h"
#include "data/DALRepository.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/WorkflowServices.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunManager.h"
#include "model/Parameter.h"

#include <optional>

namespace kivo {

namespace {

const QString kBusinessSender = QStringLiteral("TBusinessLayer");

// The run's record, open read-only with exactly one record on it; none otherwise.
std::unique_ptr<TDataSet> openRunRecord(IDALInterface* dal, const TRunRecordNames& names, int32_t testRunNo)
{
    if (!dal || !names.IsValid())
        return nullptr;
    // The filter holds a number the program formats itself, never text from stored data.
    std::unique_ptr<TDataSet> dataset = dal->CreateFilteredDataSet(names.Table, names.Database, omOpen,
        names.NumberField + QStringLiteral(" = ") + QString::number(testRunNo), DefaultSessionName, true);
    // A run number found twice counts like one not found: with two matching records it would be
    // open which one holds the trail.
    if (dataset && dataset->Active() && dataset->RecordCount() == 1) {
        dataset->First();
        return dataset;
    }
    // The caller gets nothing it could close, so a data set that is inactive or holds the wrong
    // number of records is given back here.
    if (dataset)
        dal->CloseDataSet(dataset);
    return nullptr;
}

// Counterpart of openRunRecord. The caller's pointer is null afterwards, and a null pointer is
// accepted, so a second call does nothing.
void closeRunRecord(IDALInterface* dal, std::unique_ptr<TDataSet>& dataset)
{
    if (!dataset)
        return;
    dataset->SetActive(false);
    dal->CloseDataSet(dataset);
    dataset.reset();
}

void logDatabaseError(const QString& detail, const QString& loggedBy)
{
    if (ILogManager* log = GetLogManager())
        log->LogError(detail, kDatabaseErrorEntry, loggedBy);
}

QString currentUserName()
{
    IUserManager* users = GetUserManager();
    return users ? users->GetUser()->Name : QString();
}

// A run's settings document and the entry of its audit trail, journaled as one change: one cut short, or whose
// document or entry could not be written, is undone whole (the document as it was, the record as it was).
class TSettingsDocumentChange : public ISettingsDocumentChange {
public:
    explicit TSettingsDocumentChange(int32_t testRunNo)
        : m_testRunNo(testRunNo)
    { }

    // Must succeed before the other methods are called, because Complete and EntryFailed use the
    // journal that is created here. The document has to enter the journal before the caller stores
    // it; otherwise there would be no earlier state to go back to.
    bool Begin(const QString& database, const QString& document, const std::optional<QByteArray>& after, QString* error)
    {
        const TRunRecordNames names;
        IDALInterface* dal = GetDALInterface();
        if (!m_busy || !dal || !names.IsValid()) {
            *error = m_busy ? QStringLiteral("there is no test-run table.") : QStringLiteral("the test runs are busy.");
            return false;
        }
        const QString runPath = dal->GetDirPath(names.Database);
        m_journal.emplace(NativePath(runPath), names.Table, runPath);
        if (!m_journal->Begin(
                "settings", m_testRunNo, QStringLiteral("the settings of test run %1").arg(m_testRunNo), m_busy, error))
            return false;
        if (m_journal->AddDocument(database, document, after, error))
            return true;
        // Nothing was written but the journal: settled now, or said what the next start does with it.
        QString why;
        const TChangeOutcome outcome = SettleChangeNow(*m_journal, m_busy, &why);
        // An undone change leaves the text of AddDocument as it is; any other outcome is appended,
        // since something of the change then remains.
        if (outcome != TChangeOutcome::Undone)
            *error += QLatin1Char('\r') + ChangeOutcomeText(outcome, QStringLiteral("The change"));
        return false;
    }
    void WriteAuditTrail(const QString& text) override
    {
        IBusinessLayer* business = GetBusinessLayer();
        // The section held by this object is passed on, so that the entry is written inside it
        // instead of asking for another one while it is held.
        m_entry
            = business ? business->WriteAuditTrail(text, m_testRunNo, nullptr, &m_busy) : TRunRecordWrite::NotWritten;
        // Records the attempt, not its success; EntryFailed derives the success from m_entry.
        m_entryWritten = true;
    }
    bool Complete(bool storeFailed, QString* error) override
    {
        QString why;
        // The conditions are checked in this order so that the journal is completed only when the
        // document is stored and its entry has not failed. Only Complete fills the reason, so a
        // reason still empty below means that an earlier condition stopped the change.
        if (!storeFailed && !EntryFailed() && !m_journal->Unsettled() && m_journal->Complete(&why))
            return true;
        if (why.isEmpty())
            why = storeFailed ? QStringLiteral("its document could not be stored.")
                              : QStringLiteral("the entry of its audit trail could not be written.");
        const TChangeOutcome outcome = SettleChangeNow(*m_journal, m_busy);
        // A document that was not stored is reported by the store; undone, nothing else is left to say.
        if (storeFailed && outcome == TChangeOutcome::Undone)
            return false;
        *error = QStringLiteral("The settings of test run %1 were not saved: %2\r%3")
                     .arg(m_testRunNo)
                     .arg(why, ChangeOutcomeText(outcome, QStringLiteral("The change")));
        return false;
    }

private:
    // A run without an audit trail, or without a record, has nothing that could lag its settings.
    bool EntryFailed() const
    {
        // No entry asked for, an entry written, or a database without audit trails: in these three
        // cases the settings may be completed.
        if (!m_entryWritten || IsWritten(m_entry) || NoAuditTrail)
            return false;
        if (m_entry != TRunRecordWrite::NotWritten)
            return true;
        // NotWritten alone does not tell whether there was no record to write to or the entry was
        // lost. The record is therefore looked up in the table file: if it can be read, the entry
        // is missing and the change has to be undone. Index and bytes are needed for the call
        // only.
        const TRunRecordNames names;
        qint64 index = -1;
        QByteArray bytes;
        return names.IsValid()
            && ReadRunRecordBytes(m_journal->TablePath(), names.NumberField, m_testRunNo, &index, &bytes);
    }

    int32_t m_testRunNo;
    // Belongs to the object, so one section spans Begin, the audit-trail entry and Complete.
    // Declared before the journal, it is destroyed after it.
    TDatabaseBusySection m_busy;
    std::optional<TChangeJournal> m_journal;
    TRunRecordWrite m_entry = TRunRecordWrite::NotWritten;
    bool m_entryWritten = false;
};

// A run's document saved as a step of the change of the runs that runs on this thread: that change's journal holds
// the document as it was, and the change undoes it with the rest. A document not stored, or an entry not written,
// leaves that change to the recovery.
class TStepDocumentChange : public ISettingsDocumentChange {
public:
    TStepDocumentChange(int32_t testRunNo, TChangeJournal& journal)
        : m_testRunNo(testRunNo)
        , m_journal(journal)
    { }
    void WriteAuditTrail(const QString& text) override
    {
        IBusinessLayer* business = GetBusinessLayer();
        // No section is passed here, unlike in TSettingsDocumentChange, because this object holds
        // none.
        m_entryFailed = !business || !IsWritten(business->WriteAuditTrail(text, m_testRunNo, nullptr));
    }
    bool Complete(bool storeFailed, QString* error) override
    {
        // Success needs no further step: the journal belongs to the enclosing change, which
        // completes it together with its other steps.
        if (!storeFailed && !m_entryFailed)
            return true;
        // The enclosing change says what became of it.
        m_journal.MarkUnsettled();
        // The caller gets false with an empty text, so that the failure is not reported twice.
        error->clear();
        return false;
    }

private:
    int32_t m_testRunNo;
    // Only referred to, so the enclosing change must outlive this object.
    TChangeJournal& m_journal;
    bool m_entryFailed = false;
};

class TSettingsTestRunServices : public ISettingsTestRunServices {
public:
    std::unique_ptr<ISettingsDocumentChange> BeginDocumentChange(int32_t testRunNo, const QString& database,
        const QString& document, const std::optional<QByteArray>& after, QString* error) override
    {
        // A change running on this thread takes the document into its own journal, so both are
        // undone together. A null result means that the document could not be journaled and must
        // not be stored.
        if (TChangeJournal* running = TChangeJournal::Current()) {
            if (!running->AddDocument(database, document, after, error))
                return nullptr;
            return std::make_unique<TStepDocumentChange>(testRunNo, *running);
        }
        auto change = std::make_unique<TSettingsDocumentChange>(testRunNo);
        if (!change->Begin(database, document, after, error))
            return nullptr;
        return change;
    }
    bool InRunsChange() override { return TChangeJournal::Current() != nullptr; }
    bool HasSignatures(int32_t testRunNo) override
    {
        ITestRunManager* manager = kivo::GetTestRunManager();
        return manager && manager->HasSignatures(testRunNo);
    }
    void NotifyListeners() override
    {
        if (ITestRunManager* manager = kivo::GetTestRunManager())
            manager->NotifyListeners();
    }
    bool WriteAuditTrail(const QString& text, int32_t testRunNo) override
    {
        IBusinessLayer* business = GetBusinessLayer();
        return business && IsWritten(business->WriteAuditTrail(text, testRunNo, nullptr));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TBusinessLayer::TBusinessLayer()
{
    SetDecimalSeparatorMode(1);
}

TBusinessLayer::~TBusinessLayer()
{
    // The data access layer reads the repository it was created over: both go together.
    if (m_repository && GetDALRepository() == m_repository.get()) {
        // The access layer goes first, while its repository still exists. The global pointer is
        // then cleared, because m_repository is destroyed right after this body. A repository
        // installed by somebody else is left alone, together with its access layer.
        FreeDALInterface();
        SetDALRepository(nullptr);
    }
}

ITestRunManager* TBusinessLayer::GetTestRunManager()
{
    // The qualification selects the free function; without it the method would call itself
    // endlessly.
    return kivo::GetTestRunManager();
}

QString TBusinessLayer::GetUserDataPath()
{
    IUserManager* users = GetUserManager();
    return users ? users->GetUser()->DataPath : QString();
}

bool TBusinessLayer::DeleteChain(int32_t chainId)
{
    IProcessManager* processes = ProcessManagerInstance().Peek();
    return processes && processes->DeleteChain(chainId);
}

void TBusinessLayer::FillDataSet(TDataSet* dataset)
{
    if (IDALInterface* dal = GetDALInterface())
        dal->FillDataSet(dataset);
}

void TBusinessLayer::LoadIniFile(const QString& fileName)
{
    // Qualified for the same reason as in GetTestRunManager.
    kivo::LoadIniFile(fileName);
}

// The monitor is stopped before the user changes and is not started again here, not even when the
// login fails.
bool TBusinessLayer::Relogin()
{
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->StopMonitor();
    IUserManager* users = GetUserManager();
    return users && users->Login();
}

// Works in two halves: first the users of the database are stopped and the databases reset, then
// the interfaces are set up again. The monitor stops first so that it does not work on chains and
// databases being reset.
void TBusinessLayer::Reset()
{
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->StopMonitor();
    if (IProcessManager* processes = ProcessManagerInstance().Peek())
        processes->ClearChains();
    if (IDALInterface* dal = PeekDALInterface())
        dal->ResetDatabases();
    // An installed repository is kept. Otherwise the layer's own one is created once and reused by
    // later resets; it must be in place before the access layer is requested below.
    if (!GetDALRepository()) {
        if (!m_repository)
            m_repository = std::make_unique<TDALRepository>();
        SetDALRepository(m_repository.get());
    }
    // A closing program needs only the first half; nothing is set up or recovered any more.
    if (ProgramClosing)
        return;
    // Called for their effect, the results are not needed: recovery comes next and works on the
    // database.
    GetDALInterface();
    GetProcessManager();
    // A change of the runs cut short by the end of the process is undone or finished before anything reads a run.
    RecoverInterruptedChanges();
    // Comes after the recovery, so that the manager does not start from records that are still to
    // be undone.
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->Reset();
}

QString TBusinessLayer::ReadAuditTrail(int32_t testRunNo)
{
    if (NoAuditTrail)
        return {};
    const TRunRecordNames names;
    IDALInterface* dal = GetDALInterface();
    std::unique_ptr<TDataSet> dataset = openRunRecord(dal, names, testRunNo);
    if (!dataset)
        return {};
    QString text;
    const QString field = names.Field(SP_AuditTrail);
    // The missing field is a property of the table, not of this run, so the flag ends later reads
    // and writes for all runs. A run that was not found returned earlier and leaves the flag
    // alone.
    if (field.isEmpty() || dal->GetFieldSize(dataset.get(), field) < 1)
        NoAuditTrail = true;
    else
        text = dataset->FieldByName(field).AsString();
    closeRunRecord(dal, dataset);
    return text;
}

TRunRecordWrite TBusinessLayer::WriteAuditTrail(
    const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held)
{
    return AppendEntry(text, testRunNo, chain, held, true);
}

// Requires the caller's busy section, and looks up no process chain: a loaded chain keeps its old
// trail text.
TRunRecordWrite TBusinessLayer::AppendAuditTrailEntry(
    const QString& text, int32_t testRunNo, TDatabaseBusySection& held)
{
    return AppendEntry(text, testRunNo, nullptr, &held, false);
}

TRunRecordWrite TBusinessLayer::AppendEntry(
    const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held, bool rehash)
{
    const QString method = QStringLiteral("TBusinessLayer.WriteAuditTrail");
    if (NoAuditTrail)
        return TRunRecordWrite::NotWritten;
    // Without a chain from the caller, the manager's chain is used only if it is ready and shows
    // this very run. With run 12 loaded and an entry for run 15 it is dropped, or run 12 would
    // show the trail of run 15. A chain passed in is not compared, so it must belong to testRunNo.
    if (!chain && rehash) {
        IProcessManager* processes = ProcessManagerInstance().Peek();
        chain = processes ? processes->GetChain(-1) : nullptr;
        if (!IsChainReady(chain) || chain->GetRawDataTestRunID() != testRunNo)
            chain = nullptr;
    }
    TRunRecordChange change(testRunNo, QStringLiteral("the audit-trail entry"), method, held);
    // Without its own hash step the entry belongs to the caller's change: only inside the caller's section.
    if (rehash)
        change.EvenWhenFailing();
    else
        change.AsStepOfCallersChange();
    const bool checkMemo = IsLoggingSwitchedOn();
    qint32 memoSize = 0;
    QString trail;
    const TRunRecordWrite result = change.Run([&](TRunRecordChange& c) {
        TDataSet* record = c.Record();
        if (!record)
            return TRunRecordChange::erNothing;
        const QString field = c.Names().Field(SP_AuditTrail);
        if (field.isEmpty() || c.Dal()->GetFieldSize(record, field) < 1) {
            NoAuditTrail = true;
            return TRunRecordChange::erNothing;
        }
        // Taken before the write, as the base that CheckMemoFileGrowth compares with afterwards.
        if (checkMemo)
            memoSize = c.Dal()->BlobFileSize(c.Names().Table, c.Names().Database);
        // Read inside the change, so the entry is appended to the stored trail and not to a copy
        // that a chain may have held for longer. The text is kept outside the lambda for the
        // updates after Run.
        trail = record->FieldByName(field).AsString();
        AppendUserComment(trail, currentUserName(), text);
        c.Write({{field, trail}});
        return TRunRecordChange::erWritten;
    });
    // What follows repeats the stored trail in other places; after a failed write they must keep
    // the old text.
    if (!IsWritten(result))
        return result;

    // A chain given by the caller may not be ready: its parameters are then left out, but it still
    // receives the trail through SetAuditTrail below.
    if (IsChainReady(chain))
        if (TParameterList* parameters = chain->GetParameters())
            if (TParameter* parameter = parameters->GetParameter(SP_AuditTrail))
                parameter->SetValueText(trail, 0);
    const TRunRecordNames& names = change.Names();
    IDALInterface* dal = change.Dal();
    // The backup holds trail and signatures as a pair, so the signatures are read from the
    // database at this point.
    const QString signatures
        = dal->ReadSignatures(names.Table, names.Database, testRunNo, names.NumberField, names.Field(SP_Signatures));
    WriteAuditTrailBackup({trail, signatures}, testRunNo);
    if (chain)
        chain->SetAuditTrail(trail);
    // Growth only leads to a warning; the entry stays written and the result is unchanged.
    if (checkMemo)
        CheckMemoFileGrowth(dal, memoSize, names.Table, names.Database, method);
    return result;
}

namespace {

// The modified flag is written only on a run whose check answered "unchanged"; change gives the new text of the
// flag, or nothing to leave it.
TRunRecordWrite writeModifiedFlagField(int32_t testRunNo, TDatabaseBusySection* held, const QString& method,
    const QString& errorText, const QString& errorCaption, const std::function<std::optional<QString>(QString)>& change)
{
    TRunRecordChange write(testRunNo, QStringLiteral("the modified flag"), method, held);
    write.OnFailure([&](const QString&) { Stop(errorText, errorCaption); });
    return write.Run([&](TRunRecordChange& c) {
        TDataSet* record = c.Record();
        const QString field = c.Names().Field(SP_ModifState);
        if (!record || field.isEmpty() || c.Dal()->GetFieldSize(record, field) <= 0)
            return TRunRecordChange::erNothing;
        // The stored text is trimmed first, so padding does not disturb the comparisons in the
        // lambdas. An empty text is a value and is written; only nullopt leaves the field alone,
        // and that too counts as written below.
        if (const std::optional<QString> value = change(record->FieldByName(field).AsString().trimmed()))
            c.Write({{field, *value}});
        return TRunRecordChange::erWritten;
    });
}

} // namespace

TRunRecordWrite TBusinessLayer::ResetModifiedFlag(int32_t testRunNo, TDatabaseBusySection* held)
{
    // Both "M" and "m" become empty; another value, such as "X", is written back as it was read.
    return writeModifiedFlagField(testRunNo, held, QStringLiteral("TBusinessLayer.ResetModifiedFlag"),
        QStringLiteral("Error resetting modified flag! Please contact support"),
        QStringLiteral("Reset Modified Flag..."), [](const QString& value) -> std::optional<QString> {
            // Posted also without a change, as the flag field is rewritten on every reset.
            return value.toUpper() == QLatin1String("M") ? QString() : value;
        });
}

TRunRecordWrite TBusinessLayer::WriteModifiedFlag(bool lowerCase, int32_t testRunNo, TDatabaseBusySection* held)
{
    const QString flag = lowerCase ? QStringLiteral("m") : QStringLiteral("M");
    return writeModifiedFlagField(testRunNo, held, QStringLiteral("TBusinessLayer.WriteModifiedFlag"),
        QStringLiteral("Error writing modified flag! Please contact support"), QStringLiteral("Write Modified Flag..."),
        [flag](const QString& value) -> std::optional<QString> {
            // "X" or "x" outranks the modified flag and is not overwritten.
            if (value.toUpper() == QLatin1String("X"))
                return std::nullopt;
            // A stored "m" stays even when "M" is asked for, while a stored "M" becomes "m" when
            // lowerCase is set. An empty field takes the requested flag.
            return value == QLatin1String("m") ? value : flag;
        });
}

// ---------------------------------------------------------------------------------------------------------------

bool CheckMemoFileGrowth(
    IDALInterface* dal, qint32 sizeBefore, const QString& tableName, const QString& dbName, const QString& loggedBy)
{
    // Without an access layer there is nothing to compare, and the answer is the same as for
    // normal growth.
    if (!dal || dal->CheckBlobFileSize(sizeBefore, tableName, dbName) != 2)
        return false;
    Warn(QStringLiteral("Warning: Size of the memo-file unnaturaly raised!\rPlease close the Application and call "
                        "ZEP-Support to avoid lost of data!"),
        QStringLiteral("Database Warning!"));
    logDatabaseError(QStringLiteral("MemoFileSize raised unnaturaly!"), loggedBy);
    return true;
}

void InstallSettingsTestRunServices()
{
    // Only the address is installed, so the object has to live until the program ends; repeated
    // calls install the same one.
    static TSettingsTestRunServices services;
    SettingsTestRunServicesInstance().Install(&services);
}

IBusinessLayer* GetBusinessLayer(const QString& iniFileName)
{
    // With a layer already present the file name is ignored: the ini file is loaded only by the
    // call that creates the layer.
    if (IBusinessLayer* business = BusinessLayerInstance().Peek())
        return business;
    // The factory must be set before Get, which creates the layer through it. The ini file is
    // loaded last, after the run manager, the settings services and the user manager have been set
    // up.
    BusinessLayerInstance().SetFactory([] { return std::make_unique<TBusinessLayer>(); });
    IBusinessLayer* business = BusinessLayerInstance().Get();
    UseReaderTestRunManager();
    InstallSettingsTestRunServices();
    GetUserManager();
    if (business)
        business->LoadIniFile(iniFileName);
    return business;
}

} // namespace kivo
