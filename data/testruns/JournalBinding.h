#pragma once
// What binds a change's journal (data/testruns/ChangeJournal.h) to the records and files it touches. A run's record
// is in a state the journal knows when it holds the values of one of the journal's images of it ("image"), the
// values a step was about to write over such an image ("expect", a field the step writes unforeseen matching any
// value), the values the journal noted ("state"), or is gone where the change removes it ("drop", "expect <run> -").
// A settings document is as the change found it or as it left it ("document"). The state of a record leaves out
// its hash value, which follows the other values, and its export mark, which the hash leaves out too.
//
// The recovery acts on a journal only while every record and document it names is in such a state: a journal put
// back after later changes (with its state file or without) is refused, whatever else it carries. The memo file's
// size ("memo") needs no state of its own: the blocks past it are taken back only while no record points to one.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace kivo {

struct TJournalEntry;
class TRunRecordNames;

// A record's state: each field's name and the digest of its text, in table order; "?" stands for any value.
using TRecordState = QList<QPair<QString, QByteArray>>;

// The digest of one field's text.
QByteArray FieldTextDigest(const QString& text);
// The digest of a whole state (no field "?").
QByteArray RecordStateDigest(const TRecordState& state);

// The state of the run's record as it stands; *present false when the run has no single live record. False with
// *error when the table or the record cannot be read.
bool ReadRunState(const QString& tablePath, const TRunRecordNames& names, int32_t run, bool* present,
    TRecordState* state, QString* error);

// A value a step is about to write: the field and the text it will read back as; none when that cannot be told.
struct TExpectedValue {
    QString Field;
    std::optional<QString> Text;
};

// Whether the run's record holds, whole and exactly, what the steps after the image at entries[image] were about
// to write over it: the write they began landed. False when a step wrote a field unforeseen or removed the run.
bool RecordAsExpected(const QList<TJournalEntry>& entries, qint64 image, const QString& tablePath,
    const TRunRecordNames& names, int32_t run);

// The file of a settings document a journal names (its database and document); empty when the names are none.
QString JournalDocumentPath(const QString& database, const QString& document);

// Whether every record and document the journal names is in a state it knows; false with *why naming the first
// that is not, or why it could not be read.
bool JournalFitsFolder(
    const QList<TJournalEntry>& entries, const QString& tablePath, const TRunRecordNames& names, QString* why);

} // namespace kivo
