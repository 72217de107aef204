#include "data/testruns/RunRecordChange.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/TestRun.h"

namespace kivo {

namespace {

const QString kChangeSender = QStringLiteral("TRunRecordChange");
// The flag of every hash check before a change (see the header).
constexpr quint8 kCheckFlag = 1;

QString capitalised(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1);
}

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral("\r") + reason;
}

// The text a value set as text reads back as from the table: a text field without its trailing blanks, a memo as it
// is; none for the other kinds, whose stored form the table decides.
std::optional<QString> ReadBackText(TFieldType type, QString value)
{
    if (type == ftMemo)
        return value;
    if (type != ftString)
        return std::nullopt;
    while (value.endsWith(QLatin1Char(' ')) || value.endsWith(QChar(0)))
        value.chop(1);
    return value;
}

} // namespace

QString RunRecordFieldName(TTestrunSMMap* map, TSemaId id, int index)
{
    if (!map)
        return {};
    TFldName pattern;
    map->GetDBFieldName(id, index, pattern);
    return pattern.Name.trimmed();
}

TRunRecordNames::TRunRecordNames(TTestrunSMMap* map)
    : Map(map)
{
    if (!map)
        return;
    Database = map->DatabaseName();
    Table = map->ParamTableName();
    NumberField = Field(SP_MeasDBNr);
}

TRunRecordNames::TRunRecordNames()
    : TRunRecordNames(GetTestrunSemaMap())
{ }

QString TRunRecordNames::Field(TSemaId id, int index) const
{
    return RunRecordFieldName(Map, id, index);
}

// ---------------------------------------------------------------------------------------------------------------

TRunRecordChange::TRunRecordChange(
    int32_t testRunNo, const QString& what, const QString& method, TDatabaseBusySection* held)
    : m_testRunNo(testRunNo)
    , m_what(what)
    , m_method(method)
    , m_held(held)
    , m_dal(GetDALInterface())
    , m_libraries(GetExpImpManager())
{ }

TRunRecordChange::~TRunRecordChange()
{
    CloseRecord();
}

TRunRecordChange& TRunRecordChange::OnlyInHeldSection()
{
    m_mayTakeOwn = false;
    return *this;
}

TRunRecordChange& TRunRecordChange::EvenWhenFailing()
{
    m_evenWhenFailing = true;
    return *this;
}

TRunRecordChange& TRunRecordChange::AsStepOfCallersChange()
{
    m_step = true;
    m_mayTakeOwn = false;
    return *this;
}

TRunRecordChange& TRunRecordChange::ForMarkedRun(bool marked)
{
    m_marked = marked;
    return *this;
}

TRunRecordChange& TRunRecordChange::OnRefusal(TRefusalReport report)
{
    m_onRefusal = std::move(report);
    return *this;
}

TRunRecordChange& TRunRecordChange::OnFailure(TFailureReport report)
{
    m_onFailure = std::move(report);
    return *this;
}

QString TRunRecordChange::RunPath() const
{
    return m_dal ? m_dal->GetDirPath(m_names.Database) : QString();
}

TDatabaseBusySection& TRunRecordChange::Section()
{
    return m_own ? *m_own : *m_held;
}

void TRunRecordChange::Report(const QString& message, const QString& text, bool show) const
{
    ReportHandledError(kChangeSender, message, HandledKind(), text, m_method, show);
    if (ILogManager* log = GetLogManager())
        log->LogError(text, kDatabaseErrorEntry, m_method);
}

bool TRunRecordChange::TakeSection()
{
    if (m_held && m_held->Held())
        return true;
    // A thread that holds the flag without handing its section over gets "busy" at once from the section.
    if (m_mayTakeOwn)
        m_own.emplace();
    if (m_own && m_own->Held())
        return true;
    m_own.reset();
    Report(QStringLiteral("Database busy!"),
        QStringLiteral("The test-run table is busy: %1 of test run %2 was not written.").arg(m_what).arg(m_testRunNo),
        true);
    return false;
}

bool TRunRecordChange::CheckRun()
{
    TRefusal refusal;
    refusal.TestRunNo = m_testRunNo;
    if (!m_marked) {
        ITestRunManager* manager = TestRunManagerInstance().Peek();
        m_marked = manager && manager->IsTestRunMarked(m_testRunNo);
    }
    refusal.Marked = *m_marked;
    if (!refusal.Marked) {
        refusal.Check = m_libraries ? m_libraries->CheckHashValue(RunPath(), m_testRunNo, kCheckFlag) : hcNotAvailable;
        if (refusal.Check == hcUnchanged)
            return m_passed = true;
        refusal.Reason = m_libraries ? m_libraries->LastError() : QString();
    }
    if (refusal.Reason.isEmpty())
        refusal.Reason = refusal.Marked
            ? QStringLiteral("The test run was opened although a manipulation was detected.")
            : QStringLiteral("The hash value of the test run could not be confirmed.");
    m_reason = refusal.Reason;
    if (m_evenWhenFailing)
        return true;
    if (m_onRefusal)
        m_onRefusal(refusal);
    else
        Report(capitalised(m_what) + QStringLiteral(" not written!"),
            withReason(QStringLiteral("%1 of test run %2 was not changed: the test run fails its check.")
                           .arg(capitalised(m_what))
                           .arg(m_testRunNo),
                refusal.Reason),
            true);
    return false;
}

