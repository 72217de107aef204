#include "data/testruns/ChangeRecovery.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/settings/FormSettings.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfTable.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/JournalBinding.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunList.h"
#include "platform/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kivo {

namespace {

const QString kRecoverySender = QStringLiteral("TChangeRecovery");
const QString kRecoveryMethod = QStringLiteral("RecoverInterruptedChanges");
const QString kRecoveryLogEntry = QStringLiteral("KIVO Database Error");

// "Name Date Meaning" of every signature section, joined by ", ".
QString signerList(const QString& signatures)
{
    QStringList signers;
    QStringList current;
    const auto flush = [&] {
        if (!current.isEmpty())
            signers << current.join(QLatin1Char(' '));
        current.clear();
    };
    for (const QString& raw : signatures.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            flush();
        for (const char* key : {"Name=", "Date=", "Meaning="})
            if (line.startsWith(QLatin1String(key)))
                current << line.mid(qsizetype(std::strlen(key)));
    }
    flush();
    return signers.join(QStringLiteral(", "));
}

// A name of the journal: a file directly in the run folder, nothing that leads elsewhere.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Carries an adopted journal on: undoes the change or finishes it. Steps that write a run's record go through the
// guarded record change, which writes its bytes into the journal first, so a recovery cut short recovers again.
class TRecovery {
public:
    TRecovery(TChangeJournal& journal, const QList<TJournalEntry>& entries, const TRunRecordNames& names,
        const QString& runPath, TDatabaseBusySection& section)
        : m_journal(journal)
        , m_entries(entries)
        , m_names(names)
        , m_runPath(runPath)
        , m_section(section)
    { }

    // Settles the change; *way tells which way it goes (Finished, Undone, or Left when that could not be told).
    // False with *error when it could not be settled.
    bool Run(TChangeOutcome* way, QString* error);
    QString What() const;
    // The file an import took its runs from, as its journal names it; empty for other changes.
    QString ImportedFile() const;
    // The runs whose records the recovery wrote.
    const QList<int32_t>& ChangedRuns() const { return m_changed; }
    // The runs a finished copy or import added.
    const QList<int32_t>& AddedRuns() const { return m_added; }
    // The recovery's entry in the run's trail, a step of the recovery: a run that verifies keeps verifying (the
    // entry goes again when its new hash cannot be stored), one that fails keeps failing. False when the entry
    // could not be taken back: the run then waits for the next recovery.
    bool Note(int32_t run, const QString& text);

private:
    bool Fail(const QString& text)
    {
        m_error = text;
        return false;
    }
    QString Native(const QByteArray& name) const
    {
        return QDir(m_journal.NativeFolder()).filePath(QString::fromUtf8(name));
    }
    qint64 IndexOf(const QByteArray& verb) const;
    qint64 LastIndexOf(const QByteArray& verb) const;
    // The finishing steps of a change past the export/import library's commit, from its receipt; false when the
    // library's part was not done (the change is undone then).
    bool StepsFromLibrary(const TJournalEntry& library, QList<TJournalEntry>* steps);
    bool Undo();
    bool Finish(const QList<TJournalEntry>& steps, qint64 from);
    dbase::KeptReplacement Replacement(const TJournalEntry& e) const;
    bool WriteRecord(int32_t run, qint64 index, const QByteArray& bytes);
    bool DropRecord(int32_t run, qint64 index);
    // The run's export mark cleared; the mark is outside the hash, so no note follows.
    bool Unmark(int32_t run);
    // What a finished copy or import does for each new run: its mark cleared and the settings it carries stored as
    // its own.
    bool RestoreSettings(int32_t run);
    // The ".bak" and ".new" files of a replacement of the table cut short, once the table is whole again: a
    // recovery killed while it put the table back leaves them.
    bool DropReplacementLeftovers(const QByteArray& table);

public:
    // A rebuild of a table (pack, memo rebuild) cut short goes back: the table as it was holds the same runs. Done
    // first, since the records the journal binds to are read from the table whole.
    bool RollBackRebuilds();
    const QString& Error() const { return m_error; }

private:
    bool CheckDigest(const TJournalEntry& e);
    // A settings document as the change found it.
    bool PutBackDocument(const TJournalEntry& e);
    // The run's record as it was before an attempt at a step that was cut short, back in place.
    bool UndoUnfinishedAttempt(int32_t run, qint64 from);
    // The journal's last image of the run since `from` that no "done" of the run follows; -1 when none.
    qint64 UnfinishedImage(int32_t run, qint64 from) const;
    // Whether a step's write begun since `from` landed whole (its hash then stored where missing): a write cut short
    // only in its bookkeeping is not undone and written again, which would change the trail the user already saw.
    bool AttemptLanded(int32_t run, qint64 from) const;
    // A trail step (an entry, an import's entry, a copy's unsigning) written anew.
    bool WriteStep(const TJournalEntry& e, int32_t run);
    bool Done(const QByteArray& step, int32_t run) const;
    void Changed(int32_t run)
    {
        if (!m_changed.contains(run))
            m_changed << run;
    }

