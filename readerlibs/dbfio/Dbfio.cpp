/*
 * Keeps a dBASE table in memory and moves it to and from its file, with long texts in a memo file
 * beside it. open() checks the header and loads all records into m_records; the getters and
 * setters then work on that buffer, and setters flag the touched record in m_dirty. flush() writes
 * the flagged records back under a lock, then the end mark and the header with the new count;
 * close() flushes first when the table is writable. Memo text is different: it goes to the memo
 * file as soon as it is set, and only the block number stored in the record waits for flush().
 * Opening, setting and flushing report failure by returning false with the reason in m_error.
 */
#include "readerlibs/dbfio/Dbfio.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::dbfio {

namespace {

// An open table holds a shared lock on this single byte. It does not overlap bytes 0 to 31, which
// are locked exclusively for writing, so a writer can get its lock while others have the table
// open. A lock may cover a byte past the end of the file.
constexpr int64_t kOpenLockByte = 0x40000000;
constexpr int kLockAttempts = 10;
// The number stored in a memo field counts blocks of this size from the start of the memo file.
constexpr int kMemoBlock = 512;

// CP-1252 0x80..0x9F; 0 marks the five unassigned bytes, which map to the C1 control of the same value.
constexpr char16_t kHighTable[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178};

// Handles code points up to 0xFFFF, in at most three bytes, which covers everything kHighTable can
// hold. For example 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Opens an existing file only when it is a regular one: O_NONBLOCK keeps a FIFO put in its place from holding the
// open until a writer comes. -1 with *why otherwise.
int openRegular(const std::string& path, int flags, std::string* why)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st { };
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // will be used even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = path + ": not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// pread may return fewer bytes than asked, so this loops until the range is complete. Reaching the
// end of the file first counts as failure; callers therefore never work on a partly filled buffer
// after a true result.
bool preadAll(int fd, char* buf, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pread(fd, buf, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Continues after short writes and retries interrupted ones. A false result can still leave the
// first part of the range written.
bool pwriteAll(int fd, const char* buf, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, buf, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// The cast on the top byte keeps the shift unsigned; as an int, a byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putLe32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLe16(char* p, uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

// Changes ASCII letters only and ignores the locale, so bytes from 0x80 up, such as parts of UTF-8
// sequences, pass through untouched.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Strips trailing spaces and zero bytes in any case, leading spaces only on request. Text made of
// nothing else comes back empty, which callers take as "no value".
std::string trimmed(std::string_view s, bool leading)
{
    size_t b = 0, e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    if (leading)
        while (b < e && s[b] == ' ')
            ++b;
    return std::string(s.substr(b, e - b));
}

// A strict decimal number: sign, digits, optional point and digits, optional exponent.
bool parseNumber(std::string_view s, double* out)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." or a
    // lone sign fails.
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    if (i != s.size())
        return false;
    // from_chars accepts a leading minus but no plus, so the plus is skipped. The checks above
    // have already shown that the text is not empty.
    const char* b = s.data();
    if (*b == '+')
        ++b;
    // The syntax is already proven, so what can still fail here is the range: "1e999" is rejected
    // rather than turned into infinity.
    auto r = std::from_chars(b, s.data() + s.size(), *out);
    return r.ec == std::errc() && std::isfinite(*out);
}

// The memo file beside a table: same name, extension .DBT in any case.
std::string memoPathFor(const std::string& dbfPath, bool forCreate)
{
    namespace fs = std::filesystem;
    fs::path p(dbfPath);
    std::string ext = p.extension().string();
    // The case of the first letter after the dot decides: "a.dbf" gives "a.dbt", "A.DBF" gives
    // "A.DBT". For a bare "." extension, ext[1] is the string's terminating zero, which is not a
    // lower-case letter.
    bool lower = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
    fs::path memo = p;
    memo.replace_extension(lower ? ".dbt" : ".DBT");
    if (forCreate)
        return memo.string();
    std::error_code ec;
    if (fs::exists(memo, ec))
        return memo.string();
    // On a case-sensitive file system the name may differ in case from the guess, so the directory
    // is searched without regard to case. If nothing matches, the guess is returned and the
    // caller's open reports it as missing.
    std::string want = upper(memo.filename().string());
    for (const auto& e : fs::directory_iterator(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec)) {
        if (upper(e.path().filename().string()) == want)
            return e.path().string();
    }
    return memo.string();
}

// Fills three bytes: year, month, day. tm_year counts from 1900, so the year 2000 is stored as
// 100; tm_mon starts at 0 and needs the added 1.
void currentDate(char* out)
{
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    out[0] = static_cast<char>(tm.tm_year);
    out[1] = static_cast<char>(tm.tm_mon + 1);
    out[2] = static_cast<char>(tm.tm_mday);
}

} // namespace

// Cannot fail, since every byte has a code point: 0x80 becomes U+20AC, the unassigned 0x81 becomes
// U+0081, and 0xE9 stays U+00E9. utf8ToCp1252() reverses each of these, so a value survives the
// round trip.
std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0 && kHighTable[c - 0x80] != 0)
            appendUtf8(out, kHighTable[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

// Returns an empty string and sets *ok to false at the first malformed sequence or character
// without a CP-1252 byte; nothing is replaced or dropped. Empty input also gives an empty string,
// so only ok tells the two apart. ok may be null.
std::string utf8ToCp1252(std::string_view text, bool* ok)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    auto bad = [&]() {
        if (ok)
            *ok = false;
        return std::string();
    };
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c, extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3;
        } else {
            return bad();
        }
        // The last continuation byte sits at i + extra and must lie inside the text. With only E2
        // 82 left, i = 0 and extra = 2 reach the size 2, so the cut sequence is refused before it
        // is read.
        if (extra > 0 && i + static_cast<size_t>(extra) >= text.size())
            return bad();
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return bad();
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += 1 + extra;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Searches the table backwards, from character to byte: U+20AC matches entry 0 and gives
        // 0x80. A zero entry matches the control character of its own position, so U+0081 gives
        // 0x81.
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if ((kHighTable[k] != 0 && kHighTable[k] == cp) || (kHighTable[k] == 0 && cp == 0x80u + k))
                found = k;
        if (found < 0)
            return bad();
        out += static_cast<char>(0x80 + found);
    }
    if (ok)
        *ok = true;
    return out;
}

