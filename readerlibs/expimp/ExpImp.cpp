#include "readerlibs/expimp/ExpImp.h"

#include "readerlibs/common/Canonical.h"
#include "readerlibs/common/Files.h"
#include "readerlibs/common/Host.h"
#include "readerlibs/common/Ini.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/expimp/RunFile.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kivo::krl {

namespace {

struct Marked {
    int64_t number;
    int record;
};
using NumberPairs = std::vector<std::pair<int64_t, int64_t>>;

int32_t stop(bool* aborted, const std::string& why)
{
    *aborted = true;
    setLastError(why);
    log(KRL_LOG_WARNING, why);
    return KRL_OK;
}

// A change that may have written part of itself fails: the next settle of the folder finishes or undoes it.
int32_t fail(const std::string& why)
{
    setLastError(why);
    log(KRL_LOG_ERROR, why);
    return KRL_E_INTERNAL;
}

// The live records marked "S" for copy and export, in ascending number.
bool markedRuns(const ReaderConfig& config, const dbfio::Table& t, std::vector<Marked>* marked, std::string* why)
{
    const int mark = t.fieldIndex(config.markField);
    const int number = t.fieldIndex(config.numberField);
    if (mark < 0) {
        *why = "the test-run table has no field " + config.markField;
        return false;
    }
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r) || t.value(r, mark) != "S")
            continue;
        int64_t n = 0;
        if (!recordNumber(t, r, number, &n)) {
            *why = "the marked record " + std::to_string(r + 1) + " of the test-run table has no run number";
            return false;
        }
        marked->push_back({n, r});
    }
    std::sort(marked->begin(), marked->end(), [](const Marked& a, const Marked& b) { return a.number < b.number; });
    if (marked->empty()) {
        *why = "no test run is marked";
        return false;
    }
    return true;
}

bool checkMarked(const ReaderConfig& config, const HashKey& key, dbfio::Table& testRun, const std::string& runDir,
    const std::vector<Marked>& marked, const char* verb, std::string* why)
{
    for (const Marked& m : marked) {
        std::string reason;
        if (checkRunHash(config, &key, {}, testRun, runDir, m.number, &reason) != HashCheck::Valid) {
            *why = "test run " + std::to_string(m.number) + " failed its hash check (" + reason + "); no test run was "
                + verb;
            return false;
        }
    }
    return true;
}

// One above the highest number in the table, deleted records included: a deleted run keeps its number until the
// table is packed.
int64_t nextNumber(const dbfio::Table& t, int numberField)
{
    int64_t highest = 0;
    for (int r = 0; r < t.recordCount(); ++r) {
        int64_t n = 0;
        if (recordNumber(t, r, numberField, &n))
            highest = std::max(highest, n);
    }
    return highest + 1;
}

// The new numbers of the sources, in their order, and the map text; false when the map would not fit.
bool newNumbers(const dbfio::Table& testRun, const ReaderConfig& config, const std::vector<int64_t>& sources,
    size_t mapCapacity, NumberPairs* pairs, std::string* map)
{
    const int64_t first = nextNumber(testRun, testRun.fieldIndex(config.numberField));
    for (int64_t source : sources) {
        pairs->emplace_back(source, first + static_cast<int64_t>(pairs->size()));
        *map += (map->empty() ? "" : ";") + std::to_string(source) + ">" + std::to_string(pairs->back().second);
    }
    if (map->size() + 1 <= mapCapacity)
        return true;
    setLastError("the number map needs " + std::to_string(map->size() + 1) + " bytes");
    return false;
}

bool loadKey(const ReaderConfig& config, HashKey* key)
{
    std::string why;
    if (loadHashKey(config, key, &why))
        return true;
    setLastError(why);
    return false;
}

