#include "readerlibs/common/RunTables.h"

#include "readerlibs/common/Canonical.h"
#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Files.h"

#include <sodium.h>

#include <charconv>
#include <ctime>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace kivo::krl {

namespace {

std::string runText(int64_t runNo)
{
    return "test run " + std::to_string(runNo);
}

// What tells one state of a file from another: a write changes the change time at least, a replacement the inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// False when the file cannot be looked at, or when its times are whole seconds and recent: a file system that
// keeps no finer times could then hide a write made in the same second.
bool identityOf(const std::string& path, FileIdentity* identity)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    const bool fineTimes = info.st_mtim.tv_nsec != 0 || info.st_ctim.tv_nsec != 0;
    const time_t now = ::time(nullptr);
    return fineTimes || (info.st_mtim.tv_sec < now - 2 && info.st_ctim.tv_sec < now - 2);
}

// The measurement table the last passed check read, for a store of the same run's hash that follows (an open's
// check, then the record change that stores the new hash): the table is read once. Taken only while the file is
// still the one that was read, and by one store only.
struct KeptMeasurement {
    std::string path;
    int64_t runNo = 0;
    FileIdentity identity;
    dbfio::Table table;
};

std::mutex& keptMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<KeptMeasurement>& kept()
{
    static std::optional<KeptMeasurement> table;
    return table;
}

} // namespace

bool loadHashKey(const ReaderConfig& config, HashKey* key, std::string* error)
{
    if (config.hashKeyFile.empty()) {
        *error = "key unusable: readerlib.ini names no HashKeyFile";
        return false;
    }
    return key->load(config.hashKeyFile, error);
}

bool openTestRunTable(
    const ReaderConfig& config, const std::string& runDir, bool writable, dbfio::Table* table, std::string* error)
{
    const std::string path = findNoCase(runDir, config.testRunTable + ".DBF");
    if (path.empty()) {
        *error = "test-run table " + config.testRunTable + " not found in " + runDir;
        return false;
    }
    if (!table->open(path, writable)) {
        *error = "cannot open the test-run table: " + table->error();
        return false;
    }
    if (table->fieldIndex(config.numberField) < 0) {
        *error = "the test-run table has no field " + config.numberField;
        table->close();
        return false;
    }
    return true;
}

std::string measurementTablePath(const std::string& runDir, int64_t runNo)
{
    const std::string name = std::to_string(runNo) + ".DBF";
    const std::string found = findNoCase(runDir, name);
    return found.empty() ? joinPath(runDir, name) : found;
}

bool openMeasurementTable(const std::string& runDir, int64_t runNo, dbfio::Table* table, std::string* error)
{
    if (!table->open(measurementTablePath(runDir, runNo), false)) {
        *error = "cannot open the measurement table of " + runText(runNo) + ": " + table->error();
        return false;
    }
    return true;
}

bool recordNumber(const dbfio::Table& table, int record, int field, int64_t* number)
{
    const std::string text = table.value(record, field);
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, *number);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

int findRunRecord(const dbfio::Table& table, int numberField, int64_t runNo)
{
    int found = -1;
    for (int r = 0; r < table.recordCount(); ++r) {
        int64_t n = 0;
        if (table.isDeleted(r) || !recordNumber(table, r, numberField, &n) || n != runNo)
            continue;
        if (found >= 0)
            return -2;
        found = r;
    }
    return found;
}

bool runHashValue(const HashKey& key, const ReaderConfig& config, dbfio::Table& testRun, int record, int64_t runNo,
    dbfio::Table& measurement, std::string* hex, std::string* error)
{
    std::vector<CanonicalTable> tables;
    tables.push_back(recordImage(testRun, record, config.testRunTable, {config.hashField, config.markField}));
    tables.push_back(tableImage(measurement, std::to_string(runNo)));
    HmacSha256Sink sink(key.data(), HashKey::Size);
    if (!writeCanonicalMessage({kHashTag, true, runNo}, tables, sink, error))
        return false;
    *hex = toHex(sink.final());
    return true;
}