std::string formatNumber(double value, int length, int decimals, bool* ok)
{
    if (ok)
        *ok = false;
    if (std::isnan(value)) {
        if (ok)
            *ok = true;
        return std::string(static_cast<size_t>(std::max(length, 0)), ' ');
    }
    if (!std::isfinite(value) || length <= 0)
        return {};
    // In fixed notation a double can have 309 digits before the point. If the decimals do not fit
    // as well, to_chars reports an error and the value counts as not fitting.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return {};
    std::string s(buf, r.ptr);
    // Rounding can leave a minus sign on zero: -0.001 with 2 decimals prints as "-0.00". Dropping
    // the sign stores "0.00" and may also make the text fit the field.
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    if (static_cast<int>(s.size()) > length)
        return {};
    if (ok)
        *ok = true;
    return std::string(static_cast<size_t>(length) - s.size(), ' ') + s;
}

// The result of close() is lost here, so a caller who must know whether the changes reached the
// file has to call flush() or close() beforehand.
Table::~Table()
{
    close();
}

// The assignment starts by calling close() on this new object, so the descriptors must already
// hold -1 from their member initialisers.
Table::Table(Table&& other) noexcept
{
    *this = std::move(other);
}

Table& Table::operator=(Table&& other) noexcept
{
    if (this != &other) {
        close();
        // The source gives up its descriptors, so its destructor neither flushes nor closes the
        // files that now belong to this object. This table's own file was flushed and closed just
        // before.
        m_fd = std::exchange(other.m_fd, -1);
        m_memoFd = std::exchange(other.m_memoFd, -1);
        m_writable = other.m_writable;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_level = other.m_level;
        m_version = other.m_version;
        m_fields = std::move(other.m_fields);
        m_headerLength = other.m_headerLength;
        m_recordLength = other.m_recordLength;
        m_storedCount = other.m_storedCount;
        m_records = std::move(other.m_records);
        m_dirty = std::move(other.m_dirty);
    }
    return *this;
}

// Returning false lets callers store the reason and leave in one statement.
bool Table::fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

// Tries ten times with a pause of 100 ms, so a busy table delays the caller by about a second
// before the failure is reported. The lock belongs to the open file description, not to the
// process: two Table objects on the same file exclude each other even within one program.
bool Table::lockRange(int64_t start, int64_t length, short type)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // The zero initialisation matters: open file description locks require l_pid to be 0.
        struct flock fl { };
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = length;
        if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
            return true;
        // These codes mean a conflicting lock or an interrupted call and are worth another try.
        // Anything else would not improve by waiting and fails at once.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return fail(std::string("cannot lock the table: ") + std::strerror(errno));
        ::usleep(100000);
    }
    return fail("the table is locked by another user");
}