// New runs' measurement tables are written as "<number>.KRN" and take their names only after the test-run table
// holds their records, so that a copy or an import cut short leaves no table that blocks the next one. Before the
// first table, the receipt "<test-run table>.KRJ" says what the change adds: "<copy|import> <record count before>
// <old>new;...>"; a later call finds from it and the test-run table whether the change was done.
//
// A change holds the receipt locked from before it settles the folder until its tables took their names (the new
// receipt keeps the lock its temporary file had from its creation). A settle that cannot take the lock leaves the
// folder alone: the change it would take for one cut short is running.
constexpr std::string_view kNewTableSuffix = ".KRN";
constexpr uint64_t kMaxReceiptSize = 1 << 20;
// How long a change waits for a settle or another change of the folder.
constexpr int kReceiptWaitMs = 10000;

std::string receiptPath(const ReaderConfig& config, const std::string& runDir)
{
    return joinPath(runDir, config.testRunTable + ".KRJ");
}

std::string newTablePath(const std::string& runDir, int64_t number)
{
    return joinPath(runDir, std::to_string(number) + std::string(kNewTableSuffix));
}

struct Receipt {
    std::string kind;
    int64_t recordsBefore = -1;
    NumberPairs pairs;
    std::string map;
};

bool parseNumber(std::string_view text, int64_t* value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size() && *value >= 0;
}

bool parseReceipt(std::string_view text, Receipt* r)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    const size_t a = text.find(' ');
    const size_t b = a == std::string_view::npos ? a : text.find(' ', a + 1);
    if (b == std::string_view::npos)
        return false;
    r->kind = std::string(text.substr(0, a));
    if ((r->kind != "copy" && r->kind != "import") || !parseNumber(text.substr(a + 1, b - a - 1), &r->recordsBefore))
        return false;
    r->map = std::string(text.substr(b + 1));
    std::string_view rest(r->map);
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view pair = rest.substr(0, end);
        const size_t gt = pair.find('>');
        int64_t from = 0, to = 0;
        if (gt == std::string_view::npos || !parseNumber(pair.substr(0, gt), &from)
            || !parseNumber(pair.substr(gt + 1), &to) || to == 0)
            return false;
        r->pairs.emplace_back(from, to);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return !r->pairs.empty();
}

// The measurement tables of new runs; removed again unless they took their names.
class NewTables {
public:
    ~NewTables()
    {
        for (const std::string& p : m_paths)
            ::unlink(p.c_str());
    }
    // Writes "<number>.KRN", never when "<number>.DBF" exists, and opens it.
    bool create(
        const std::string& runDir, int64_t number, std::string_view bytes, dbfio::Table* table, std::string* why)
    {
        const std::string name = std::to_string(number) + ".DBF";
        if (!findNoCase(runDir, name).empty()) {
            *why = "the table " + name + " already exists in " + runDir + " without a test run; nothing was changed";
            return false;
        }
        const std::string path = newTablePath(runDir, number);
        ::unlink(path.c_str()); // left by a change cut short that the receipt no longer names
        if (!writeNewFile(path, bytes, why))
            return false;
        m_paths.push_back(path);
        m_numbers.push_back(number);
        if (!table->open(path, false)) {
            *why = "the measurement table is damaged: " + table->error();
            return false;
        }
        return true;
    }
    // The tables stay for the next settle, which tells from the test-run table whether they are the runs'.
    void keep() { m_paths.clear(); }
    // After the test-run table's commit: every table takes its name.
    bool rename(const std::string& runDir, std::string* why)
    {
        for (size_t i = 0; i < m_paths.size(); ++i) {
            if (::rename(m_paths[i].c_str(), measurementTablePath(runDir, m_numbers[i]).c_str()) != 0) {
                *why = "cannot rename " + m_paths[i] + "; it takes its name when the folder is next settled";
                m_paths.clear();
                return false;
            }
        }
        m_paths.clear();
        syncFolder(runDir);
        return true;
    }

private:
    std::vector<std::string> m_paths;
    std::vector<int64_t> m_numbers;
};