    TChangeJournal& m_journal;
    QList<TJournalEntry> m_entries;
    const TRunRecordNames& m_names;
    QString m_runPath;
    TDatabaseBusySection& m_section;
    QList<int32_t> m_changed;
    QList<int32_t> m_added;
    QString m_error;
};

QString TRecovery::ImportedFile() const
{
    QString file;
    for (const TJournalEntry& e : m_entries) {
        if (e.Verb == "library" && e.Arg(0) == "import" && !e.Text(2).isEmpty())
            file = e.Text(2);
        else if (e.Verb == "file")
            file = e.Text(0);
    }
    return file;
}

QString TRecovery::What() const
{
    if (m_entries.isEmpty())
        return {};
    const QString file = ImportedFile();
    if (m_entries.first().Arg(0) == "import" && !file.isEmpty())
        return QStringLiteral("the import of file %1").arg(file);
    return m_entries.first().Text(2);
}

qint64 TRecovery::IndexOf(const QByteArray& verb) const
{
    for (qint64 i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Verb == verb)
            return i;
    return -1;
}

qint64 TRecovery::LastIndexOf(const QByteArray& verb) const
{
    for (qint64 i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries[i].Verb == verb)
            return i;
    return -1;
}

dbase::KeptReplacement TRecovery::Replacement(const TJournalEntry& e) const
{
    dbase::KeptReplacement r;
    r.files.append({Native(e.Arg(0)), Native(e.Arg(1))});
    r.hadTarget.append(e.Arg(2) == "1");
    return r;
}

bool TRecovery::WriteRecord(int32_t run, qint64 index, const QByteArray& bytes)
{
    const QString table = m_journal.TablePath();
    dbase::DbfTable layout;
    if (!layout.open(table))
        return Fail(layout.error().message);
    const int field = layout.fieldIndex(m_names.NumberField);
    if (field < 0)
        return Fail(QStringLiteral("The test-run table has no field %1.").arg(m_names.NumberField));
    const dbase::FieldDef number = layout.field(field);
    layout.close();
    // The record must still be the run's: a table packed or rebuilt since is not written blindly.
    QByteArray stored;
    dbase::DbError error;
    if (!dbase::readRecordBytes(table, index, &stored, &error))
        return Fail(error.message);
    const auto numberIn
        = [&](const QByteArray& record) { return record.mid(number.offset, number.length).trimmed().toLongLong(); };
    if (stored.size() != bytes.size() || numberIn(stored) != run || numberIn(bytes) != run)
        return Fail(
            QStringLiteral("Record %1 of the test-run table is no longer test run %2.").arg(index + 1).arg(run));
    if (stored == bytes)
        return true;
    if (!dbase::writeRecordBytes(table, index, bytes, &error))
        return Fail(error.message);
    Changed(run);
    return true;
}

bool TRecovery::DropRecord(int32_t run, qint64 index)
{
    // A run without a record is dropped already; a pack since may have moved the other records.
    qint64 current = -1;
    QByteArray stored;
    if (!ReadRunRecordBytes(m_journal.TablePath(), m_names.NumberField, run, &current, &stored))
        return true;
    dbase::DbError error;
    if (!dbase::readRecordBytes(m_journal.TablePath(), index, &stored, &error))
        return Fail(error.message);
    if (stored.startsWith('*'))
        return true;
    stored[0] = '*';
    const bool written = WriteRecord(run, index, stored);
    m_changed.removeAll(run); // a removed run has no trail to write to
    return written;
}

bool TRecovery::Unmark(int32_t run)
{
    const QString table = m_journal.TablePath();
    dbase::DbfTable layout;
    if (!layout.open(table))
        return Fail(layout.error().message);
    const int field = layout.fieldIndex(ExportMarkField);
    const dbase::FieldDef mark = field >= 0 ? layout.field(field) : dbase::FieldDef();
    layout.close();
    qint64 index = -1;
    QByteArray bytes;
    if (field < 0 || !ReadRunRecordBytes(table, m_names.NumberField, run, &index, &bytes))
        return true; // no mark, or the run is gone
    const QByteArray blank(mark.length, ' ');
    if (bytes.mid(mark.offset, mark.length) == blank)
        return true;
    bytes.replace(mark.offset, mark.length, blank);
    const bool noted = m_changed.contains(run);
    const bool written = WriteRecord(run, index, bytes);
    if (!noted)
        m_changed.removeAll(run);
    return written;
}

bool TRecovery::RestoreSettings(int32_t run)
{
    if (!Unmark(run))
        return false;
    IFormSettings* store = GetFormSettings();
    dbase::DbfTable table;
    if (!table.open(m_journal.TablePath()))
        return Fail(table.error().message);
    const int number = table.fieldIndex(m_names.NumberField);
    const int settings = table.fieldIndex(StoredSettingsField);
    if (!store || number < 0 || settings < 0)
        return true; // nothing to store, or nowhere to store it
    for (bool more = table.first(); more && !table.eof(); more = table.next()) {
        bool ok = false;
        if (table.text(number, &ok).trimmed().toLongLong() != run || !ok)
            continue;
        const QString text = table.text(settings, &ok).trimmed();
        if (!ok)
            return Fail(table.error().message);
        // As the copy itself stores them: a text too short to be a settings document is none.
        if (text.size() >= 3 && !store->SetTestRunSettingsText(QString::number(run), text))
            return Fail(QStringLiteral("The settings of test run %1 could not be stored.").arg(run));
        return true;
    }
    return true; // the copy is gone
}

bool TRecovery::DropReplacementLeftovers(const QByteArray& table)
{
    for (const QString& extension : {QStringLiteral("dbf"), QStringLiteral("dbt")}) {
        QString file = dbase::findTableFile(Native(table), extension);
        if (file.isEmpty())
            file = Native(table) + QLatin1Char('.') + extension.toUpper();
        for (const QString& left : {file + QStringLiteral(".bak"), file + QStringLiteral(".new")})
            if (QFileInfo::exists(left) && !io::removeFile(left))
                return Fail(QStringLiteral("Cannot remove %1: %2").arg(left, io::errnoText(errno)));
    }
    return true;
}

bool TRecovery::RollBackRebuilds()
{
    for (qint64 i = m_entries.size() - 1; i >= 0; --i) {
        const TJournalEntry& e = m_entries[i];
        if (e.Verb != "rebuild")
            continue;
        if (!isPlainName(e.Text(0)) || !isPlainName(e.Text(1)))
            return Fail(QStringLiteral("The journal names no file of the run folder."));
        dbase::DbError error;
        if (!dbase::rollBackReplacement(Replacement(e), &error))
            return Fail(error.message);
    }
    return true;
}

bool TRecovery::CheckDigest(const TJournalEntry& e)
{
    QByteArray bytes;
    QString why;
    if (!isPlainName(e.Text(0)) || !io::readFile(Native(e.Arg(0)), &bytes, &why))
        return Fail(why.isEmpty() ? QStringLiteral("The journal names no file of the run folder.") : why);
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != e.Arg(1))
        return Fail(
            QStringLiteral("%1 is not the table the change wrote: the change is not finished.").arg(Native(e.Arg(0))));
    return true;
}