// Releases only the given range, so the shared lock on kOpenLockByte stays. The result is ignored,
// which leaves an error already stored in m_error in place.
void Table::unlockRange(int64_t start, int64_t length)
{
    struct flock fl { };
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

// Both sides are upper-cased because names read from a file keep the case they have there. With
// duplicate names the first field wins; -1 means there is none.
int Table::fieldIndex(std::string_view name) const
{
    const std::string u = upper(name);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (upper(m_fields[i].name) == u)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Upper-cases the names and sets the fixed sizes and the offsets of the fields of a new table of that level; the
// record length and whether a memo file is needed, or the reason the fields make no table.
bool layOutFields(Level level, std::vector<Field>& fields, uint32_t* recordLength, bool* memo, std::string* why)
{
    // The name limits are one less than the name slot in the descriptor (11 or 32 bytes), which
    // leaves room for a closing zero byte.
    const size_t maxName = level == Level::Dbase3 ? 10 : 31;
    const size_t maxFields = level == Level::Dbase3 ? 128 : 255;
    const uint32_t maxRecord = level == Level::Dbase3 ? 4000 : 32767;
    auto refuse = [why](std::string text) {
        *why = std::move(text);
        return false;
    };
    if (fields.empty())
        return refuse("a table needs at least one field");
    if (fields.size() > maxFields)
        return refuse(
            "too many fields: " + std::to_string(fields.size()) + " (at most " + std::to_string(maxFields) + ")");
    *memo = false;
    // Byte 0 of every record is the deletion mark, so the first field starts at 1. A C field of 20
    // followed by an N field of 8 get the offsets 1 and 21, and the record length is 29.
    uint32_t offset = 1;
    for (Field& f : fields) {
        f.name = upper(f.name);
        if (f.name.empty() || f.name.size() > maxName
            || f.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            return refuse("bad field name \"" + f.name + "\"");
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254)
                return refuse("bad length of field " + f.name);
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Decimals need room for the point and at least one digit before it: length 5 allows 3
            // decimals, as in "0.123", but not 4.
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                return refuse("bad size of field " + f.name);
            break;
        case 'L':
            // For L, D and M the sizes are fixed by the type, so whatever the caller passed is
            // replaced.
            f.length = 1, f.decimals = 0;
            break;
        case 'D':
            f.length = 8, f.decimals = 0;
            break;
        case 'M':
            // Ten characters hold the block number in decimal; the text itself lives in the memo
            // file.
            f.length = 10, f.decimals = 0;
            *memo = true;
            break;
        default:
            return refuse("unsupported field type of field " + f.name);
        }
        f.offset = static_cast<int>(offset);
        offset += static_cast<uint32_t>(f.length);
    }
    if (offset > maxRecord)
        return refuse(
            "records of " + std::to_string(offset) + " bytes are too long (at most " + std::to_string(maxRecord) + ")");
    *recordLength = offset;
    return true;
}

// Where a level's header puts its field descriptors, and their size.
struct HeaderLayout {
    uint32_t base;
    uint32_t descriptor;
};

HeaderLayout headerLayout(Level level)
{
    return level == Level::Dbase3 ? HeaderLayout {32, 32} : HeaderLayout {68, 48};
}

// The header of an empty table (headerLength bytes: today's date, the lengths, the field descriptors and the
// terminator), followed by the end-of-file mark.
std::string emptyTableHeader(
    Level level, uint8_t version, const std::vector<Field>& fields, uint32_t headerLength, uint32_t recordLength)
{
    const HeaderLayout layout = headerLayout(level);
    // The zero fill does part of the work: it leaves the record count in bytes 4 to 7 at 0 and
    // ends each field name that is copied in below without a terminator.
    std::string head(headerLength, '\0');
    head[0] = static_cast<char>(version);
    currentDate(&head[1]);
    putLe16(&head[8], headerLength);
    putLe16(&head[10], recordLength);
    head[29] = 0x03;
    if (level == Level::Dbase7)
        std::memcpy(&head[32], "DBWINUS0", 8);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &head[layout.base + layout.descriptor * i];
        const Field& f = fields[i];
        std::memcpy(d, f.name.data(), f.name.size());
        // At the Dbase3 level four bytes lie between type and length, so type, length and decimals
        // are at 11, 16 and 17. At the other level they follow one another at 32, 33 and 34.
        // readHeader() uses the same positions, and both must change together.
        const int typePos = level == Level::Dbase3 ? 11 : 32;
        d[typePos] = f.type;
        d[typePos + 1 + (level == Level::Dbase3 ? 4 : 0)] = static_cast<char>(f.length);
        d[typePos + 2 + (level == Level::Dbase3 ? 4 : 0)] = static_cast<char>(f.decimals);
    }
    head[headerLength - 1] = 0x0D;
    head += '\x1A';
    return head;
}

} // namespace