// No new run's table may be there already: a table without its run is nobody's to replace.
bool numbersFree(const std::string& runDir, const NumberPairs& pairs, std::string* why)
{
    for (const auto& [from, to] : pairs) {
        const std::string name = std::to_string(to) + ".DBF";
        if (!findNoCase(runDir, name).empty()) {
            *why = "the table " + name + " already exists in " + runDir + " without a test run; nothing was changed";
            return false;
        }
    }
    return true;
}

// The receipt, locked for a change from its start (created empty when there is none yet). A change that stops
// before it wrote its own receipt removes an empty one it created: a refused change leaves nothing behind.
class HeldReceipt {
public:
    HeldReceipt(const ReaderConfig& config, const std::string& runDir)
        : m_path(receiptPath(config, runDir))
        , m_runDir(runDir)
    { }
    ~HeldReceipt()
    {
        if (m_created && !m_written)
            ::unlink(m_path.c_str());
    }
    HeldReceipt(const HeldReceipt&) = delete;
    HeldReceipt& operator=(const HeldReceipt&) = delete;

    // False with *why when another process holds it for longer than a change waits.
    bool hold(std::string* why)
    {
        m_created = !fileExists(m_path);
        switch (lockFile(m_path, true, kReceiptWaitMs, &m_lock, why)) {
        case LockTake::Locked:
            return true;
        case LockTake::Busy:
            *why = "another process copies or imports test runs into " + m_runDir + " now; nothing was changed";
            return false;
        default:
            return false;
        }
    }
    const FileLock& lock() const { return m_lock; }
    // Writes the receipt of the change before its first table; the lock passes to the new receipt.
    bool write(const char* kind, int recordsBefore, const std::string& map, std::string* why)
    {
        m_written = writeFileAtomically(
            m_path, std::string(kind) + " " + std::to_string(recordsBefore) + " " + map + "\n", why, &m_lock);
        return m_written;
    }

private:
    std::string m_path;
    std::string m_runDir;
    FileLock m_lock;
    bool m_created = false;
    bool m_written = false;
};

// Settles the folder from the receipt the caller holds locked. An empty receipt (locked by a change before it
// wrote its first) tells of nothing.
int32_t settleLocked(
    const ReaderConfig& config, const std::string& runDir, const FileLock& lock, int32_t* result, std::string* receipt)
{
    *result = KRL_RECOVER_NOTHING;
    receipt->clear();
    const std::string path = receiptPath(config, runDir);
    std::string text, why;
    Receipt r;
    const bool read = readLockedFile(lock, kMaxReceiptSize, &text, &why);
    if (read && text.empty())
        return KRL_OK;
    if (!read || !parseReceipt(text, &r)) {
        *result = KRL_RECOVER_UNREADABLE;
        setLastError("the receipt " + path + " does not read" + (why.empty() ? std::string() : ": " + why));
        return KRL_OK;
    }
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, false, &testRun, &why)) {
        setLastError(why);
        return KRL_E_INTERNAL;
    }
    const int numberField = testRun.fieldIndex(config.numberField);
    // Done when the test-run table holds a record of every new run: its commit is one write.
    bool done = true;
    for (const auto& [from, to] : r.pairs)
        done = done && findRunRecord(testRun, numberField, to) >= 0;
    testRun.close();
    bool moved = false;
    for (const auto& [from, to] : r.pairs) {
        const std::string temp = newTablePath(runDir, to);
        if (!fileExists(temp))
            continue;
        moved = true;
        const std::string table = measurementTablePath(runDir, to);
        if (done && !fileExists(table)) {
            if (::rename(temp.c_str(), table.c_str()) != 0) {
                setLastError("cannot rename " + temp + " to " + table);
                return KRL_E_INTERNAL;
            }
        } else if (::unlink(temp.c_str()) != 0) {
            setLastError("cannot remove " + temp);
            return KRL_E_INTERNAL;
        }
    }
    if (moved) {
        syncFolder(runDir);
        log(KRL_LOG_WARNING,
            "a " + r.kind + " cut short in " + runDir + " was " + (done ? "finished" : "undone") + " (" + r.map + ")");
        *result = done ? KRL_RECOVER_FINISHED : KRL_RECOVER_UNDONE;
    }
    *receipt = r.kind + " " + std::to_string(r.recordsBefore) + " " + (done ? "done" : "undone") + " " + r.map;
    return KRL_OK;
}

} // namespace