bool TRecovery::PutBackDocument(const TJournalEntry& e)
{
    const QString path = JournalDocumentPath(e.Text(0), e.Text(1));
    if (path.isEmpty())
        return Fail(QStringLiteral("The journal names no settings document of this installation."));
    QString why;
    if (e.Arg(2) == "-") {
        if (QFileInfo::exists(path) && !io::removeFile(path))
            return Fail(QStringLiteral("Cannot remove %1: %2").arg(path, io::errnoText(errno)));
        return true;
    }
    const QByteArray before = QByteArray::fromBase64(e.Arg(2));
    QByteArray now;
    if (QFileInfo::exists(path) && io::readFile(path, &now, &why) && now == before)
        return true;
    if (!WriteFileAtomically(path, before, &why))
        return Fail(QStringLiteral("The settings document %1 could not be put back: %2").arg(path, why));
    return true;
}

bool TRecovery::Done(const QByteArray& step, int32_t run) const
{
    for (const TJournalEntry& e : m_entries)
        if (e.Verb == "done" && e.Arg(0) == step && e.Number(1) == run)
            return true;
    return false;
}

qint64 TRecovery::UnfinishedImage(int32_t run, qint64 from) const
{
    qint64 image = -1;
    for (qint64 i = from; i < m_entries.size(); ++i) {
        const TJournalEntry& e = m_entries[i];
        if (e.Verb == "image" && e.Number(0) == run)
            image = i;
        else if (e.Verb == "done" && e.Number(1) == run)
            image = -1;
    }
    return image;
}