// Closes the current table first, which flushes it if it was writable. An existing file at the
// path is emptied, and so is its memo file if the new table has a memo field.
bool Table::create(const std::string& path, Level level, std::vector<Field> fields)
{
    close();
    m_error.clear();
    bool memo = false;
    uint32_t recordLength = 0;
    std::string why;
    // The fields are checked before anything is opened, so a refused layout leaves a file of that
    // name untouched.
    if (!layOutFields(level, fields, &recordLength, &memo, &why))
        return fail(why);

    m_path = path;
    if (std::filesystem::path(m_path).extension().empty())
        m_path += ".DBF";
    m_level = level;
    m_fields = std::move(fields);
    m_recordLength = recordLength;
    // The version byte records both the level and whether a memo file exists. readHeader() derives
    // the level from the same four values.
    m_version = level == Level::Dbase3 ? (memo ? 0x83 : 0x03) : (memo ? 0x8C : 0x04);
    const HeaderLayout layout = headerLayout(level);
    // The last byte is for the terminator: three fields give 32 + 3 * 32 + 1 = 129 bytes at the
    // Dbase3 level and 68 + 3 * 48 + 1 = 213 at the other.
    m_headerLength = layout.base + layout.descriptor * static_cast<uint32_t>(m_fields.size()) + 1;
    const std::string head = emptyTableHeader(level, m_version, m_fields, m_headerLength, m_recordLength);

    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return fail("cannot create " + m_path + ": " + std::strerror(errno));
    // Must be set before openMemo(), which takes the access mode of the memo file from it.
    m_writable = true;
    if (!pwriteAll(m_fd, head.data(), head.size(), 0)) {
        close();
        return fail("cannot write " + m_path);
    }
    if (memo && !openMemo(true)) {
        std::string e = m_error;
        close();
        return fail(e);
    }
    if (!lockRange(kOpenLockByte, 1, F_RDLCK)) {
        std::string e = m_error;
        close();
        return fail(e);
    }
    m_storedCount = 0;
    m_records.clear();
    m_dirty.clear();
    return true;
}

// With create set, an existing memo file is emptied and gets a fresh first block; otherwise the
// file must already exist and be a regular one.
bool Table::openMemo(bool create)
{
    std::string path = memoPathFor(m_path, create);
    const int flags = m_writable ? O_RDWR : O_RDONLY;
    std::string why;
    m_memoFd
        = create ? ::open(path.c_str(), flags | O_CLOEXEC | O_CREAT | O_TRUNC, 0644) : openRegular(path, flags, &why);
    if (m_memoFd < 0)
        return fail("cannot open memo file " + (create ? path + ": " + std::strerror(errno) : why));
    if (create) {
        // Block 0 is the header of the memo file and starts with the number of the next free
        // block, here 1. Text never goes into block 0, which lets memoBytes() treat the pointer 0
        // as "no text".
        std::string block(kMemoBlock, '\0');
        putLe32(&block[0], 1);
        block[16] = 0x03;
        if (!pwriteAll(m_memoFd, block.data(), block.size(), 0))
            return fail("cannot write memo file " + path);
    }
    return true;
}

bool Table::open(const std::string& path, bool writable)
{
    close();
    m_error.clear();
    m_path = path;
    m_writable = writable;
    std::string why;
    m_fd = openRegular(m_path, writable ? O_RDWR : O_RDONLY, &why);
    // The path is tried as given first, and the two extensions only if it has none. If all
    // attempts fail, the message is that of the first one, about the path the caller passed.
    if (m_fd < 0 && std::filesystem::path(path).extension().empty()) {
        for (const char* ext : {".DBF", ".dbf"}) {
            m_path = path + ext;
            std::string other;
            m_fd = openRegular(m_path, writable ? O_RDWR : O_RDONLY, &other);
            if (m_fd >= 0)
                break;
        }
    }
    if (m_fd < 0)
        return fail("cannot open " + why);
    // The shared lock comes before the first read and stays until the descriptor is closed.
    if (!lockRange(kOpenLockByte, 1, F_RDLCK) || !readHeader()) {
        std::string e = m_error;
        close();
        return fail(e);
    }
    bool memo = std::any_of(m_fields.begin(), m_fields.end(), [](const Field& f) { return f.type == 'M'; });
    if (memo && !openMemo(false)) {
        std::string e = m_error;
        close();
        return fail(e);
    }
    return true;
}