int32_t settleRunFolder(const ReaderConfig& config, const std::string& runDir, int32_t* result, std::string* receipt)
{
    *result = KRL_RECOVER_NOTHING;
    receipt->clear();
    // A receipt's temporary file is locked by its writer until it takes the receipt's name.
    removeStaleTemps(runDir, config.testRunTable + ".KRJ");
    FileLock lock;
    std::string why;
    switch (lockFile(receiptPath(config, runDir), false, 0, &lock, &why)) {
    case LockTake::Missing:
        return KRL_OK;
    case LockTake::Busy:
        *result = KRL_RECOVER_BUSY;
        setLastError("another process copies or imports test runs into " + runDir + " now");
        return KRL_OK;
    case LockTake::Failed:
        setLastError(why);
        return KRL_E_INTERNAL;
    case LockTake::Locked:
        break;
    }
    return settleLocked(config, runDir, lock, result, receipt);
}

namespace {

// Drops the table's unwritten changes unless committed, before the table closes (closing would write them).
class PendingChanges {
public:
    explicit PendingChanges(dbfio::Table& table)
        : m_table(table)
    { }
    ~PendingChanges()
    {
        if (!m_committed)
            m_table.discardChanges();
    }
    bool commit(std::string* why)
    {
        if (!m_table.flush()) {
            *why = "cannot write the test-run table: " + m_table.error();
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    dbfio::Table& m_table;
    bool m_committed = false;
};

bool storeNewHash(const HashKey& key, const ReaderConfig& config, dbfio::Table& testRun, int record, int64_t number,
    dbfio::Table& measurement, std::string* why)
{
    std::string hex;
    if (!runHashValue(key, config, testRun, record, number, measurement, &hex, why))
        return false;
    if (!testRun.setValue(record, config.hashField, hex)) {
        *why = testRun.error();
        return false;
    }
    return true;
}

// The record as the exchange file carries it: every field but the hash and the mark, as the hash reads it.
bool recordPacket(const ReaderConfig& config, dbfio::Table& t, int record, RecordPacket* packet, std::string* why)
{
    const std::string_view raw = t.raw(record);
    for (size_t i = 0; i < t.fields().size(); ++i) {
        const dbfio::Field& f = t.fields()[i];
        if (equalsNoCase(f.name, config.hashField) || equalsNoCase(f.name, config.markField))
            continue;
        packet->fields.push_back({f.name, f.type, f.length, f.decimals});
        const std::optional<std::string_view> bytes = fieldBytes(f, raw);
        if (!bytes || f.type != 'M') {
            packet->values.emplace_back(bytes);
            continue;
        }
        std::string text;
        if (!t.memoBytes(record, static_cast<int>(i), &text)) {
            *why = "field " + f.name + ": " + t.error();
            return false;
        }
        packet->values.emplace_back(std::move(text));
    }
    return true;
}

bool isNumberText(std::string_view s)
{
    size_t i = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
    size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            ++digits;
    if (digits > 0 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        size_t exponent = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            ++exponent;
        if (exponent == 0)
            return false;
    }
    return digits > 0 && i == s.size();
}

// Whether the bytes can stand in the field as they are.
bool valueFits(const dbfio::Field& f, const std::string& bytes, std::string* why)
{
    bool ok = true;
    switch (f.type) {
    case 'C':
        ok = static_cast<int>(bytes.size()) <= f.length;
        break;
    case 'N':
    case 'F':
        ok = static_cast<int>(bytes.size()) <= f.length && isNumberText(bytes);
        break;
    case 'L':
        ok = bytes.size() == 1 && std::string_view("TtFfYyNn?").find(bytes[0]) != std::string_view::npos;
        break;
    case 'D':
        ok = bytes.size() == 8 && bytes.find_first_not_of("0123456789") == std::string::npos;
        break;
    case 'M':
        ok = bytes.empty() || (bytes.back() != '\x1A' && bytes.find("\x1A\x1A") == std::string::npos);
        break;
    }
    if (!ok)
        *why = "the value of field " + f.name + " does not fit the test-run table";
    return ok;
}

// Checks an imported record against the test-run table before anything is written.
bool checkImportedRecord(
    const ReaderConfig& config, const dbfio::Table& testRun, const RunFileEntry& run, std::string* why)
{
    const RecordPacket& p = run.record;
    for (size_t i = 0; i < p.fields.size(); ++i) {
        const std::string& name = p.fields[i].name;
        if (!p.values[i] || equalsNoCase(name, config.hashField) || equalsNoCase(name, config.markField))
            continue;
        if (equalsNoCase(name, config.numberField)) {
            int64_t n = 0;
            auto r = std::from_chars(p.values[i]->data(), p.values[i]->data() + p.values[i]->size(), n);
            if (r.ec != std::errc() || r.ptr != p.values[i]->data() + p.values[i]->size() || n != run.source) {
                *why = "its record carries another number than its manifest";
                return false;
            }
            continue;
        }
        const int target = testRun.fieldIndex(name);
        if (target < 0) {
            *why = "the test-run table has no field " + name + " for its value";
            return false;
        }
        if (!valueFits(testRun.fields()[static_cast<size_t>(target)], *p.values[i], why))
            return false;
    }
    return true;
}

bool fillImportedRecord(
    const ReaderConfig& config, dbfio::Table& testRun, int record, const RecordPacket& p, std::string* why)
{
    for (size_t i = 0; i < p.fields.size(); ++i) {
        const std::string& name = p.fields[i].name;
        if (!p.values[i] || equalsNoCase(name, config.hashField) || equalsNoCase(name, config.markField)
            || equalsNoCase(name, config.numberField))
            continue;
        const int target = testRun.fieldIndex(name);
        const bool ok = testRun.fields()[static_cast<size_t>(target)].type == 'M'
            ? testRun.setMemoBytes(record, target, *p.values[i])
            : testRun.setBytes(record, target, *p.values[i]);
        if (!ok) {
            *why = testRun.error();
            return false;
        }
    }
    return true;
}

// The new numbers of the sources, and the receipt a copy or an import writes before its first table: the folder
// settled first, the new numbers free, the receipt holding the number map. KRL_OK with *aborted unset lets the
// change go on.
int32_t beginChange(const ReaderConfig& config, const std::string& runDir, HeldReceipt& held,
    const dbfio::Table& testRun, const std::vector<int64_t>& sources, size_t mapCapacity, const char* kind,
    bool* aborted, NumberPairs* pairs, std::string* map, std::string* why)
{
    if (!newNumbers(testRun, config, sources, mapCapacity, pairs, map))
        return KRL_E_ARGUMENT;
    int32_t settled = 0;
    std::string receipt;
    if (settleLocked(config, runDir, held.lock(), &settled, &receipt) != KRL_OK || settled == KRL_RECOVER_UNREADABLE
        || !numbersFree(runDir, *pairs, why) || !held.write(kind, testRun.recordCount(), *map, why))
        return stop(aborted, why->empty() ? lastError() : *why);
    return KRL_OK;
}

} // namespace

int32_t copyRuns(
    const ReaderConfig& config, const std::string& runDir, size_t mapCapacity, bool* aborted, std::string* numberMap)
{
    *aborted = false;
    numberMap->clear();
    HashKey key;
    if (!loadKey(config, &key))
        return KRL_E_CONFIG;
    std::string why;
    HeldReceipt held(config, runDir);
    if (!held.hold(&why))
        return stop(aborted, why);
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, true, &testRun, &why))
        return stop(aborted, why);
    PendingChanges pending(testRun);
    std::vector<Marked> marked;
    if (!markedRuns(config, testRun, &marked, &why)
        || !checkMarked(config, key, testRun, runDir, marked, "copied", &why))
        return stop(aborted, why);

