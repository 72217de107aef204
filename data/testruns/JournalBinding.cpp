/*
 * Decides whether test-run records and settings documents on disk still agree with the lines of a
 * change journal. A record is reduced to a list of field names and text digests; the journal's
 * lines are replayed in order to build the states each run may be in, and the record read from the
 * table is compared with those. Documents are compared by a digest of their whole content.
 * JournalFitsFolder accepts any known state, while RecordAsExpected asks only for the last state
 * reached from one image.
 */
#include "data/testruns/JournalBinding.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/SemaIds.h"
#include "data/dbase/DbfEngine.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunList.h"
#include "platform/PosixIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace kivo {

namespace {

// Neither marker can be mistaken for a digest, which is 64 hex characters.
const QByteArray kAnyValue = QByteArrayLiteral("?");
const QByteArray kGone = QByteArrayLiteral("-");

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The fields a record's state leaves out.
QStringList unstatedFields(const TRunRecordNames& names)
{
    // Without a mapped name the fixed one is used, so the hash field is still left out.
    QString hash = names.Field(SP_AMHV);
    if (hash.isEmpty())
        hash = QStringLiteral("AMHV");
    return {hash.toUpper(), ExportMarkField.toUpper()};
}

bool stateOfTexts(const QList<QPair<QString, QString>>& texts, const TRunRecordNames& names, TRecordState* state)
{
    const QStringList left = unstatedFields(names);
    state->clear();
    for (const auto& [field, text] : texts)
        if (!left.contains(field.toUpper()))
            state->append({field.toUpper(), FieldTextDigest(text)});
    return true;
}

bool stateOfBytes(const QString& tablePath, const TRunRecordNames& names, const QByteArray& bytes, TRecordState* state,
    QString* error)
{
    QList<QPair<QString, QString>> texts;
    dbase::DbError failure;
    if (!dbase::recordTexts(tablePath, bytes, &texts, &failure)) {
        *error = failure.message;
        return false;
    }
    return stateOfTexts(texts, names, state);
}

// The order of the fields counts, and the wildcard works only on the known side: known A=? matches
// any digest of A now, but a different field name or count never matches.
bool matches(const TRecordState& known, const TRecordState& now)
{
    if (known.size() != now.size())
        return false;
    for (qsizetype i = 0; i < known.size(); ++i)
        if (known[i].first != now[i].first || (known[i].second != kAnyValue && known[i].second != now[i].second))
            return false;
    return true;
}

// What the journal knows of one run's record.
struct TKnownRun {
    // Alternatives: the record fits when it matches one of these or one of the digests below.
    QList<TRecordState> States;
    QList<QByteArray> Digests;
    bool MayBeGone = false;
    std::optional<TRecordState> Last; // the state the next step starts from
    QString Unreadable; // why an image of it did not read
};

// Adds the state the record has once this step is written, keeping the earlier ones, since the
// step may or may not have landed. From an image A=1, B=2, the lines A=3 and then B=4 give the
// states (1,2), (3,2) and (3,4), with digests in place of the values.
void expectValues(TKnownRun& run, const TJournalEntry& e)
{
    if (e.Arg(1) == kGone) {
        run.MayBeGone = true;
        return;
    }
    if (!run.Last)
        return; // no state to start from: the image did not read, and the run is refused for that
    TRecordState next = *run.Last;
    // Argument 0 is the run number; the field=digest pairs follow it. A field missing from the
    // state, such as the hash, finds no match and changes nothing.
    for (qsizetype i = 1; i < e.Args.size(); ++i) {
        const QByteArray& pair = e.Args[i];
        const qsizetype equals = pair.indexOf('=');
        const QString field = QString::fromUtf8(pair.left(equals)).toUpper();
        for (auto& [name, digest] : next)
            if (equals > 0 && name == field)
                digest = pair.mid(equals + 1);
    }
    run.States.append(next);
    run.Last = next;
}

// The records the journal names, by run, in the order of its lines.
std::map<int32_t, TKnownRun> knownRuns(
    const QList<TJournalEntry>& entries, const QString& tablePath, const TRunRecordNames& names)
{
    std::map<int32_t, TKnownRun> runs;
    for (const TJournalEntry& e : entries) {
        const qint64 number = e.Number(0);
        // Checked before the cast, so that a number too large for 32 bits cannot wrap round to
        // another run.
        if (number < 0 || number > INT32_MAX)
            continue;
        const int32_t run = int32_t(number);
        if (e.Verb == "image") {
            TKnownRun& known = runs[run];
            TRecordState state;
            QString why;
            if (stateOfBytes(tablePath, names, QByteArray::fromHex(e.Arg(2)), &state, &why)) {
                known.States.append(state);
                known.Last = state;
            } else {
                // Later expected values must not be laid over an older image, so the chain breaks
                // here until another image reads.
                known.Last.reset();
                known.Unreadable = why;
            }
        } else if (e.Verb == "expect") {
            expectValues(runs[run], e);
        } else if (e.Verb == "state") {
            TKnownRun& known = runs[run];
            if (e.Arg(1) == kGone)
                known.MayBeGone = true;
            else
                known.Digests.append(e.Arg(1));
        } else if (e.Verb == "drop") {
            runs[run].MayBeGone = true;
        }
    }
    return runs;
}

QString notAsKnown(const QString& what)
{
    return QStringLiteral("%1 is neither as the change found it nor as it left it.").arg(what);
}

// Arguments 0 and 1 name the document, 2 holds its former content in base64 or the marker for no
// file, and 3 is compared as the digest of what the change left.
bool documentFits(const TJournalEntry& e, QString* why)
{
    const QString path = JournalDocumentPath(e.Text(0), e.Text(1));
    if (path.isEmpty()) {
        *why = QStringLiteral("it names no settings document of this installation.");
        return false;
    }
    // A missing file keeps the marker, so it fits a document that the change was the first to
    // create.
    QByteArray now = kGone;
    if (QFileInfo::exists(path)) {
        QByteArray bytes;
        QString failure;
        if (!io::readFile(path, &bytes, &failure)) {
            *why = failure;
            return false;
        }
        now = sha256(bytes);
    }
    const QByteArray before = e.Arg(2) == kGone ? kGone : sha256(QByteArray::fromBase64(e.Arg(2)));
    if (now == before || now == e.Arg(3))
        return true;
    *why = notAsKnown(QStringLiteral("The settings document %1").arg(QDir::toNativeSeparators(path)));
    return false;
}

} // namespace