// Checks the header against the file size and against itself before filling m_records. The other
// methods index the buffer by these lengths and offsets without checking them again.
bool Table::readHeader()
{
    struct stat st { };
    if (::fstat(m_fd, &st) != 0)
        return fail("cannot read " + m_path);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    unsigned char h[32];
    if (size < 32 || !preadAll(m_fd, reinterpret_cast<char*>(h), 32, 0))
        return fail("truncated header");
    m_version = h[0];
    if (m_version == 0x03 || m_version == 0x83)
        m_level = Level::Dbase3;
    else if (m_version == 0x04 || m_version == 0x8C)
        m_level = Level::Dbase7;
    else
        return fail("unsupported table version");
    m_storedCount = le32(h + 4);
    m_headerLength = h[8] | (h[9] << 8);
    m_recordLength = h[10] | (h[11] << 8);
    const uint32_t headBase = m_level == Level::Dbase3 ? 32 : 68;
    const uint32_t descSize = m_level == Level::Dbase3 ? 32 : 48;
    // The smallest header is the fixed part plus the terminator, and the file must contain all of
    // it.
    if (m_headerLength < headBase + 1 || size < m_headerLength)
        return fail("truncated header");
    std::string head(m_headerLength, '\0');
    if (!preadAll(m_fd, head.data(), head.size(), 0))
        return fail("truncated header");
    m_fields.clear();
    uint32_t offset = 1;
    bool ended = false;
    for (uint32_t pos = headBase; pos < m_headerLength; pos += descSize) {
        // Tested before the size check below, because the terminator usually takes the last byte
        // of the header, where no full descriptor would fit.
        if (head[pos] == 0x0D) {
            ended = true;
            break;
        }
        if (pos + descSize > m_headerLength)
            return fail("truncated field descriptors");
        const char* d = &head[pos];
        const size_t nameLen = m_level == Level::Dbase3 ? 11 : 32;
        Field f;
        f.name = cp1252ToUtf8(trimmed(std::string_view(d, strnlen(d, nameLen)), true));
        const int typePos = m_level == Level::Dbase3 ? 11 : 32;
        f.type = d[typePos];
        f.length = static_cast<unsigned char>(d[typePos + 1 + (m_level == Level::Dbase3 ? 4 : 0)]);
        f.decimals = static_cast<unsigned char>(d[typePos + 2 + (m_level == Level::Dbase3 ? 4 : 0)]);
        if (std::string_view("CNFLDM").find(f.type) == std::string_view::npos)
            return fail("unsupported field type of field " + f.name);
        if (f.length == 0)
            return fail("field " + f.name + " has no length");
        f.offset = static_cast<int>(offset);
        offset += static_cast<uint32_t>(f.length);
        m_fields.push_back(std::move(f));
    }
    if (!ended)
        return fail("field descriptors without end mark");
    if (m_fields.empty())
        return fail("the table has no fields");
    // Since the sum, deletion mark included, must equal the stated length, every field lies inside
    // its record. value() and the setters rely on this.
    if (offset != m_recordLength)
        return fail("wrong record length");
    // Computed in 64 bits, as count times length can exceed 32. Checking it against the file size
    // also keeps a damaged count from causing a huge allocation below. Extra bytes after the
    // records, such as the end mark, are accepted.
    const uint64_t need = m_headerLength + static_cast<uint64_t>(m_storedCount) * m_recordLength;
    if (need > size)
        return fail("the file is shorter than its record count");
    m_records.resize(static_cast<size_t>(m_storedCount) * m_recordLength);
    if (!m_records.empty() && !preadAll(m_fd, m_records.data(), m_records.size(), m_headerLength))
        return fail("cannot read the records");
    m_dirty.assign(m_storedCount, false);
    return true;
}

// Files are closed and the buffers emptied even when the flush fails, so a false result means that
// unsaved changes are gone; call flush() first to be able to retry. A second call finds no
// descriptor and returns true.
bool Table::close()
{
    bool ok = true;
    if (m_fd >= 0 && m_writable)
        ok = flush();
    if (m_memoFd >= 0)
        ::close(m_memoFd);
    // Closing the descriptor also gives up the shared lock, so no explicit unlock is needed.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = m_memoFd = -1;
    m_fields.clear();
    m_records.clear();
    m_dirty.clear();
    m_recordLength = 1;
    return ok;
}

// Gives up the file and its lock while the loaded records stay readable. Refused for a writable
// table, whose flush() needs the descriptor, and for one with a memo file, whose texts are read on
// demand.
bool Table::releaseFile()
{
    if (m_fd < 0 || m_writable || m_memoFd >= 0)
        return false;
    ::close(m_fd);
    m_fd = -1;
    return true;
}

// The view covers the whole record with its deletion mark and points into m_records, so appending
// a record or closing the table can invalidate it. An index out of range gives an empty view.
std::string_view Table::raw(int record) const
{
    if (record < 0 || record >= recordCount())
        return {};
    return std::string_view(m_records.data() + static_cast<size_t>(record) * m_recordLength, m_recordLength);
}

bool Table::isDeleted(int record) const
{
    std::string_view r = raw(record);
    return !r.empty() && r[0] == '*';
}

// Leading spaces are part of the text in C fields but mere padding in the others, where values are
// right-justified. For a memo field the result is the block number, not the text.
std::string Table::value(int record, int field) const
{
    std::string_view r = raw(record);
    if (r.empty() || field < 0 || field >= static_cast<int>(m_fields.size()))
        return {};
    const Field& f = m_fields[static_cast<size_t>(field)];
    return cp1252ToUtf8(trimmed(r.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)), f.type != 'C'));
}

bool Table::memo(int record, int field, std::string* text)
{
    std::string bytes;
    const bool ok = memoBytes(record, field, &bytes);
    *text = ok ? cp1252ToUtf8(bytes) : std::string();
    return ok;
}