    const int numberField = testRun.fieldIndex(config.numberField);
    const int markField = testRun.fieldIndex(config.markField);
    std::vector<int64_t> sources;
    for (const Marked& m : marked)
        sources.push_back(m.number);
    NumberPairs pairs;
    std::string map;
    if (const int32_t begun
        = beginChange(config, runDir, held, testRun, sources, mapCapacity, "copy", aborted, &pairs, &map, &why);
        begun != KRL_OK || *aborted)
        return begun;
    NewTables tables;
    for (size_t k = 0; k < marked.size(); ++k) {
        const Marked& m = marked[k];
        const int64_t number = pairs[k].second;
        const std::string where = "copy of test run " + std::to_string(m.number) + ": ";
        std::string bytes;
        dbfio::Table copy;
        if (!readFile(measurementTablePath(runDir, m.number), kMaxRunMemberSize, &bytes, &why)
            || !tables.create(runDir, number, bytes, &copy, &why))
            return stop(aborted, where + why);
        const std::string raw(testRun.raw(m.record));
        const int record = testRun.appendRecord(raw);
        bool ok = testRun.setNumber(record, numberField, static_cast<double>(number))
            && testRun.setBytes(record, markField, "");
        for (size_t f = 0; ok && f < testRun.fields().size(); ++f) {
            if (testRun.fields()[f].type != 'M')
                continue;
            std::string text;
            ok = testRun.memoBytes(m.record, static_cast<int>(f), &text)
                && testRun.setMemoBytes(record, static_cast<int>(f), text);
        }
        if (!ok)
            return stop(aborted, where + testRun.error());
        if (!storeNewHash(key, config, testRun, record, number, copy, &why))
            return stop(aborted, where + why);
    }
    if (!pending.commit(&why)) {
        tables.keep();
        return fail(why);
    }
    if (!tables.rename(runDir, &why))
        return fail(why);
    *numberMap = map;
    log(KRL_LOG_INFO, "test runs copied (" + map + ")");
    return KRL_OK;
}