TDataSet* TRunRecordChange::Record()
{
    if (m_recordOpened)
        return m_record.get();
    m_recordOpened = true;
    if (!m_dal || !m_names.IsValid())
        return nullptr;
    // The filter holds a number the program formats itself, never text from stored data.
    m_record = m_dal->CreateFilteredDataSet(m_names.Table, m_names.Database, omOpen,
        m_names.NumberField + QStringLiteral(" = ") + QString::number(m_testRunNo), DefaultSessionName, false);
    if (m_record && m_record->Active() && m_record->RecordCount() == 1) {
        m_record->First();
        return m_record.get();
    }
    CloseRecord();
    return nullptr;
}

void TRunRecordChange::CloseRecord()
{
    m_recordOpened = false;
    if (!m_record)
        return;
    if (m_record->Active() && m_record->State() != dsBrowse)
        m_record->Cancel();
    m_record->SetActive(false);
    if (m_dal)
        m_dal->CloseDataSet(m_record);
    m_record.reset();
}

void TRunRecordChange::Write(const QList<QPair<QString, QString>>& values)
{
    TDataSet* record = Record();
    if (!record)
        throw EDatabaseError(QStringLiteral("The record of test run %1 is not there.").arg(m_testRunNo));
    QList<TExpectedValue> expected;
    record->Edit();
    try {
        for (const auto& [field, value] : values) {
            const TField target = record->FieldByName(field);
            target.SetAsString(value);
            expected.append({field, ReadBackText(target.DataType(), value)});
        }
        // What the record will hold, before it does: the recovery acts only on a record in a state it knows.
        TChangeJournal* journal = TChangeJournal::Current();
        if (journal && !journal->AddExpected(m_testRunNo, expected))
            throw EDatabaseError(QStringLiteral("The journal of the change cannot be written."));
        record->Post();
    } catch (...) {
        // Nothing of this write reached the table: the record keeps its values.
        if (record->State() != dsBrowse)
            record->Cancel();
        throw;
    }
}

bool TRunRecordChange::ExpectUnforeseen(const QStringList& fields)
{
    TChangeJournal* journal = TChangeJournal::Current();
    QList<TExpectedValue> expected;
    for (const QString& field : fields)
        expected.append({field, std::nullopt});
    return !journal || journal->AddExpected(m_testRunNo, expected);
}

bool TRunRecordChange::Restore()
{
    CloseRecord();
    TChangeJournal* journal = TChangeJournal::Current();
    // The settings documents the edit stored as its steps go back first.
    QString why;
    if (journal && !journal->PutBackDocuments(m_documentMark, &why)) {
        m_failure += QLatin1Char(' ') + why;
        return false;
    }
    if (!journal || m_imageIndex < 0)
        return m_imageIndex < 0; // no record was there to change
    // The record must still stand where it stood: nothing packs the table within a change.
    qint64 index = -1;
    QByteArray now;
    if (!ReadRunRecordBytes(journal->TablePath(), m_names.NumberField, m_testRunNo, &index, &now)
        || index != m_imageIndex)
        return false;
    dbase::DbError error;
    return (now == m_image || dbase::writeRecordBytes(journal->TablePath(), m_imageIndex, m_image, &error))
        && dbase::restoreMemoState(journal->TablePath(), m_memoBefore, &error);
}

bool TRunRecordChange::Rehash()
{
    CloseRecord(); // the library reads the table itself
    return m_libraries && m_libraries->CalcHashValue(RunPath(), m_testRunNo);
}

TRunRecordWrite TRunRecordChange::StoreHash()
{
    if (m_libraries && m_libraries->CalcHashValue(RunPath(), m_testRunNo))
        return TRunRecordWrite::Written;
    const QString reason = m_libraries ? m_libraries->LastError() : QString();
    m_failure = QStringLiteral("its hash value could not be stored")
        + (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)) + QLatin1Char('.');
    return TRunRecordWrite::Incomplete;
}