// A blank pointer or a pointer of 0 is an empty text, not an error. Otherwise the blocks are read
// from the pointer on until the double 0x1A that ends the text.
bool Table::memoBytes(int record, int field, std::string* bytes)
{
    bytes->clear();
    if (field < 0 || field >= static_cast<int>(m_fields.size()) || m_fields[field].type != 'M')
        return fail("not a memo field");
    std::string pointer = value(record, field);
    if (pointer.empty())
        return true;
    double block = 0;
    if (!parseNumber(pointer, &block) || block < 0 || block != std::floor(block))
        return fail("bad memo pointer");
    if (block == 0)
        return true;
    struct stat st { };
    if (m_memoFd < 0 || ::fstat(m_memoFd, &st) != 0)
        return fail("no memo file");
    // Block 3, for example, starts at byte 1536.
    off_t pos = static_cast<off_t>(block) * kMemoBlock;
    if (pos >= st.st_size)
        return fail("memo pointer past the end of the memo file");
    std::string read;
    char buf[kMemoBlock];
    while (pos < st.st_size) {
        size_t n = static_cast<size_t>(std::min<off_t>(kMemoBlock, st.st_size - pos));
        if (!preadAll(m_memoFd, buf, n, pos))
            return fail("cannot read the memo file");
        read.append(buf, n);
        pos += static_cast<off_t>(n);
        // The end mark can be split between two blocks, so the search starts one byte before the
        // block just read. After the second full block, size 1024 and n = 512 give from = 511, the
        // last byte of the first block. Older bytes have been searched already.
        size_t from = read.size() > n + 1 ? read.size() - n - 1 : 0;
        size_t end = read.find("\x1A\x1A", from);
        if (end != std::string::npos) {
            read.resize(end);
            *bytes = std::move(read);
            return true;
        }
    }
    return fail("memo text without end mark");
}

// Fills the rest of the field with spaces, so no part of a longer old value remains. Excess bytes
// would be cut without notice, so callers check the length first; setting m_dirty is also left to
// them.
void Table::overwrite(size_t at, int length, std::string_view bytes)
{
    const size_t n = static_cast<size_t>(length);
    char* target = m_records.data() + at;
    const size_t copied = std::min(n, bytes.size());
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (copied > 0)
        std::memcpy(target, bytes.data(), copied);
    std::memset(target + copied, ' ', n - copied);
}

// The new record is all blanks, which also means "not deleted", and exists only in memory until
// flush(). m_records and m_dirty must grow together, one flag per record.
int Table::appendRecord()
{
    m_records.insert(m_records.end(), m_recordLength, ' ');
    m_dirty.push_back(true);
    return recordCount() - 1;
}

// Expects a complete record including the deletion mark, as raw() returns it. A different size
// gives -1 and leaves m_error unchanged.
int Table::appendRecord(std::string_view raw)
{
    if (raw.size() != m_recordLength)
        return -1;
    m_records.insert(m_records.end(), raw.begin(), raw.end());
    m_dirty.push_back(true);
    return recordCount() - 1;
}

// Deleting only changes the mark in byte 0; the record keeps its place, its contents and its
// index. An index out of range is ignored.
void Table::setDeleted(int record, bool deleted)
{
    if (record < 0 || record >= recordCount())
        return;
    m_records[static_cast<size_t>(record) * m_recordLength] = deleted ? '*' : ' ';
    m_dirty[static_cast<size_t>(record)] = true;
}

// Converts text according to the field type and stores it in the buffer. Blank text clears a field
// of any type. When a check fails, the old value stays and the record is not flagged.
bool Table::setValue(int record, int field, std::string_view text)
{
    if (record < 0 || record >= recordCount() || field < 0 || field >= static_cast<int>(m_fields.size()))
        return fail("no such record or field");
    const Field& f = m_fields[static_cast<size_t>(field)];
    // Branches off before trimming, so spaces at the ends of a memo text are kept.
    if (f.type == 'M')
        return setMemo(record, field, text);
    std::string out;
    std::string t = trimmed(text, f.type != 'C');
    if (t.empty()) {
        out.assign(static_cast<size_t>(f.length), ' ');
    } else {
        switch (f.type) {
        case 'C': {
            bool ok = false;
            out = utf8ToCp1252(t, &ok);
            if (!ok)
                return fail("a character of the value for " + f.name + " is not in CP-1252");
            // The length is checked after the conversion because the field counts CP-1252 bytes:
            // an accented letter that takes two bytes in UTF-8 needs just one here.
            if (static_cast<int>(out.size()) > f.length)
                return fail("the value does not fit field " + f.name);
            out.resize(static_cast<size_t>(f.length), ' ');
            break;
        }
        case 'N':
        case 'F': {
            double v = 0;
            if (!parseNumber(t, &v))
                return fail("\"" + t + "\" is not a number (field " + f.name + ")");
            // setNumber() stores the value and flags the record itself, so the common code at the
            // end is not reached.
            return setNumber(record, field, v);
        }
        case 'L': {
            std::string u = upper(t);
            if (u == "T" || u == "Y" || u == "TRUE")
                out = "T";
            else if (u == "F" || u == "N" || u == "FALSE")
                out = "F";
            else if (u == "?")
                out = "?";
            else
                return fail("\"" + t + "\" is no logical value (field " + f.name + ")");
            break;
        }
        case 'D': {
            std::string d = t;
            // Turns the form YYYY-MM-DD into the stored form YYYYMMDD.
            if (d.size() == 10 && d[4] == '-' && d[7] == '-')
                d = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
            if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos)
                return fail("\"" + t + "\" is no date (field " + f.name + ")");
            out = d;
            break;
        }
        }
    }
    overwrite(static_cast<size_t>(record) * m_recordLength + static_cast<size_t>(f.offset), f.length, out);
    m_dirty[static_cast<size_t>(record)] = true;
    return true;
}

