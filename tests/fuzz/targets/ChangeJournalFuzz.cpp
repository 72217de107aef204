// A change journal and its state file in any shape a crash, a restore or a sync tool can leave them, read as the
// recovery reads them, over a small test-run table. The input's first byte chooses the form: even, the rest after the
// state file's line is the journal as it stands; odd, its lines are the payloads of a journal that verifies, chained
// under a fixed key as the program writes them, so that the reader's parsing, the state check and the binding to the
// records (record images decoded, memo pointers followed) are reached. Whatever the bytes: nothing crashes, a journal
// is acted on only when it begins with its change and every whole line verifies, a line cut while being written is
// left out (and only that), and the binding answers the same when asked twice.
#include "core/users/InstallationKey.h"
#include "data/dbase/DbfEngine.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/JournalBinding.h"
#include "data/testruns/RunRecordChange.h"
#include "tests/support/FuzzCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

#include <chrono>
#include <cstdint>

#include <sys/stat.h>

using namespace kivo;

namespace {

const QString kTable = QStringLiteral("TESTRUN");
const QString kWindowsFolder = QStringLiteral("C:\\Users\\Operator1\\Data\\");
const QByteArray kTag = QByteArrayLiteral("KIVO-JNL/3");

// The folder with its test-run table (runs 3 and 5, each with an audit memo) and the key of the seeds: 32 bytes 0xCC.
struct Folder {
    QTemporaryDir dir;
    TInstallationKey key;

    Folder()
    {
        FUZZ_CHECK(dir.isValid() && sodium_init() >= 0);
        const QString keyPath = dir.filePath(QStringLiteral("kivo-hash.key"));
        QFile f(keyPath);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write("kivo-hmac-sha256/1\n" + QByteArray(64, 'c') + "\n");
        f.close();
        ::chmod(QFile::encodeName(keyPath).constData(), 0600);
        key = TInstallationKey::LoadFile(keyPath);
        FUZZ_CHECK(key.IsValid());
        dbase::DbError error;
        FUZZ_CHECK(dbase::createTable(TablePath(),
            {{QStringLiteral("NR"), dbase::FieldType::Numeric, 4, 0},
                {QStringLiteral("COMMENT"), dbase::FieldType::Character, 10, 0},
                {QStringLiteral("AUDIT"), dbase::FieldType::Memo, 10, 0},
                {QStringLiteral("AMHV"), dbase::FieldType::Character, 8, 0},
                {QStringLiteral("SELEXP"), dbase::FieldType::Character, 1, 0}},
            dbase::TableLevel::Dbase3, &error));
        dbase::DbfTable t;
        FUZZ_CHECK(t.open(TablePath(), dbase::OpenMode::ReadWrite));
        for (int run : {3, 5}) {
            FUZZ_CHECK(t.append() && t.setNumber(QStringLiteral("NR"), run)
                && t.setText(QStringLiteral("COMMENT"), QStringLiteral("first"))
                && t.setText(QStringLiteral("AUDIT"), QStringLiteral("entry of %1").arg(run)) && t.post());
        }
    }
    QString TablePath() const { return dir.filePath(kTable); }
    QString JournalPath() const { return dir.filePath(TChangeJournal::FileName(kTable)); }
    QString StatePath() const { return dir.filePath(TChangeJournal::StateFileName(kTable)); }
};

Folder& folder()
{
    static Folder f;
    return f;
}

QByteArray mac(const QByteArray& previous, const QByteArray& payload)
{
    const QByteArray message = kTag + '\n' + previous + '\n' + payload;
    unsigned char out[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(
        out, reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()), folder().key.Data());
    return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
}

// The payload lines as a journal that verifies, each line ending but perhaps the last.
QByteArray signedJournal(const QByteArray& payloads)
{
    QByteArray previous = kTag + ' ' + kWindowsFolder.toUpper().toUtf8() + '|' + kTable.toUtf8();
    QByteArray journal;
    const QList<QByteArray> lines = payloads.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray m = mac(previous, lines[i]);
        journal += m + ' ' + lines[i];
        if (i + 1 < lines.size())
            journal += '\n';
        previous = m;
    }
    return journal;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Folder& f = folder();
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const bool sign = (data[0] & 1) != 0;
    const qsizetype end = input.indexOf('\n');
    const QByteArray state = end < 0 ? input : input.left(end);
    const QByteArray rest = end < 0 ? QByteArray() : input.mid(end + 1);
    const QByteArray journalBytes = sign ? signedJournal(rest) : rest;
    write(f.StatePath(), state);
    write(f.JournalPath(), journalBytes);

    TChangeJournal journal(f.dir.path(), kTable, kWindowsFolder, f.key);
    QList<TJournalEntry> entries;
    QString why;
    const TChangeJournal::TReadResult result = journal.Adopt(std::chrono::milliseconds(0), &entries, &why);
    if (result != TChangeJournal::rrRead) {
        FUZZ_CHECK(entries.isEmpty());
        FUZZ_CHECK(result != TChangeJournal::rrUnreadable || !why.isEmpty());
        FUZZ_CHECK(read(f.JournalPath()) == journalBytes); // refused journals stay as they are
        return 0;
    }
    // Acted on: it begins with its change (or tells nothing), every whole line is an entry, and a last line cut
    // short is gone.
    const qsizetype whole = journalBytes.lastIndexOf('\n') + 1;
    FUZZ_CHECK(entries.isEmpty() == (whole == 0));
    FUZZ_CHECK(entries.isEmpty() || entries.first().Verb == "begin");
    FUZZ_CHECK(entries.size() == journalBytes.left(whole).count('\n'));
    journal.Leave();
    FUZZ_CHECK(read(f.JournalPath()) == journalBytes.left(whole));

    TRunRecordNames names(nullptr);
    names.Table = kTable;
    names.NumberField = QStringLiteral("NR");
    QString first;
    QString second;
    const bool fits = JournalFitsFolder(entries, f.TablePath(), names, &first);
    FUZZ_CHECK(fits == JournalFitsFolder(entries, f.TablePath(), names, &second));
    FUZZ_CHECK(first == second && (fits || !first.isEmpty()));
    return 0;
}