bool TRecovery::AttemptLanded(int32_t run, qint64 from) const
{
    // The record holds exactly what the step wrote, so its hash is the one the step would have stored.
    IExpImpManager* libraries = GetExpImpManager();
    return libraries && RecordAsExpected(m_entries, UnfinishedImage(run, from), m_journal.TablePath(), m_names, run)
        && (libraries->CheckHashValue(m_runPath, run, 1) == hcUnchanged || libraries->CalcHashValue(m_runPath, run));
}

bool TRecovery::UndoUnfinishedAttempt(int32_t run, qint64 from)
{
    // An attempt is unfinished when no "done" of the run follows its image.
    const qint64 image = UnfinishedImage(run, from);
    if (image < 0)
        return true;
    const TJournalEntry& e = m_entries[image];
    return WriteRecord(run, e.Number(1), QByteArray::fromHex(e.Arg(2)));
}

bool TRecovery::Undo()
{
    for (qint64 i = m_entries.size() - 1; i >= 0; --i) {
        const TJournalEntry& e = m_entries[i];
        dbase::DbError error;
        if (e.Verb == "image") {
            if (!WriteRecord(int32_t(e.Number(0)), e.Number(1), QByteArray::fromHex(e.Arg(2))))
                return false;
        } else if (e.Verb == "memo") {
            // Once the records written after it are back, the blocks the step appended go too.
            if (!dbase::restoreMemoState(m_journal.TablePath(), {e.Number(0), QByteArray::fromHex(e.Arg(1))}, &error))
                return Fail(error.message);
        } else if (e.Verb == "replace" || e.Verb == "rebuild") {
            if (!isPlainName(e.Text(0)) || !isPlainName(e.Text(1)))
                return Fail(QStringLiteral("The journal names no file of the run folder."));
            if (!dbase::rollBackReplacement(Replacement(e), &error))
                return Fail(error.message);
        } else if (e.Verb == "document") {
            if (!PutBackDocument(e))
                return false;
        } else if (e.Verb == "created") {
            if (!isPlainName(e.Text(0)))
                return Fail(QStringLiteral("The journal names no file of the run folder."));
            for (const QString& file : {Native(e.Arg(0)), Native(e.Arg(0)) + QStringLiteral(".new")})
                if (QFileInfo::exists(file) && !io::removeFile(file))
                    return Fail(QStringLiteral("Cannot remove %1: %2").arg(file, io::errnoText(errno)));
        } else if (e.Verb == "backup") {
            if (!isPlainName(e.Text(0)) || !isPlainName(e.Text(1)))
                return Fail(QStringLiteral("The journal names no file of the run folder."));
            // Put back once: the copy goes with the files the change created, and a recovery cut short after
            // that finds it gone.
            if (Done("restored", 0))
                continue;
            if (!dbase::copyTable(Native(e.Arg(1)), Native(e.Arg(0)), &error) || !DropReplacementLeftovers(e.Arg(0))
                || !m_journal.Add("done", {"restored", "0"}))
                return Fail(error.isError() ? error.message
                                            : QStringLiteral("The table %1 could not be put back.").arg(e.Text(0)));
        }
    }
    return true;
}

bool TRecovery::StepsFromLibrary(const TJournalEntry& library, QList<TJournalEntry>* steps)
{
    IExpImpManager* libraries = GetExpImpManager();
    TExpImpReceipt receipt;
    if (!libraries || !libraries->RecoverRunFolder(m_runPath, &receipt))
        return Fail(QStringLiteral("The export/import library cannot tell whether its part of %1 was done: %2")
                        .arg(What(), libraries ? libraries->LastError() : QString()));
    if (receipt.Kind != library.Text(0) || receipt.RecordsBefore != library.Number(1) || !receipt.Done)
        return false;
    const int32_t run = int32_t(m_entries.first().Number(1));
    for (const auto& [former, added] : receipt.Map) {
        const QByteArray number = QByteArray::number(added);
        if (library.Arg(0) == "import") {
            steps->append(TJournalEntry {"audit",
                {number,
                    QStringLiteral("Imported from file %1 (former test run %2)")
                        .arg(ImportedFile())
                        .arg(former)
                        .toUtf8()}});
        }
        // The runs store the settings they carry; then Copy and Open empties its copy's signatures.
        steps->append(TJournalEntry {"settings", {number}});
        if (library.Arg(0) != "import" && former == run)
            steps->append(TJournalEntry {"unsign", {number, QByteArray::number(former)}});
    }
    return true;
}