// Stores the bytes without converting or parsing them. Only the padding depends on the type: C
// fields are filled on the right, others on the left, so "42" in a numeric field of 6 becomes four
// spaces and "42".
bool Table::setBytes(int record, int field, std::string_view bytes)
{
    if (record < 0 || record >= recordCount() || field < 0 || field >= static_cast<int>(m_fields.size()))
        return fail("no such record or field");
    const Field& f = m_fields[static_cast<size_t>(field)];
    if (f.type == 'M')
        return fail("field " + f.name + " is a memo field");
    if (static_cast<int>(bytes.size()) > f.length)
        return fail("the value does not fit field " + f.name);
    const size_t pad = static_cast<size_t>(f.length) - bytes.size();
    std::string out
        = f.type == 'C' ? std::string(bytes) + std::string(pad, ' ') : std::string(pad, ' ') + std::string(bytes);
    overwrite(static_cast<size_t>(record) * m_recordLength + static_cast<size_t>(f.offset), f.length, out);
    m_dirty[static_cast<size_t>(record)] = true;
    return true;
}

// The value is rounded to the field's decimals, and NaN blanks the field, both through
// formatNumber(). A number too wide for the field is refused and the old value stays.
bool Table::setNumber(int record, int field, double value)
{
    if (record < 0 || record >= recordCount() || field < 0 || field >= static_cast<int>(m_fields.size()))
        return fail("no such record or field");
    const Field& f = m_fields[static_cast<size_t>(field)];
    if (f.type != 'N' && f.type != 'F')
        return fail("field " + f.name + " is not numeric");
    bool ok = false;
    std::string out = formatNumber(value, f.length, f.decimals, &ok);
    if (!ok)
        return fail("the value does not fit field " + f.name);
    overwrite(static_cast<size_t>(record) * m_recordLength + static_cast<size_t>(f.offset), f.length, out);
    m_dirty[static_cast<size_t>(record)] = true;
    return true;
}

// Stricter than setMemoBytes(): it refuses any 0x1A, while that method accepts single ones inside
// the text.
bool Table::setMemo(int record, int field, std::string_view text)
{
    bool ok = false;
    std::string bytes = utf8ToCp1252(text, &ok);
    if (!ok)
        return fail("a character of the memo text is not in CP-1252");
    if (bytes.find('\x1A') != std::string::npos)
        return fail("a memo text cannot hold the character 0x1A");
    return setMemoBytes(record, field, bytes);
}