int32_t exportRuns(const ReaderConfig& config, const std::string& runDir, const std::string& fileName, bool* aborted)
{
    *aborted = false;
    HashKey key;
    if (!loadKey(config, &key))
        return KRL_E_CONFIG;
    std::string why;
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, false, &testRun, &why))
        return stop(aborted, why);
    std::vector<Marked> marked;
    if (!markedRuns(config, testRun, &marked, &why)
        || !checkMarked(config, key, testRun, runDir, marked, "exported", &why))
        return stop(aborted, why);

    std::string path;
    bool chosen = false;
    const int32_t status = chooseFile(true, "Export test runs", fileName, &path, &chosen);
    if (status != KRL_OK)
        return status;
    if (!chosen) {
        *aborted = true;
        return KRL_OK;
    }
    if (path.front() != '/') {
        setLastError("the chosen file is no absolute path: " + path);
        return KRL_E_ARGUMENT;
    }

    std::vector<RunFileEntry> runs;
    for (const Marked& m : marked) {
        RunFileEntry run;
        run.source = m.number;
        if (!recordPacket(config, testRun, m.record, &run.record, &why)
            || !readFile(measurementTablePath(runDir, m.number), kMaxRunMemberSize, &run.table, &why))
            return stop(aborted, "test run " + std::to_string(m.number) + ": " + why);
        runs.push_back(std::move(run));
    }
    std::string bytes;
    if (!writeRunFile(runs, nowUtc(), &bytes, &why) || !writeFileAtomically(path, bytes, &why))
        return stop(aborted, "the exchange file was not written: " + why);
    log(KRL_LOG_INFO, std::to_string(runs.size()) + " test run(s) exported to " + path);
    return KRL_OK;
}