bool TRecovery::Finish(const QList<TJournalEntry>& steps, qint64 from)
{
    // The settings documents the runs carry go to the program's store (and those of removed runs go from it); a
    // tool without one leaves the change to it.
    if (!GetFormSettings() && std::any_of(steps.cbegin(), steps.cend(), [](const TJournalEntry& e) {
            return e.Verb == "settings" || e.Verb == "forget";
        }))
        return Fail(QStringLiteral("The settings of the runs cannot be stored here: Kivo finishes %1 at its start.")
                        .arg(What()));
    // Nothing is written before the tables the change wrote are known to be its own.
    for (const TJournalEntry& e : steps)
        if (e.Verb == "digest" && !CheckDigest(e))
            return false;
    dbase::DbError error;
    for (const TJournalEntry& e : m_entries)
        if (e.Verb == "replace") {
            if (!isPlainName(e.Text(0)) || !isPlainName(e.Text(1)))
                return Fail(QStringLiteral("The journal names no file of the run folder."));
            if (!dbase::finishReplacement(Replacement(e), &error))
                return Fail(error.message);
        }
    if (!RollBackRebuilds())
        return false;
    // An earlier recovery's write cut short goes back first, also when the step it followed counts as done: its
    // note of a run (written after every step) leaves no "done" line, and the run gets its note anew.
    const qint64 earlier = IndexOf("recovery");
    QList<int32_t> attempted;
    for (qint64 i = std::max(earlier, from); earlier >= 0 && i < m_entries.size(); ++i)
        if (m_entries[i].Verb == "image" && !attempted.contains(int32_t(m_entries[i].Number(0))))
            attempted << int32_t(m_entries[i].Number(0));
    for (int32_t run : attempted)
        if (!UndoUnfinishedAttempt(run, std::max(earlier, from)))
            return false;
    IExpImpManager* libraries = GetExpImpManager();
    for (const TJournalEntry& e : steps) {
        const int32_t run = int32_t(e.Number(0));
        if (e.Verb == "drop") {
            if (!DropRecord(run, e.Number(1)))
                return false;
        } else if (e.Verb == "unmark") {
            if (!Unmark(run))
                return false;
        } else if (e.Verb == "settings") {
            if (!RestoreSettings(run))
                return false;
            if (!m_added.contains(run))
                m_added << run;
        } else if (e.Verb == "forget") {
            if (!GetFormSettings()->DeleteTestRunSettings(QString::number(run), 0))
                return Fail(QStringLiteral("The settings of test run %1 could not be removed.").arg(run));
        } else if (e.Verb == "remove") {
            if (!isPlainName(e.Text(0)))
                return Fail(QStringLiteral("The journal names no file of the run folder."));
            if (!dbase::deleteTable(Native(e.Arg(0)), &error))
                return Fail(error.message);
            // The engine leaves a memo file it could not delete.
            const QString memo = dbase::findTableFile(Native(e.Arg(0)), QStringLiteral("dbt"));
            if (!memo.isEmpty() && !io::removeFile(memo))
                return Fail(QStringLiteral("Cannot remove %1: %2").arg(memo, io::errnoText(errno)));
        } else if (e.Verb == "rehash") {
            if (!libraries || !libraries->CalcHashValue(m_runPath, run))
                return Fail(QStringLiteral("The hash value of test run %1 could not be stored: %2")
                                .arg(run)
                                .arg(libraries ? libraries->LastError() : QString()));
            Changed(run);
        } else if (e.Verb == "entry" || e.Verb == "audit" || e.Verb == "unsign") {
            // A step done before the cut is not done again; one cut within is undone first.
            if (Done(e.Verb, run))
                continue;
            const bool landed = AttemptLanded(run, from);
            if (!landed && !UndoUnfinishedAttempt(run, from))
                return false;
            if (!(landed || WriteStep(e, run)) || !m_journal.Add("done", {e.Verb, QByteArray::number(run)}))
                return Fail(QStringLiteral("Test run %1 could not be finished.").arg(run));
            Changed(run);
        }
    }
    return true;
}

bool TRecovery::WriteStep(const TJournalEntry& e, int32_t run)
{
    IBusinessLayer* business = GetBusinessLayer();
    if (e.Verb == "entry")
        return business && IsWritten(business->AppendAuditTrailEntry(e.Text(1), run, m_section));
    if (e.Verb == "audit")
        return business && business->WriteAuditTrail(e.Text(1), run, nullptr, &m_section) == TRunRecordWrite::Written;
    TRunRecordChange change(run, QStringLiteral("the signatures of the copy"), kRecoveryMethod, &m_section);
    change.OnlyInHeldSection();
    return change.Run(WorkingCopyUnsigning(int32_t(e.Number(1)))) == TRunRecordWrite::Written;
}