// Writes the text to new blocks at the end of the memo file at once and puts only the block number
// in the buffer. Earlier blocks are not overwritten, so the record in the table file still leads
// to its old text until flush(), and discardChanges() can go back to it.
bool Table::setMemoBytes(int record, int field, std::string_view text)
{
    if (record < 0 || record >= recordCount() || field < 0 || field >= static_cast<int>(m_fields.size())
        || m_fields[static_cast<size_t>(field)].type != 'M')
        return fail("no such memo field");
    if (!m_writable || m_memoFd < 0)
        return fail("the table is not open for writing");
    const Field& f = m_fields[static_cast<size_t>(field)];
    const size_t at = static_cast<size_t>(record) * m_recordLength + static_cast<size_t>(f.offset);
    if (text.empty()) {
        overwrite(at, 10, {});
        m_dirty[static_cast<size_t>(record)] = true;
        return true;
    }
    // The reader stops at the first pair of 0x1A. A pair inside would cut the text short, and a
    // single one at the end would join the end mark and be lost.
    if (text.back() == '\x1A' || text.find("\x1A\x1A") != std::string_view::npos)
        return fail("a memo text cannot end with 0x1A or hold 0x1A 0x1A");
    std::string bytes(text);
    bytes += "\x1A\x1A";
    // Rounds up to whole blocks: 600 bytes plus the mark are 602, so (602 + 511) / 512 = 2 blocks,
    // or 1024 bytes.
    bytes.resize((bytes.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, '\0');
    // The lock is taken on the table file, not on the memo file. It is the range flush() uses too,
    // so it serialises all writing, and two writers cannot pick the same free block.
    if (!lockRange(0, 32, F_WRLCK))
        return false;
    unsigned char b0[4] = {0, 0, 0, 0};
    struct stat st { };
    bool done = preadAll(m_memoFd, reinterpret_cast<char*>(b0), 4, 0) && ::fstat(m_memoFd, &st) == 0;
    uint32_t block = 0;
    if (done) {
        // Takes the larger of the stored next block and the file size rounded up to blocks, so a
        // counter that lags behind cannot lead into existing text. A counter of 5 with a file of
        // 3000 bytes gives block 6.
        uint64_t next = std::max<uint64_t>(le32(b0), (static_cast<uint64_t>(st.st_size) + kMemoBlock - 1) / kMemoBlock);
        next = std::max<uint64_t>(next, 1);
        block = static_cast<uint32_t>(next);
        char head[4];
        putLe32(head, block + static_cast<uint32_t>(bytes.size() / kMemoBlock));
        // The text is written before the counter, so if the text fails the counter does not claim
        // blocks that were never filled.
        done = pwriteAll(m_memoFd, bytes.data(), bytes.size(), static_cast<off_t>(next) * kMemoBlock)
            && pwriteAll(m_memoFd, head, 4, 0);
    }
    unlockRange(0, 32);
    if (!done)
        return fail("cannot write the memo file");
    // A 32-bit number has at most ten digits, so the padding count cannot go below zero. Block 6
    // becomes nine spaces and "6".
    std::string pointer = std::to_string(block);
    pointer.insert(0, 10 - pointer.size(), ' ');
    overwrite(at, 10, pointer);
    m_dirty[static_cast<size_t>(record)] = true;
    return true;
}

// Cuts off records appended since the last flush, then reads each flagged record again from the
// file. With 5 stored and 7 buffered records, the last two disappear. Unflagged records are not
// read again.
bool Table::discardChanges()
{
    m_records.resize(static_cast<size_t>(m_storedCount) * m_recordLength);
    m_dirty.resize(m_storedCount);
    bool ok = true;
    for (uint32_t i = 0; i < m_storedCount; ++i) {
        if (!m_dirty[i])
            continue;
        if (!preadAll(m_fd, m_records.data() + static_cast<size_t>(i) * m_recordLength, m_recordLength,
                m_headerLength + static_cast<off_t>(i) * m_recordLength))
            ok = fail("cannot read record " + std::to_string(i + 1) + " again");
        m_dirty[i] = false;
    }
    return ok;
}

// The order of the writes is what protects the table: memo data, then records, then the end mark,
// and last the header whose count makes new records visible.
bool Table::flush()
{
    if (m_fd < 0 || !m_writable)
        return fail("the table is not open for writing");
    // With nothing to write, neither the lock is taken nor the date in the header changed.
    if (std::none_of(m_dirty.begin(), m_dirty.end(), [](bool d) { return d; }))
        return true;
    if (!lockRange(0, 32, F_WRLCK))
        return false;
    bool ok = true;
    unsigned char h[32];
    // The header is read again under the lock. If this table has appended records and the count in
    // the file is no longer the one it knows, its new records would land on those of another
    // writer, so the flush is refused before anything is written.
    if (!preadAll(m_fd, reinterpret_cast<char*>(h), 32, 0)) {
        ok = fail("cannot read the header");
    } else if (recordCount() > static_cast<int>(m_storedCount) && le32(h + 4) != m_storedCount) {
        ok = fail("another writer appended records meanwhile");
    }
    // The memo data must be on disk before records that point to it, or a crash in between could
    // leave pointers to missing text.
    if (ok && m_memoFd >= 0 && ::fdatasync(m_memoFd) != 0)
        ok = fail("cannot flush the memo file");
    for (int i = 0; ok && i < recordCount(); ++i) {
        if (!m_dirty[static_cast<size_t>(i)])
            continue;
        if (!pwriteAll(m_fd, m_records.data() + static_cast<size_t>(i) * m_recordLength, m_recordLength,
                m_headerLength + static_cast<off_t>(i) * m_recordLength))
            ok = fail("cannot write record " + std::to_string(i + 1));
    }
    if (ok) {
        const uint32_t count = static_cast<uint32_t>(recordCount());
        // The mark goes right behind the last record. With a header of 129 bytes and 4 records of
        // 29 it lands at 129 + 116 = 245.
        char eof = 0x1A;
        char head[8];
        currentDate(head);
        // currentDate() fills the first three bytes and the count the next four. These seven go to
        // offset 1 of the file, leaving the version byte before them alone.
        putLe32(head + 3, count);
        ok = pwriteAll(m_fd, &eof, 1, m_headerLength + static_cast<off_t>(count) * m_recordLength)
            && pwriteAll(m_fd, head, 7, 1);
        if (!ok)
            fail("cannot write the header");
        else
            m_storedCount = count;
    }
    // Reached on success and on failure alike, so the lock never outlives the call.
    unlockRange(0, 32);
    // The flags are cleared only when everything was written; after a failure they stay set and
    // the next flush() writes all those records again.
    if (ok)
        std::fill(m_dirty.begin(), m_dirty.end(), false);
    return ok;
}

} // namespace kivo::dbfio