HashCheck checkRunHash(const ReaderConfig& config, const HashKey* key, const std::string& keyError,
    dbfio::Table& testRun, const std::string& runDir, int64_t runNo, std::string* why)
{
    const int record = findRunRecord(testRun, testRun.fieldIndex(config.numberField), runNo);
    if (record < 0) {
        *why = runText(runNo) + (record == -1 ? ": no record" : ": several records");
        return HashCheck::CannotCompute;
    }
    const int hashField = testRun.fieldIndex(config.hashField);
    if (hashField < 0) {
        *why = "the test-run table has no field " + config.hashField;
        return HashCheck::CannotCompute;
    }
    // A run without its measurement table cannot be computed, whether or not a value was ever stored.
    const std::string path = measurementTablePath(runDir, runNo);
    FileIdentity before;
    const bool identified = identityOf(path, &before);
    dbfio::Table measurement;
    if (!openMeasurementTable(runDir, runNo, &measurement, why)) {
        *why = runText(runNo) + ": " + *why;
        return HashCheck::CannotCompute;
    }
    const std::string stored = testRun.value(record, hashField);
    if (stored.empty()) {
        *why = runText(runNo) + ": no hash value stored";
        return HashCheck::NoHash;
    }
    if (!key) {
        *why = keyError;
        return HashCheck::KeyUnusable;
    }
    std::string computed;
    if (!runHashValue(*key, config, testRun, record, runNo, measurement, &computed, why)) {
        *why = runText(runNo) + ": " + *why;
        return HashCheck::CannotCompute;
    }
    if (stored.size() != computed.size() || sodium_memcmp(stored.data(), computed.data(), computed.size()) != 0) {
        *why = runText(runNo) + " was changed: its hash value does not match";
        return HashCheck::Changed;
    }
    FileIdentity after;
    const std::lock_guard<std::mutex> lock(keptMutex());
    kept().reset();
    if (identified && identityOf(path, &after) && after == before && measurement.releaseFile())
        kept() = KeptMeasurement {path, runNo, before, std::move(measurement)};
    return HashCheck::Valid;
}

HashCheck checkRunHash(const ReaderConfig& config, const std::string& runDir, int64_t runNo, std::string* why)
{
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, false, &testRun, why))
        return HashCheck::CannotCompute;
    HashKey key;
    std::string keyError;
    const bool keyOk = loadHashKey(config, &key, &keyError);
    return checkRunHash(config, keyOk ? &key : nullptr, keyError, testRun, runDir, runNo, why);
}

HashStore storeRunHash(const ReaderConfig& config, const std::string& runDir, int64_t runNo, std::string* why)
{
    HashKey key;
    if (!loadHashKey(config, &key, why))
        return HashStore::KeyUnusable;
    dbfio::Table testRun;
    if (!openTestRunTable(config, runDir, true, &testRun, why))
        return HashStore::Unreadable;
    const int record = findRunRecord(testRun, testRun.fieldIndex(config.numberField), runNo);
    if (record < 0) {
        *why = runText(runNo) + (record == -1 ? ": no record" : ": several records");
        return HashStore::Unreadable;
    }
    // The table as the check read it while it is the same file; else as it is now. Taken out under the lock, so that
    // hashing holds up no other check, and used once.
    std::optional<KeptMeasurement> table;
    {
        const std::lock_guard<std::mutex> lock(keptMutex());
        table = std::move(kept());
        kept().reset();
    }
    const std::string path = measurementTablePath(runDir, runNo);
    FileIdentity now;
    if (table && (table->path != path || table->runNo != runNo || !identityOf(path, &now) || !(now == table->identity)))
        table.reset();
    dbfio::Table read;
    dbfio::Table& measurement = table ? table->table : read;
    std::string hex;
    const bool hashed = (table || openMeasurementTable(runDir, runNo, &read, why))
        && runHashValue(key, config, testRun, record, runNo, measurement, &hex, why);
    // Its megabytes go back to the program for what comes after the open.
    table.reset();
    if (!hashed)
        return HashStore::Unreadable;
    if (!testRun.setValue(record, config.hashField, hex)) {
        *why = "cannot store the hash value of " + runText(runNo) + ": " + testRun.error();
        return HashStore::Unreadable;
    }
    if (!testRun.flush()) {
        *why = "cannot write the hash value of " + runText(runNo) + ": " + testRun.error();
        return HashStore::WriteFailed;
    }
    return HashStore::Stored;
}

} // namespace kivo::krl