bool TRecovery::Note(int32_t run, const QString& text)
{
    IBusinessLayer* business = GetBusinessLayer();
    IExpImpManager* libraries = GetExpImpManager();
    qint64 index = -1;
    QByteArray bytes;
    if (!business || !libraries || !ReadRunRecordBytes(m_journal.TablePath(), m_names.NumberField, run, &index, &bytes))
        return true;
    const bool valid = libraries->CheckHashValue(m_runPath, run, 1) == hcUnchanged;
    if (IsWritten(business->AppendAuditTrailEntry(text, run, m_section)) && valid
        && !libraries->CalcHashValue(m_runPath, run)) {
        dbase::DbError error;
        return dbase::writeRecordBytes(m_journal.TablePath(), index, bytes, &error);
    }
    return true;
}

bool TRecovery::Run(TChangeOutcome* way, QString* error)
{
    *way = TChangeOutcome::Undone;
    // The steps that finish a change stand before its commit line; what a change or an earlier recovery did past
    // it follows. A change that went back before its first step past the commit says so after it.
    qint64 commit = LastIndexOf("commit");
    if (LastIndexOf("rollback") > commit)
        commit = -1;
    const qint64 library = LastIndexOf("library");
    // Which way it goes is decided before anything is written.
    QList<TJournalEntry> steps;
    if (commit >= 0) {
        *way = TChangeOutcome::Finished;
    } else if (library >= 0) {
        // The marks the change set for the library go with the change.
        for (const TJournalEntry& e : m_entries)
            if (e.Verb == "unmark")
                steps.append(e);
        const bool done = StepsFromLibrary(m_entries[library], &steps);
        if (!m_error.isEmpty()) {
            *way = TChangeOutcome::Left;
            *error = m_error;
            return false;
        }
        *way = done ? TChangeOutcome::Finished : TChangeOutcome::Undone;
    }
    // What follows is this recovery's: a later one tells its writes from those of the change, and the folder's new
    // state refuses this journal once the recovery is done.
    if (!m_journal.AdvanceState("recovery")) {
        *error = QStringLiteral("The journal %1 cannot be written.").arg(m_journal.Path());
        return false;
    }
    bool ok = true;
    if (commit >= 0)
        ok = Finish(m_entries.mid(0, commit), commit + 1);
    else if (library >= 0)
        ok = *way == TChangeOutcome::Finished ? Finish(steps, library + 1) : Undo();
    else
        ok = Undo();
    if (!ok)
        *error = m_error;
    return ok;
}

void logRecovery(const QString& text, bool failed)
{
    if (ILogManager* log = GetLogManager())
        log->LogError(text, kRecoveryLogEntry, kRecoveryMethod);
    if (failed)
        ReportHandledError(
            kRecoverySender, QStringLiteral("Recovery failed!"), HandledKind(), text, kRecoveryMethod, true);
}

} // namespace

TRunRecordChange::TEdit WorkingCopyUnsigning(int32_t sourceNo)
{
    return [sourceNo](TRunRecordChange& c) {
        TDataSet* record = c.Record();
        const QString field = c.Names().Field(SP_Signatures);
        if (!record || field.isEmpty() || record->FieldIndex(field) < 0)
            return TRunRecordChange::erNothing;
        const QString signers = signerList(record->FieldByName(field).AsString());
        c.Write({{field, QString()}});
        c.CloseRecord();
        // The line is a step of this change: one new hash covers the emptied signatures and the entry.
        IBusinessLayer* business = GetBusinessLayer();
        if (business)
            business->AppendAuditTrailEntry(
                QStringLiteral("Unsigned working copy of run %1; signatures of %2 not carried over")
                    .arg(sourceNo)
                    .arg(signers),
                c.TestRunNo(), c.Section());
        return TRunRecordChange::erWritten;
    };
}