TRunRecordWrite TRunRecordChange::Run(const TEdit& edit)
{
    if (!m_dal || !m_names.IsValid())
        return TRunRecordWrite::NotWritten;
    if (!TakeSection())
        return TRunRecordWrite::Busy;
    // The journal: the enclosing change's, or one of this change's own, begun before the check, since a journal
    // left by an interrupted change is recovered first.
    std::optional<TChangeJournal> own;
    if (!TChangeJournal::Current()) {
        const QString runPath = RunPath();
        own.emplace(NativePath(runPath), m_names.Table, runPath);
        QString why;
        if (!own->Begin("change", m_testRunNo, m_what, Section(), &why)) {
            Report(capitalised(m_what) + QStringLiteral(" not written!"),
                QStringLiteral("%1 of test run %2 was not written: %3")
                    .arg(capitalised(m_what))
                    .arg(m_testRunNo)
                    .arg(why),
                true);
            return TRunRecordWrite::NotWritten;
        }
    }
    const TRunRecordWrite result = RunJournaled(edit);
    if (!own) {
        // Within another change: that change settles what this one left half done, and tells the user.
        if (result == TRunRecordWrite::Incomplete)
            TChangeJournal::Current()->MarkUnsettled();
        return result;
    }
    QString why;
    if (result != TRunRecordWrite::Incomplete && !own->Unsettled() && own->Complete(&why))
        return result;
    // Half done, or done but not durable: the recovery settles it now, or the next start does.
    if (m_failure.isEmpty())
        m_failure = why.isEmpty() ? QStringLiteral("a step of it could not be completed.") : why;
    const TChangeOutcome outcome = SettleChangeNow(*own, Section(), &why);
    m_outcome = outcome;
    if (outcome == TChangeOutcome::Finished) {
        // A step of it may have been told as failed: the change stands all the same.
        Inform(
            ChangeOutcomeText(outcome, QStringLiteral("%1 of test run %2").arg(capitalised(m_what)).arg(m_testRunNo)),
            capitalised(m_what));
        return TRunRecordWrite::Written;
    }
    Report(capitalised(m_what) + QStringLiteral(" not written!"),
        QStringLiteral("%1 of test run %2 was not written: %3\r%4")
            .arg(capitalised(m_what))
            .arg(m_testRunNo)
            .arg(m_failure, ChangeOutcomeText(outcome, QStringLiteral("The change"))),
        true);
    return outcome == TChangeOutcome::Undone ? TRunRecordWrite::NotWritten : TRunRecordWrite::Incomplete;
}

TRunRecordWrite TRunRecordChange::RunJournaled(const TEdit& edit)
{
    if (!m_step && !CheckRun())
        return TRunRecordWrite::Refused;
    // The memo file and the record's bytes before the edit: they undo it whole, hash and appended texts included.
    TChangeJournal* journal = TChangeJournal::Current();
    if (!journal->AddMemoState(&m_memoBefore)
        || !journal->AddRecord("image", m_testRunNo, nullptr, &m_imageIndex, &m_image)) {
        m_failure = QStringLiteral("its journal cannot be written.");
        // A line written but not flushed stays: what the journal holds is settled, as any change half done.
        return TRunRecordWrite::Incomplete;
    }

    m_documentMark = journal->DocumentMark();
    TEditResult result = erNothing;
    try {
        result = edit(*this);
    } catch (const std::exception& e) {
        const QString reason = dynamic_cast<const EDatabaseError*>(&e) ? static_cast<const EDatabaseError&>(e).Message()
                                                                       : QString::fromUtf8(e.what());
        result = erFailed;
        m_failure = reason;
        if (m_onFailure)
            m_onFailure(reason);
        else
            Report(capitalised(m_what) + QStringLiteral(" not written!"),
                QStringLiteral("%1 of test run %2 could not be written: %3")
                    .arg(capitalised(m_what))
                    .arg(m_testRunNo)
                    .arg(reason),
                true);
    }
    const bool restored = result != erFailed || Restore();
    CloseRecord();

    switch (result) {
    case erNothing:
        return TRunRecordWrite::NotWritten;
    case erUnfinished:
        return TRunRecordWrite::Incomplete;
    case erHashed:
        return m_passed ? TRunRecordWrite::Written : TRunRecordWrite::WrittenUnhashed;
    case erFailed:
        // The former bytes are back, their hash with them. What could not be put back is put back from the journal.
        if (!restored) {
            m_failure += QStringLiteral(" Its former values could not be put back.");
            return TRunRecordWrite::Incomplete;
        }
        return TRunRecordWrite::NotWritten;
    case erWritten:
        break;
    }
    if (m_step)
        return TRunRecordWrite::WrittenUnhashed; // the caller's new hash completes it
    if (!m_passed) {
        // Kept; a new hash would make a run that failed its check read as valid.
        Report(capitalised(m_what) + QStringLiteral(" written without hash value!"),
            withReason(
                QStringLiteral("%1 of test run %2 was written without a new hash value: the test run fails its check.")
                    .arg(capitalised(m_what))
                    .arg(m_testRunNo),
                m_reason),
            false);
        return TRunRecordWrite::WrittenUnhashed;
    }
    return StoreHash();
}

} // namespace kivo
