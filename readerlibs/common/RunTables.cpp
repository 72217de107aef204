#include "readerlibs/common/RunTables.h"

#include "readerlibs/common/Canonical.h"
#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Files.h"

#include <sodium.h>

#include <charconv>

namespace kivo::krl {

namespace {

std::string runText(int64_t runNo)
{
    return "test run " + std::to_string(runNo);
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
    dbfio::Table measurement;
    std::string hex;
    if (!openMeasurementTable(runDir, runNo, &measurement, why)
        || !runHashValue(key, config, testRun, record, runNo, measurement, &hex, why))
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