namespace {

// What a journal's lines tell the next start to do, for a change that could not be settled.
TChangeOutcome leftWay(const QList<TJournalEntry>& entries)
{
    qint64 commit = -1;
    qint64 rollback = -1;
    bool library = false;
    for (qint64 i = 0; i < entries.size(); ++i) {
        if (entries[i].Verb == "commit")
            commit = i;
        else if (entries[i].Verb == "rollback")
            rollback = i;
        else if (entries[i].Verb == "library")
            library = true;
    }
    if (commit > rollback)
        return TChangeOutcome::LeftToFinish;
    return library ? TChangeOutcome::Left : TChangeOutcome::LeftToUndo;
}

TChangeOutcome leftWay(TChangeOutcome way)
{
    switch (way) {
    case TChangeOutcome::Finished:
        return TChangeOutcome::LeftToFinish;
    case TChangeOutcome::Undone:
        return TChangeOutcome::LeftToUndo;
    default:
        return TChangeOutcome::Left;
    }
}

// What the user can do about a journal the program does not act on.
const QString kRefusedJournalAdvice = QStringLiteral(
    " It is left as it is, and the test runs are not changed while it is there. Check the test runs (their hash "
    "checks tell whether they are whole); then move the file out of the folder, or restore the folder from a backup, "
    "or contact support.");

// A recovery that failed: logged, reported, and its text handed to the caller.
bool recoveryFailed(const QString& text, QString* error)
{
    logRecovery(text, true);
    if (error)
        *error = text;
    return false;
}

// What writes cut short left besides the journal, cleared once the folder's change lock is held: temporary files in
// the folder and its own folders (audit backups, settings), a writer holding its own locked, so another process's
// stay; then the library's own journal, since a program change around a copy or an import asks for its receipt.
// False while a copy or an import of another program (one that takes no such lock) runs: the folder is left to it.
bool clearLeftovers(const QString& folder, const QString& table, const QString& runPath)
{
    RemoveStaleTempFiles(folder);
    for (const QFileInfo& sub : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        RemoveStaleTempFiles(sub.filePath());
    IExpImpManager* libraries = GetExpImpManager();
    if (libraries && QFileInfo::exists(QDir(folder).filePath(table + QStringLiteral(".KRJ")))) {
        TExpImpReceipt receipt;
        if (!libraries->RecoverRunFolder(runPath, &receipt)) {
            if (receipt.Busy)
                return false;
            if (libraries->LastError() != QLatin1String("not supported"))
                logRecovery(libraries->LastError(), true);
        }
    }
    return true;
}

// A journal that was read but cannot be acted on: lines that verified but could not be carried on are acted on by
// the next start; a journal without them is refused.
bool refuseUnreadable(const QList<TJournalEntry>& entries, const QString& why, QString* error, TChangeOutcome& result)
{
    if (!entries.isEmpty()) {
        result = entries.size() <= 1 ? TChangeOutcome::Undone : leftWay(entries);
        return recoveryFailed(
            QStringLiteral("An interrupted change (%1) could not be recovered: %2").arg(entries.first().Text(2), why),
            error);
    }
    result = TChangeOutcome::Left;
    return recoveryFailed(why + kRefusedJournalAdvice, error);
}

// Finishes or undoes the change a journal read whole holds, notes that in every run it changed and removes the
// journal; a recovery that cannot leaves the journal for the next start, `result` saying which way it goes then.
bool settleJournal(TChangeJournal& journal, const QList<TJournalEntry>& entries, const TRunRecordNames& names,
    const QString& runPath, TDatabaseBusySection& held, QString* error, TSettledChange& result)
{
    TRecovery recovery(journal, entries, names, runPath, held);
    result.Kind = entries.first().Arg(0);
    result.What = recovery.What();
    result.File = recovery.ImportedFile();
    // Nothing is written while a record or document the journal names is in a state it does not know.
    QString why;
    if (!recovery.RollBackRebuilds()) {
        journal.Leave();
        result.Outcome = leftWay(entries);
        return recoveryFailed(QStringLiteral("An interrupted change (%1) could not be recovered: %2")
                                  .arg(recovery.What(), recovery.Error()),
            error);
    }
    if (!JournalFitsFolder(entries, journal.TablePath(), names, &why)) {
        journal.Leave();
        result.Outcome = TChangeOutcome::Left;
        return recoveryFailed(QStringLiteral("The journal %1 was not written for the test runs as they are now: %2")
                                  .arg(journal.Path(), why)
                + kRefusedJournalAdvice,
            error);
    }
    TChangeOutcome way = TChangeOutcome::Undone;
    bool settled = recovery.Run(&way, &why);
    const bool finished = way == TChangeOutcome::Finished;
    const QString note = QStringLiteral("Recovery after an interruption: %1 %2.")
                             .arg(recovery.What(), finished ? QStringLiteral("finished") : QStringLiteral("undone"));
    if (settled)
        for (int32_t run : recovery.ChangedRuns())
            if (!recovery.Note(run, note) || journal.Unsettled()) {
                why = QStringLiteral("the entry of the recovery in test run %1 could not be written.").arg(run);
                settled = false;
                break;
            }
    if (!settled || !journal.Complete(&why)) {
        journal.Leave();
        result.Outcome = leftWay(way);
        return recoveryFailed(
            QStringLiteral("An interrupted change (%1) could not be recovered: %2").arg(recovery.What(), why), error);
    }
    result.Outcome = way;
    result.Runs = recovery.AddedRuns();
    for (int32_t run : recovery.ChangedRuns())
        if (!result.Runs.contains(run))
            result.Runs << run;
    logRecovery(note, false);
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->NotifyListeners();
    return true;
}

// The recovery of the current user's run folder; `settled` tells what came of the change it found.
bool recoverFolder(TDatabaseBusySection* held, QString* error, TSettledChange& settled)
{
    TChangeOutcome& result = settled.Outcome;
    const TRunRecordNames names;
    IDALInterface* dal = GetDALInterface();
    if (!dal || !names.IsValid())
        return true;
    const QString runPath = dal->GetDirPath(names.Database);
    const QString folder = runPath.isEmpty() ? QString() : NativePath(runPath);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return true;
    std::optional<TDatabaseBusySection> own;
    if (!held || !held->Held()) {
        own.emplace();
        if (!*own)
            return true; // an operation runs: it found nothing left, or recovers itself
        held = &*own;
    }

    // The folder's change lock before anything else: while another instance changes the folder, nothing of it is
    // settled, since its change would look like one cut short.
    TChangeJournal journal(folder, names.Table, runPath);
    QString why;
    const bool journalLeft = QFileInfo::exists(journal.Path());
    const TChangeJournal::TReadResult locked = journal.Lock(std::chrono::milliseconds(0), &why);
    if (locked == TChangeJournal::rrBusy || (locked != TChangeJournal::rrRead && !journalLeft))
        return true;
    if (locked == TChangeJournal::rrRead && !clearLeftovers(folder, names.Table, runPath))
        return true;

    QList<TJournalEntry> entries;
    switch (journal.Adopt(std::chrono::milliseconds(0), &entries, &why)) {
    case TChangeJournal::rrNone:
    case TChangeJournal::rrBusy:
        return true;
    case TChangeJournal::rrUnreadable:
        return refuseUnreadable(entries, why, error, result);
    case TChangeJournal::rrRead:
        break;
    }
    // A change cut before its first step left nothing to settle: its journal goes.
    if (entries.size() <= 1) {
        result = TChangeOutcome::Undone;
        if (!entries.isEmpty()) {
            settled.Kind = entries.first().Arg(0);
            settled.What = entries.first().Text(2);
        }
        return journal.Discard(&why) || recoveryFailed(why, error);
    }
    return settleJournal(journal, entries, names, runPath, *held, error, settled);
}

} // namespace

bool RecoverInterruptedChanges(
    TDatabaseBusySection* held, QString* error, TChangeOutcome* outcome, TSettledChange* settled)
{
    TSettledChange ignored;
    TSettledChange& result = settled ? *settled : ignored;
    result = TSettledChange();
    const bool recovered = recoverFolder(held, error, result);
    if (outcome)
        *outcome = result.Outcome;
    return recovered;
}

TChangeOutcome SettleChangeNow(TChangeJournal& journal, TDatabaseBusySection& held, QString* error)
{
    journal.Leave();
    TChangeOutcome outcome = TChangeOutcome::Nothing;
    RecoverInterruptedChanges(&held, error, &outcome);
    // No journal to settle: another program instance took the folder first and settles it.
    return outcome == TChangeOutcome::Nothing ? TChangeOutcome::Left : outcome;
}

QString SettledChangeText(const TSettledChange& settled)
{
    if (settled.What.isEmpty())
        return {};
    const QString change = settled.What.left(1).toUpper() + settled.What.mid(1);
    switch (settled.Outcome) {
    case TChangeOutcome::Finished:
        return QStringLiteral("%1 interrupted earlier was finished.").arg(change);
    case TChangeOutcome::Undone:
        return QStringLiteral("%1 interrupted earlier was undone.").arg(change);
    default:
        return {};
    }
}

void TellSettledChange(const TSettledChange& settled)
{
    const QString text = SettledChangeText(settled);
    if (!text.isEmpty())
        Inform(text, QStringLiteral("Recovery after an interruption"));
}

QString ChangeOutcomeText(TChangeOutcome outcome, const QString& change)
{
    switch (outcome) {
    case TChangeOutcome::Nothing:
        return {};
    case TChangeOutcome::Undone:
        return QStringLiteral("%1 was undone.").arg(change);
    case TChangeOutcome::Finished:
        return QStringLiteral("%1 was finished.").arg(change);
    case TChangeOutcome::LeftToUndo:
        return QStringLiteral("%1 is incomplete: it is undone when the program starts again.").arg(change);
    case TChangeOutcome::LeftToFinish:
        return QStringLiteral("%1 is incomplete: it is finished when the program starts again.").arg(change);
    case TChangeOutcome::Left:
        return QStringLiteral("%1 is incomplete: it is finished or undone when the program starts again.").arg(change);
    }
    return {};
}

} // namespace kivo
