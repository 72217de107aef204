#pragma once
// Raw dBASE table (.DBF) and memo (.DBT) access for the reader libraries and the demo generator. Qt-free and
// independent of the program's engine: each side reads what the other writes. Texts are UTF-8 in this interface
// and CP-1252 in the files.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivo::dbfio {

// Leaves the elements a resize makes uninitialised: a table's records are read into at once, and zero-filling
// megabytes first costs a pass over them.
template <class T> struct UninitialisedAllocator : std::allocator<T> {
    UninitialisedAllocator() = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept { }
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

enum class Level {
    Dbase3, // 32-byte header, 32-byte descriptors, names up to 10 characters
    Dbase7 // 68-byte header, 48-byte descriptors, names up to 31 characters
};

struct Field {
    std::string name; // as stored (this library writes upper-case names), converted to UTF-8
    char type = 'C'; // C N F L D M
    int length = 0;
    int decimals = 0;
    int offset = 0; // inside the record, counting the deletion byte; set by the table
};

class Table {
public:
    Table() = default;
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&& other) noexcept;
    Table& operator=(Table&& other) noexcept;

    // Writes an empty table (and its memo file when a field is M) and opens it for writing. Existing files are
    // replaced. New files are named as given; a path without extension gets ".DBF".
    bool create(const std::string& path, Level level, std::vector<Field> fields);
    // Opens an existing table; the memo file is found beside it (extension .DBT in any case).
    bool open(const std::string& path, bool writable);
    // Writes pending changes (flush) and closes.
    bool close();
    bool isOpen() const { return m_fd >= 0; }
    // Closes the file of a table opened for reading and keeps its fields and records as read: the table then
    // answers reads of its records, without memo texts. False, releasing nothing, for a table open for writing or
    // with a memo file.
    bool releaseFile();
    // The last failure, in plain words.
    const std::string& error() const { return m_error; }

    Level level() const { return m_level; }
    const std::vector<Field>& fields() const { return m_fields; }
    // Without regard to case in ASCII letters; -1 when there is no such field.
    int fieldIndex(std::string_view name) const;
    int recordCount() const { return static_cast<int>(m_records.size() / m_recordLength); }
    int recordLength() const { return static_cast<int>(m_recordLength); }

    // The record's bytes, the deletion byte first.
    std::string_view raw(int record) const;
    bool isDeleted(int record) const;
    // The stored text: C without trailing blanks, the other types without any blanks (a memo field gives its
    // block number). Empty for an out-of-range argument.
    std::string value(int record, int field) const;
    std::string value(int record, std::string_view field) const { return value(record, fieldIndex(field)); }
    // A memo field's text; an empty field gives "". False (with error()) for a damaged memo.
    bool memo(int record, int field, std::string* text);
    // The same as stored: CP-1252 bytes up to the end mark.
    bool memoBytes(int record, int field, std::string* bytes);

    // Changes in memory; flush() writes them.
    int appendRecord(); // a blank record; its index
    // A copy of a record of the same layout (deletion byte first); -1 when the length differs.
    int appendRecord(std::string_view raw);
    // C: left-aligned; N/F: a number text, written right-aligned with the declared decimals; L: T/F/Y/N/?;
    // D: YYYYMMDD or YYYY-MM-DD; M: like setMemo. Empty text blanks the field. A value that does not fit fails.
    bool setValue(int record, int field, std::string_view text);
    bool setValue(int record, std::string_view field, std::string_view text)
    {
        return setValue(record, fieldIndex(field), text);
    }
    bool setNumber(int record, int field, double value);
    bool setNumber(int record, std::string_view field, double value)
    {
        return setNumber(record, fieldIndex(field), value);
    }
    // Appends the text to the memo file at once (flushed before flush() writes the pointer) and points the field
    // to it; an empty text blanks the field.
    bool setMemo(int record, int field, std::string_view text);
    // The same with CP-1252 bytes. They cannot end with 0x1A or hold 0x1A 0x1A, which would end the text early.
    bool setMemoBytes(int record, int field, std::string_view bytes);
    // Stores CP-1252 bytes unchanged: C left-aligned, the other types right-aligned, blank-padded; empty blanks
    // the field. Bytes that do not fit fail; so does a memo field (setMemoBytes).
    bool setBytes(int record, int field, std::string_view bytes);
    void setDeleted(int record, bool deleted);
    // Changed records in place, appended records at the end, then the record count and date in the header.
    bool flush();
    // Drops what flush() has not written: appended records go, changed records are read again. Memo texts already
    // appended stay in the memo file, unreferenced.
    bool discardChanges();

private:
    bool fail(std::string text);
    bool readHeader();
    bool lockRange(int64_t start, int64_t length, short type);
    void unlockRange(int64_t start, int64_t length);
    bool openMemo(bool create);
    // The field's bytes of a record from `at` on: `bytes`, blank-padded to `length`.
    void overwrite(size_t at, int length, std::string_view bytes);

    int m_fd = -1;
    int m_memoFd = -1;
    bool m_writable = false;
    std::string m_path;
    std::string m_error;
    Level m_level = Level::Dbase3;
    uint8_t m_version = 0x03;
    std::vector<Field> m_fields;
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 1;
    uint32_t m_storedCount = 0;
    std::vector<char, UninitialisedAllocator<char>> m_records;
    std::vector<bool> m_dirty;
};

// CP-1252 <-> UTF-8. A character CP-1252 lacks makes utf8ToCp1252 fail (ok = false, result empty).
std::string utf8ToCp1252(std::string_view text, bool* ok = nullptr);
std::string cp1252ToUtf8(std::string_view bytes);
// Right-aligned, exactly `decimals` decimals, halves to even; fails (ok = false) when it does not fit.
std::string formatNumber(double value, int length, int decimals, bool* ok = nullptr);

} // namespace kivo::dbfio