int32_t importRuns(const ReaderConfig& config, const std::string& runDir, const std::string& filePath,
    size_t mapCapacity, bool* aborted, std::string* numberMap)
{
    *aborted = false;
    numberMap->clear();
    HashKey key;
    if (!loadKey(config, &key))
        return KRL_E_CONFIG;
    std::string why;
    std::string path = filePath;
    if (path.empty()) {
        bool chosen = false;
        const int32_t status = chooseFile(false, "Import test runs", "", &path, &chosen);
        if (status != KRL_OK)
            return status;
        if (!chosen) {
            *aborted = true;
            return KRL_OK;
        }
    }
    if (path.front() != '/') {
        setLastError("the exchange file is no absolute path: " + path);
        return KRL_E_ARGUMENT;
    }
    const std::string refused = "the file " + path + " was not imported: ";
    std::string bytes;
    std::vector<RunFileEntry> runs;
    if (!readFile(path, kMaxRunFileSize, &bytes, &why) || !readRunFile(bytes, &runs, &why))
        return stop(aborted, refused + why);
    bytes.clear();

    HeldReceipt held(config, runDir);
    if (!held.hold(&why))
        return stop(aborted, why);
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, true, &testRun, &why))
        return stop(aborted, why);
    PendingChanges pending(testRun);
    if (testRun.fieldIndex(config.hashField) < 0)
        return stop(aborted, "the test-run table has no field " + config.hashField);
    for (const RunFileEntry& run : runs)
        if (!checkImportedRecord(config, testRun, run, &why))
            return stop(aborted, refused + "test run " + std::to_string(run.source) + ": " + why);

    const int numberField = testRun.fieldIndex(config.numberField);
    std::vector<int64_t> sources;
    for (const RunFileEntry& run : runs)
        sources.push_back(run.source);
    NumberPairs pairs;
    std::string map;
    if (const int32_t begun
        = beginChange(config, runDir, held, testRun, sources, mapCapacity, "import", aborted, &pairs, &map, &why);
        begun != KRL_OK || *aborted)
        return begun;
    NewTables tables;
    for (size_t k = 0; k < runs.size(); ++k) {
        const RunFileEntry& run = runs[k];
        const int64_t number = pairs[k].second;
        const std::string where = refused + "test run " + std::to_string(run.source) + ": ";
        dbfio::Table table;
        if (!tables.create(runDir, number, run.table, &table, &why))
            return stop(aborted, where + why);
        if (std::any_of(
                table.fields().begin(), table.fields().end(), [](const dbfio::Field& f) { return f.type == 'M'; }))
            return stop(aborted, where + "its measurement table has memo fields, which the file cannot carry");
        const int record = testRun.appendRecord();
        if (!testRun.setNumber(record, numberField, static_cast<double>(number))
            || !fillImportedRecord(config, testRun, record, run.record, &why))
            return stop(aborted, where + (why.empty() ? testRun.error() : why));
        if (!storeNewHash(key, config, testRun, record, number, table, &why))
            return stop(aborted, where + why);
    }
    if (!pending.commit(&why)) {
        tables.keep();
        return fail(why);
    }
    if (!tables.rename(runDir, &why))
        return fail(why);
    *numberMap = map;
    log(KRL_LOG_INFO, "test runs imported from " + path + " (" + map + ")");
    return KRL_OK;
}

} // namespace kivo::krl