QByteArray FieldTextDigest(const QString& text)
{
    return sha256(text.toUtf8());
}

QByteArray RecordStateDigest(const TRecordState& state)
{
    QByteArray all;
    // The separators keep names and digests apart, so shifting characters between neighbours gives
    // different input. The order of the fields enters the digest too.
    for (const auto& [field, digest] : state)
        all += field.toUtf8() + '\0' + digest + '\n';
    return sha256(all);
}

bool ReadRunState(const QString& tablePath, const TRunRecordNames& names, int32_t run, bool* present,
    TRecordState* state, QString* error)
{
    state->clear();
    *present = false;
    if (!dbase::tableExists(tablePath)) {
        *error = QStringLiteral("The test-run table %1 is missing.").arg(tablePath);
        return false;
    }
    qint64 index = -1;
    QByteArray bytes;
    // No bytes for the run counts as an answer, not a failure: the result is true with *present
    // false, and the caller decides whether the run may be gone.
    if (!ReadRunRecordBytes(tablePath, names.NumberField, run, &index, &bytes))
        return true;
    *present = true;
    return stateOfBytes(tablePath, names, bytes, state, error);
}

QString JournalDocumentPath(const QString& database, const QString& document)
{
    IDALInterface* dal = PeekDALInterface();
    // The document must be a bare file name, so that the path stays directly inside the database's
    // folder; a name like ../x yields an empty path.
    const bool plain = !document.isEmpty() && !document.contains(QLatin1Char('/'))
        && !document.contains(QLatin1Char('\\')) && document != QLatin1String("..") && document != QLatin1String(".");
    const QString folder = dal && plain && !database.isEmpty() ? dal->GetDirPath(database) : QString();
    const QString native = folder.isEmpty() ? QString() : NativePath(folder);
    // An empty folder must not reach QDir, which would take it as the current directory.
    return native.isEmpty() ? QString() : QDir(native).filePath(document + QStringLiteral(".xml"));
}

bool RecordAsExpected(const QList<TJournalEntry>& entries, qint64 image, const QString& tablePath,
    const TRunRecordNames& names, int32_t run)
{
    if (image < 0 || image >= entries.size())
        return false;
    TKnownRun known;
    TRecordState start;
    QString why;
    if (!stateOfBytes(tablePath, names, QByteArray::fromHex(entries[image].Arg(2)), &start, &why))
        return false;
    // Set before the loop, so expectValues always has a state to build on and Last can be
    // dereferenced at the end.
    known.Last = start;
    bool expected = false;
    for (qint64 i = image + 1; i < entries.size(); ++i) {
        const TJournalEntry& e = entries[i];
        if (e.Verb != "expect" || e.Number(0) != run)
            continue;
        // A value that was not foreseen, or a removal, leaves nothing exact to compare with, so
        // the answer is no even if the other fields agree.
        if (e.Arg(1) == kGone || std::any_of(e.Args.cbegin() + 1, e.Args.cend(), [](const QByteArray& pair) {
                return pair.endsWith('=' + kAnyValue);
            }))
            return false;
        expectValues(known, e);
        expected = true;
    }
    bool present = false;
    TRecordState now;
    // Without any expected line after the image there is no write to confirm, and the result is
    // false. Only the final state counts here; a record still at an intermediate step does not
    // match.
    return expected && ReadRunState(tablePath, names, run, &present, &now, &why) && present
        && matches(*known.Last, now);
}

bool JournalFitsFolder(
    const QList<TJournalEntry>& entries, const QString& tablePath, const TRunRecordNames& names, QString* why)
{
    for (const auto& [run, known] : knownRuns(entries, tablePath, names)) {
        bool present = false;
        TRecordState now;
        QString failure;
        if (!ReadRunState(tablePath, names, run, &present, &now, &failure)) {
            *why = QStringLiteral("test run %1 cannot be read: %2").arg(run).arg(failure);
            return false;
        }
        // An absent record fits only if some line allows its removal; a present one must match a
        // state, even when removal was foreseen.
        bool fits = !present && known.MayBeGone;
        if (present) {
            const QByteArray digest = RecordStateDigest(now);
            fits = known.Digests.contains(digest);
            for (const TRecordState& state : known.States)
                fits = fits || matches(state, now);
        }
        if (!fits) {
            *why = notAsKnown(QStringLiteral("Test run %1").arg(run))
                + (known.Unreadable.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(known.Unreadable));
            return false;
        }
    }
    for (const TJournalEntry& e : entries)
        if (e.Verb == "document" && !documentFits(e, why))
            return false;
    return true;
}

} // namespace kivo
