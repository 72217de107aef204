/*
 * Writes, verifies and carries on the journal that lets a change of the run folder be undone or
 * finished after an interruption. Begin takes the folder lock, has a left journal recovered,
 * writes the first line and then a new state token. The Add methods build their lines on AddLine,
 * which ties each line to the one before through Chain. Complete flushes the table and removes the
 * file, while Leave closes it and keeps it. Adopt locks the folder, has Read check the lines
 * against chain and state, and continues them from there.
 */
#include "data/testruns/ChangeJournal.h"

#include "data/dbase/DbfEngine.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/RunRecordChange.h"
#include "platform/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>

#include <fcntl.h>

namespace kivo {

namespace {

// Part of the binding and of the message behind every line's MAC: with another tag, journals
// already on disk no longer verify.
const QByteArray kJournalTag = QByteArrayLiteral("KIVO-JNL/3");
// Journals of earlier versions, bound only to the folder's state file: read far enough to be told apart, never acted
// on.
const QByteArray kOldJournalTag = QByteArrayLiteral("KIVO-JNL/2");
// Stands where the MAC would be when there is no usable key; Read refuses a journal that has it.
const QByteArray kNoMac = QByteArrayLiteral("-");
// A journal holds a few records' bytes, a settings document and names; anything larger is none.
constexpr qint64 kMaxJournalSize = qint64(64) << 20;
// A settings document a journal takes along.
constexpr qint64 kMaxDocumentSize = qint64(16) << 20;
// The state tokens: random bytes as hex; "-" stands for a folder without a state file.
constexpr int kTokenBytes = 16;
const QByteArray kNoState = QByteArrayLiteral("-");
// Stands for a state file whose content is no token. It fails isToken, so it can match only as the
// starting state of a journal with a single line.
const QByteArray kUnknownState = QByteArrayLiteral("?");

// Set by Begin and Adopt and cleared by Close. While it is set, Begin and Lock refuse a second
// change on the same thread.
thread_local TChangeJournal* t_current = nullptr;

// Blanks separate the arguments and line ends separate the lines, so both must be escaped, and "%"
// as well because it starts an escape.
bool plainByte(char c)
{
    return c > 0x20 && c < 0x7F && c != '%';
}

QByteArray newToken()
{
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

// Accepts exactly what newToken makes: 32 lowercase hex digits for 16 bytes. Uppercase digits are
// refused.
bool isToken(const QByteArray& text)
{
    if (text.size() != 2 * kTokenBytes)
        return false;
    return std::all_of(
        text.cbegin(), text.cend(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// For example, the bytes "A b%" become "A%20b%25". An empty argument stays empty and still keeps
// its place, because Read splits at each blank and keeps empty parts.
QByteArray EncodeJournalArgument(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (plainByte(c)) {
            out += c;
        } else {
            out += '%';
            // The cast keeps bytes from 0x80 up from turning negative where char is signed, and
            // the padding gives two digits throughout: a line feed becomes "%0A", not "%A".
            out += QByteArray::number(quint8(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    return out;
}

// An index past the end reads as an empty argument and so gives -1, as do "-" and "-3"; "12" gives
// 12.
qint64 TJournalEntry::Number(int i) const
{
    bool ok = false;
    const qint64 n = Args.value(i).toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

bool ReadRunRecordBytes(
    const QString& tablePath, const QString& numberField, int32_t run, qint64* index, QByteArray* bytes)
{
    dbase::DbfTable table;
    if (!table.open(tablePath, dbase::OpenMode::ReadOnly, dbase::Filter::eq(numberField, run))
        || table.recordCount() != 1 || !table.first())
        return false;
    *index = table.recordIndex();
    // The table serves only to find the record's index; the bytes are then read from the file by
    // path.
    table.close();
    dbase::DbError error;
    return *index >= 0 && dbase::readRecordBytes(tablePath, *index, bytes, &error);
}

// ---------------------------------------------------------------------------------------------------------------

TRunFolderLock::TRunFolderLock(const QString& nativeFolder, std::chrono::milliseconds wait)
{
    // A missing folder, or a path that is no folder, leaves both Locked() and Busy() false;
    // callers report that as a folder that cannot be locked, not as a busy one.
    if (!m_folder.open(nativeFolder, O_RDONLY | O_DIRECTORY))
        return;
    const io::LockResult result = m_folder.lockWhole(true, wait);
    m_locked = result == io::LockResult::Locked;
    m_busy = result == io::LockResult::Busy;
}

// ---------------------------------------------------------------------------------------------------------------

TChangeJournal::TChangeJournal(const QString& nativeFolder, const QString& table, const QString& windowsFolder)
    : TChangeJournal(nativeFolder, table, windowsFolder, TInstallationKey::Load())
{ }

// Folder and table names go into the binding in upper case, so a different spelling of the same
// name still verifies the journal.
TChangeJournal::TChangeJournal(
    const QString& nativeFolder, const QString& table, const QString& windowsFolder, const TInstallationKey& key)
    : m_folder(nativeFolder)
    , m_table(table)
    , m_binding(kJournalTag + ' ' + windowsFolder.toUpper().toUtf8() + '|' + table.toUpper().toUtf8())
    , m_oldBinding(kOldJournalTag + ' ' + windowsFolder.toUpper().toUtf8() + '|' + table.toUpper().toUtf8())
    , m_key(key)
{ }

TChangeJournal::~TChangeJournal()
{
    Close();
}

QString TChangeJournal::FileName(const QString& table)
{
    return table + QStringLiteral(".JNL");
}

TChangeJournal* TChangeJournal::Current()
{
    return t_current;
}

QString TChangeJournal::StateFileName(const QString& table)
{
    return table + QStringLiteral(".JNS");
}

QString TChangeJournal::StatePath() const
{
    return QDir(m_folder).filePath(StateFileName(m_table));
}

bool TChangeJournal::ReadState(QByteArray* token, QString* error) const
{
    if (!QFileInfo::exists(StatePath())) {
        *token = kNoState;
        return true;
    }
    QByteArray data;
    if (!io::readFile(StatePath(), &data, error, 256))
        return false;
    // Takes off the line end that WriteState appends before the token's length is checked.
    data = data.trimmed();
    *token = isToken(data) ? data : kUnknownState;
    return true;
}

bool TChangeJournal::WriteState(const QByteArray& token, QString* error) const
{
    return WriteFileAtomically(StatePath(), token + '\n', error);
}

QString TChangeJournal::Path() const
{
    return QDir(m_folder).filePath(FileName(m_table));
}

QString TChangeJournal::TablePath() const
{
    return QDir(m_folder).filePath(m_table);
}

// The MAC covers the tag, the previous line's MAC and the payload, so each line depends on all
// lines before it. The first line has the binding as its predecessor, which ties the whole chain
// to folder and table.
QByteArray TChangeJournal::Chain(const QByteArray& previous, const QByteArray& payload, const QByteArray& tag) const
{
    if (!m_key.IsValid() || sodium_init() < 0)
        return kNoMac;
    const QByteArray message = tag + '\n' + previous + '\n' + payload;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(
        mac, reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()), m_key.Data());
    return QByteArray(reinterpret_cast<const char*>(mac), sizeof mac).toHex();
}

// On success the lock is held, the first line is flushed, the folder holds the new token and
// Current() answers this journal. On failure the lock is released and *error is set, except that a
// failed recovery reports through the *error passed to it.
bool TChangeJournal::Begin(
    const QByteArray& kind, int32_t run, const QString& what, TDatabaseBusySection& section, QString* error)
{
    m_settledBefore = TSettledChange();
    if (t_current) {
        *error = QStringLiteral("Another change of the test runs is running.");
        return false;
    }
    const QString busy = QStringLiteral("The test runs are being changed by another program instance.");
    // One deadline for all rounds of the loop: a recovery in between uses up the same waiting
    // time.
    const auto deadline = std::chrono::steady_clock::now() + io::lockWait();
    while (true) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Clamped to zero, so a round that starts at the deadline still tries the lock once
        // instead of passing a negative wait.
        m_lock = std::make_unique<TRunFolderLock>(m_folder, std::max(left, std::chrono::milliseconds(0)));
        if (!m_lock->Locked()) {
            *error = m_lock->Busy() ? busy : QStringLiteral("The folder %1 cannot be locked.").arg(m_folder);
            m_lock.reset();
            return false;
        }
        if (!QFileInfo::exists(Path()))
            break;
        // Left by an interrupted change: recovered before anything else changes, and the user told so. Another
        // instance may take the folder first (and recover it, or leave a journal of its own): then it is looked at
        // again.
        m_lock.reset();
        TSettledChange settled;
        if (!RecoverInterruptedChanges(&section, error, nullptr, &settled))
            return false;
        // Nothing can also mean that another instance holds the folder, so it is no error here:
        // the next round looks at lock and journal again.
        if (settled.Outcome != TChangeOutcome::Nothing) {
            // Kept even when Begin fails afterwards, so the caller can still learn through
            // SettledBefore what was settled.
            m_settledBefore = settled;
            TellSettledChange(settled);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            *error = busy;
            return false;
        }
    }
    // Read before the journal file is created, so a failure here leaves no journal behind.
    QByteArray from;
    if (!ReadState(&from, error)) {
        m_lock.reset();
        return false;
    }
    // Must come before newToken, which draws from the library's random numbers. A repeated
    // initialisation answers 1, so only a negative result is a failure.
    if (sodium_init() < 0) {
        *error = QStringLiteral("The journal %1 cannot be written: no random numbers.").arg(Path());
        m_lock.reset();
        return false;
    }
    // O_EXCL refuses a journal that has appeared since the check, instead of writing into it.
    // O_APPEND puts each write at the current end, also after a partly written line was cut off.
    if (!m_file.open(Path(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0644)) {
        *error = QStringLiteral("The journal %1 cannot be written: %2").arg(Path(), m_file.errorText());
        m_lock.reset();
        return false;
    }
    // The first line chains to the binding, just as Read starts its check.
    m_last = m_binding;
    m_size = 0;
    m_broken = false;
    m_unsettled = false;
    t_current = this;
    // The state this change leads to, named before the folder holds it; the state file's write makes the journal's
    // name durable too, before the first step.
    const QByteArray to = newToken();
    // Stays empty when the line itself failed; the message then takes the journal file's own error
    // instead of the state file's.
    QString why;
    if (!Add("begin", {kind, QByteArray::number(run), what.toUtf8(), from, to}) || !WriteState(to, &why)) {
        *error = QStringLiteral("The journal %1 cannot be written: %2")
                     .arg(Path(), why.isEmpty() ? m_file.errorText() : why);
        Close();
        io::removeFile(Path());
        return false;
    }
    return true;
}

bool TChangeJournal::Add(const QByteArray& verb, std::initializer_list<QByteArray> args)
{
    return AddLine(verb, QList<QByteArray>(args));
}

// m_size and m_last move on only after the whole line is written. A failed line is cut back to
// m_size, and the next one chains to the last whole line.
bool TChangeJournal::AddLine(const QByteArray& verb, const QList<QByteArray>& args)
{
    if (!m_file.isOpen())
        return false;
    QByteArray payload = verb;
    for (const QByteArray& a : args)
        payload += ' ' + EncodeJournalArgument(a);
    const QByteArray mac = Chain(m_last, payload, kJournalTag);
    const QByteArray line = mac + ' ' + payload + '\n';
    if (m_broken || !m_file.write(line)) {
        // A line written in part would spoil the next one: it goes again.
        if (!m_broken && !m_file.truncate(m_size))
            m_broken = true;
        return false;
    }
    m_size += line.size();
    m_last = mac;
    return m_file.syncData();
}

// The line goes first: if the process ends between the two writes, the folder still holds a token
// the journal already names. In the other order the folder could hold a token no line knows, and
// the recovery would refuse the journal.
bool TChangeJournal::AdvanceState(const QByteArray& verb)
{
    const QByteArray token = newToken();
    QString why;
    return Add(verb, {token}) && WriteState(token, &why);
}

// True alone does not mean that a line was written: a run without a readable record also answers
// true, so a caller that needs the image must look at *found.
bool TChangeJournal::AddRecord(const QByteArray& verb, int32_t run, bool* found, qint64* index, QByteArray* bytes)
{
    const TRunRecordNames names;
    qint64 at = -1;
    QByteArray stored;
    const bool read = names.IsValid() && ReadRunRecordBytes(TablePath(), names.NumberField, run, &at, &stored);
    if (found)
        *found = read;
    if (index)
        *index = at;
    if (bytes)
        *bytes = stored;
    return !read || Add(verb, {QByteArray::number(run), QByteArray::number(at), stored.toHex()});
}

// A negative size adds no line and still counts as success; *state then tells the caller so.
bool TChangeJournal::AddMemoState(dbase::MemoState* state)
{
    dbase::DbError error;
    return dbase::readMemoState(TablePath(), state, &error)
        && (state->size < 0 || Add("memo", {QByteArray::number(state->size), state->head.toHex()}));
}

// Each value becomes FIELD=digest, with "?" as the digest when the value is not known beforehand.
// A field "Flag" without a text is written as "FLAG=?".
bool TChangeJournal::AddExpected(int32_t run, const QList<TExpectedValue>& values)
{
    QList<QByteArray> args {QByteArray::number(run)};
    for (const TExpectedValue& v : values)
        args << v.Field.toUpper().toUtf8() + '=' + (v.Text ? FieldTextDigest(*v.Text) : QByteArrayLiteral("?"));
    return AddLine("expect", args);
}

bool TChangeJournal::AddExpectedGone(int32_t run)
{
    return Add("expect", {QByteArray::number(run), kNoState});
}

// Unlike in AddRecord, a failed read answers false here; only a record that is really absent is
// written as "-".
bool TChangeJournal::AddState(int32_t run)
{
    const TRunRecordNames names;
    bool present = false;
    TRecordState state;
    QString why;
    if (!names.IsValid() || !ReadRunState(TablePath(), names, run, &present, &state, &why))
        return false;
    return Add("state", {QByteArray::number(run), present ? RecordStateDigest(state) : kNoState});
}

// The old document goes into the line in full, since undoing needs its bytes, while of the new one
// a SHA-256 digest is enough to recognise it. "-" marks a missing document and cannot be mistaken
// for an empty one, whose Base64 text is empty.
bool TChangeJournal::AddDocument(
    const QString& database, const QString& document, const std::optional<QByteArray>& after, QString* error)
{
    const QString path = JournalDocumentPath(database, document);
    if (path.isEmpty()) {
        *error = QStringLiteral("The settings document %1 of %2 has no place.").arg(document, database);
        return false;
    }
    QByteArray before = kNoState;
    std::optional<QByteArray> bytes;
    if (QFileInfo::exists(path)) {
        bytes.emplace();
        if (!io::readFile(path, &*bytes, error, kMaxDocumentSize))
            return false;
        before = bytes->toBase64();
    }
    const QByteArray afterDigest
        = after ? QCryptographicHash::hash(*after, QCryptographicHash::Sha256).toHex() : kNoState;
    // The document joins m_documents only once its line is flushed, so PutBackDocuments handles
    // none that Add reported as failed.
    if (Add("document", {database.toUtf8(), document.toUtf8(), before, afterDigest})) {
        m_documents.push_back({path, std::move(bytes)});
        return true;
    }
    *error = QStringLiteral("The journal %1 cannot be written: %2").arg(Path(), m_file.errorText());
    return false;
}

// With five documents and a mark of 3, the ones at index 4 and 3 are put back and three stay
// listed. Going backwards matters when one document was journaled twice: its earliest bytes are
// written last and remain. The signed index lets the loop end below zero.
bool TChangeJournal::PutBackDocuments(qsizetype mark, QString* error)
{
    for (qsizetype i = qsizetype(m_documents.size()) - 1; i >= std::max<qsizetype>(mark, 0); --i) {
        const TDocumentBefore& d = m_documents[size_t(i)];
        if (!d.Bytes) {
            if (QFileInfo::exists(d.Path) && !io::removeFile(d.Path)) {
                *error = QStringLiteral("Cannot remove %1: %2").arg(d.Path, io::errnoText(errno));
                return false;
            }
            continue;
        }
        QByteArray now;
        QString why;
        // A document that already has its old bytes is not written again; one that cannot be read
        // is rewritten.
        if (QFileInfo::exists(d.Path) && io::readFile(d.Path, &now, &why, kMaxDocumentSize) && now == *d.Bytes)
            continue;
        if (!WriteFileAtomically(d.Path, *d.Bytes, &why)) {
            *error = QStringLiteral("The settings document %1 could not be put back: %2").arg(d.Path, why);
            return false;
        }
    }
    // Shortened only after all have been put back. After a failure the list stays whole, so the
    // call can be repeated, and documents already restored are skipped.
    m_documents.resize(size_t(std::max<qsizetype>(mark, 0)));
    return true;
}

// Lines hold file names without their folder. When one cannot be written the answer is false and
// the rebuild must not start, even if earlier files are already listed.
bool TChangeJournal::AddRebuild(bool memoFile)
{
    for (const dbase::FileReplacement& f : dbase::rebuildReplacements(TablePath(), memoFile))
        if (!Add("rebuild",
                {QFileInfo(f.target).fileName().toUtf8(), QFileInfo(f.replacement).fileName().toUtf8(), "1"}))
            return false;
    return true;
}

bool TChangeJournal::RebuildLeftFiles(bool memoFile) const
{
    for (const dbase::FileReplacement& f : dbase::rebuildReplacements(TablePath(), memoFile))
        if (QFileInfo::exists(f.target + QStringLiteral(".bak")) || QFileInfo::exists(f.replacement))
            return true;
    return false;
}

bool TChangeJournal::Complete(QString* error)
{
    // With no open journal there is nothing left to end, so a repeated call answers true.
    if (!m_file.isOpen())
        return true;
    // Written, not flushed, a change could still be lost: the journal stays for it.
    dbase::DbError flushed;
    if (!dbase::syncTable(TablePath(), &flushed)) {
        if (error)
            *error = flushed.message;
        // Closes without removing: the journal file stays on disk for the recovery, but the folder
        // is free again.
        Close();
        return false;
    }
    return Discard(error);
}

// Does not look at the lines itself. Complete calls it after the flush; any other caller must know
// that no step needs undoing, because the means to undo it go with the file.
bool TChangeJournal::Discard(QString* error)
{
    if (!m_file.isOpen())
        return true;
    bool removed = io::removeFile(Path());
    // Taken right after the removal, before the later calls can change errno.
    const QString reason = io::errnoText(errno);
    // Syncing the folder makes the removal last. Otherwise the journal could be back after a power
    // failure and a finished change be taken for an interrupted one.
    if (removed)
        io::syncFolder(m_folder);
    else
        // An empty journal tells the recovery nothing to do: it only removes it.
        removed = m_file.truncate(0) && m_file.syncData();
    // Only now, since emptying the file needs it open, and the lock should cover the folder until
    // the journal is gone.
    Close();
    if (!removed && error)
        *error = QStringLiteral("The journal %1 cannot be removed: %2").arg(Path(), reason);
    return removed;
}

void TChangeJournal::Leave()
{
    Close();
}

// Clears Current() only when it is this object: a journal that never began may be destroyed while
// another one runs. The lock goes last, after the file is closed.
void TChangeJournal::Close()
{
    if (t_current == this)
        t_current = nullptr;
    m_file.close();
    m_lock.reset();
}

// Checks the lines in order and stops at the first that does not verify. An empty file reads as
// rrRead without entries, which is how a journal emptied by Discard appears.
TChangeJournal::TReadResult TChangeJournal::Read(QList<TJournalEntry>* entries, qint64* complete, QString* error)
{
    entries->clear();
    if (!QFileInfo::exists(Path()))
        return rrNone;
    QByteArray data;
    QString why;
    if (!io::readFile(Path(), &data, &why, kMaxJournalSize)) {
        *error = why;
        return rrUnreadable;
    }
    *complete = data.lastIndexOf('\n') + 1;
    // Only whole lines count: of "a\nb\ncut" the first four bytes are kept, which split into "a",
    // "b" and an empty rest. Without any line end the length is 0 and no line remains.
    QList<QByteArray> lines = data.left(*complete).split('\n');
    lines.removeLast(); // the empty rest after the last line end
    QByteArray previous = m_binding;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype space = line.indexOf(' ');
        const QByteArray mac = line.left(space);
        const QByteArray payload = space < 0 ? QByteArray() : line.mid(space + 1);
        const QByteArray expected = Chain(previous, payload, kJournalTag);
        // Must come before the comparison below: without a key both sides would be "-", and an
        // unverified line would pass as equal.
        if (mac == kNoMac || expected == kNoMac) {
            *error
                = QStringLiteral("The journal %1 cannot be verified: the installation's key is unusable.").arg(Path());
            return rrUnreadable;
        }
        // Only the first line can be told apart this way, because it alone chains directly to the
        // old binding.
        if (i == 0 && !payload.isEmpty() && Chain(m_oldBinding, payload, kOldJournalTag) == mac) {
            *error = QStringLiteral(
                "The journal %1 was written by an earlier version of Kivo, which did not bind it to "
                "the test runs it changes: this version does not act on it, as it could undo later changes; the "
                "earlier version settles it when it starts.")
                         .arg(Path());
            return rrUnreadable;
        }
        // A changed, missing or moved line gives another MAC from that point on. The message
        // counts lines from 1.
        if (space < 0 || payload.isEmpty() || expected != mac) {
            *error = QStringLiteral("The journal %1 is damaged or was not written here: line %2 does not verify.")
                         .arg(Path())
                         .arg(i + 1);
            return rrUnreadable;
        }
        previous = mac;
        // Split first and decoded after, so a blank inside an argument does not divide it: "a%20b"
        // stays one argument.
        const QList<QByteArray> parts = payload.split(' ');
        TJournalEntry entry;
        entry.Verb = parts.first();
        for (qsizetype k = 1; k < parts.size(); ++k)
            entry.Args << QByteArray::fromPercentEncoding(parts[k]);
        entries->append(entry);
    }
    if (!entries->isEmpty() && entries->first().Verb != "begin") {
        *error = QStringLiteral("The journal %1 does not begin with its change.").arg(Path());
        return rrUnreadable;
    }
    if (!entries->isEmpty() && !ActsOnThisState(entries, error))
        return rrUnreadable;
    // Set only once everything has passed, so lines added after Adopt chain to the last verified
    // one.
    m_last = previous;
    return rrRead;
}

bool TChangeJournal::ActsOnThisState(QList<TJournalEntry>* entries, QString* error) const
{
    QByteArray now;
    QString why;
    if (!ReadState(&now, &why)) {
        *error = QStringLiteral("The state of the test runs cannot be read: %1").arg(why);
        return false;
    }
    const TJournalEntry& begin = entries->first();
    // The first line's arguments are kind, run, description, starting token and resulting token.
    // If it leads from A to B and a recovery line names C, the folder may hold B or C; A is
    // accepted only while the first line stands alone.
    QList<QByteArray> named {begin.Arg(4)};
    for (const TJournalEntry& e : *entries)
        if (e.Verb == "recovery")
            named << e.Arg(0);
    if (isToken(now) && named.contains(now))
        return true;
    // The change ended before it wrote its state, so before its first step.
    if (now == begin.Arg(3) && entries->size() == 1)
        return true;
    *error = QStringLiteral("The journal %1 was not written for the test runs as they are now: a later change, or "
                            "another copy of the installation, left it.")
                 .arg(Path());
    return false;
}

TChangeJournal::TReadResult TChangeJournal::Lock(std::chrono::milliseconds wait, QString* error)
{
    if (t_current) {
        *error = QStringLiteral("Another change of the test runs is running.");
        return rrBusy;
    }
    // A lock object is kept only while it holds the folder, since a failed attempt is reset below;
    // its presence therefore means the lock is held.
    if (m_lock)
        return rrRead;
    m_lock = std::make_unique<TRunFolderLock>(m_folder, wait);
    if (m_lock->Locked())
        return rrRead;
    // Asked before the reset, which destroys the object that knows the answer. A folder busy
    // elsewhere answers rrBusy without setting *error.
    const bool busy = m_lock->Busy();
    m_lock.reset();
    if (busy)
        return rrBusy;
    *error = QStringLiteral("The folder %1 cannot be locked.").arg(m_folder);
    return rrUnreadable;
}

TChangeJournal::TReadResult TChangeJournal::Adopt(
    std::chrono::milliseconds wait, QList<TJournalEntry>* entries, QString* error)
{
    entries->clear();
    const TReadResult locked = Lock(wait, error);
    // A folder that cannot be locked and has no journal, such as one that does not exist, gives
    // the recovery nothing to do and is no error.
    if (locked == rrUnreadable && !QFileInfo::exists(Path())) {
        error->clear();
        return rrNone;
    }
    if (locked != rrRead)
        return locked;
    qint64 complete = 0;
    const TReadResult result = Read(entries, &complete, error);
    // Closing here releases the lock that Lock took, also when there simply is no journal.
    if (result != rrRead) {
        entries->clear();
        Close();
        return result;
    }
    // A line cut while being written never happened: the lines that follow take its place.
    qint64 size = 0;
    // Opened without O_CREAT, since the journal must already exist. Bytes after the last whole
    // line are cut off, as a new line would otherwise be joined to the remains.
    if (!m_file.open(Path(), O_WRONLY | O_APPEND) || !m_file.size(&size)
        || (size != complete && !m_file.truncate(complete))) {
        *error = QStringLiteral("The journal %1 cannot be written: %2").arg(Path(), m_file.errorText());
        Close();
        return rrUnreadable;
    }
    // From here on a line written in part is cut back to the end of the verified lines; m_last was
    // already set by Read.
    m_size = complete;
    m_broken = false;
    m_unsettled = false;
    t_current = this;
    return rrRead;
}

} // namespace kivo
