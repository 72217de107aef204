#include "readerlibs/common/Canonical.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace kivo::krl {

namespace {

// Collects small pieces and hands them on in large ones: the per-value calls of a 1536-well table would
// otherwise dominate the hashing. Pieces are copied into a buffer of its own, numbers written straight into it.
class Buffered {
public:
    explicit Buffered(ByteSink& sink)
        : m_sink(sink)
        , m_buffer(std::make_unique<char[]>(kChunk + kSlack))
    { }
    ~Buffered() { flush(); }
    Buffered(const Buffered&) = delete;
    Buffered& operator=(const Buffered&) = delete;

    void put(std::string_view bytes)
    {
        if (bytes.size() > kSlack) {
            flush();
            m_sink.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            return;
        }
        std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
        advance(bytes.size());
    }
    void put(char c)
    {
        m_buffer[m_used] = c;
        advance(1);
    }
    void number(int64_t n)
    {
        const auto r = std::to_chars(m_buffer.get() + m_used, m_buffer.get() + m_used + 24, n);
        advance(static_cast<size_t>(r.ptr - (m_buffer.get() + m_used)));
    }
    void flush()
    {
        if (m_used > 0)
            m_sink.update(reinterpret_cast<const unsigned char*>(m_buffer.get()), m_used);
        m_used = 0;
    }

private:
    // Every single piece fits behind a chunk: it is flushed once it reaches the chunk.
    static constexpr size_t kChunk = 64 * 1024;
    static constexpr size_t kSlack = 1024;
    void advance(size_t n)
    {
        m_used += n;
        if (m_used >= kChunk)
            flush();
    }

    ByteSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
};

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        return up(x) == up(y);
    });
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void putValue(Buffered& out, std::string_view bytes)
{
    out.number(static_cast<int64_t>(bytes.size()));
    out.put(':');
    out.put(bytes);
}

bool writeTable(Buffered& out, const CanonicalTable& t, std::string* error)
{
    std::vector<size_t> included;
    const std::vector<dbfio::Field>& fields = *t.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool excluded = std::any_of(t.excludedFields.begin(), t.excludedFields.end(),
            [&](const std::string& name) { return sameName(name, fields[i].name); });
        if (!excluded)
            included.push_back(i);
    }
    size_t recordLength = 1;
    for (const dbfio::Field& f : fields)
        recordLength = std::max(recordLength, static_cast<size_t>(f.offset + f.length));

    out.put("T ");
    out.put(upper(t.name));
    out.put('\n');
    for (size_t i : included) {
        const dbfio::Field& f = fields[i];
        out.put("F ");
        out.put(f.name);
        out.put(' ');
        out.put(f.type);
        out.put(' ');
        out.number(f.length);
        out.put(' ');
        out.number(f.decimals);
        out.put('\n');
    }
    out.put("N ");
    out.number(static_cast<int64_t>(t.records.size()));
    out.put('\n');

    std::string memo;
    for (size_t r = 0; r < t.records.size(); ++r) {
        const std::string_view record = t.records[r];
        if (record.size() < recordLength) {
            *error = "table " + t.name + ": record " + std::to_string(r + 1) + " is shorter than its fields";
            return false;
        }
        for (size_t i : included) {
            const dbfio::Field& f = fields[i];
            const std::optional<std::string_view> v = fieldBytes(f, record);
            if (!v) {
                out.put('-');
                continue;
            }
            if (f.type != 'M') {
                putValue(out, *v);
                continue;
            }
            std::string why;
            if (!t.memo || !t.memo(r, i, &memo, &why)) {
                *error = "table " + t.name + ", field " + f.name + ": " + (why.empty() ? "memo not readable" : why);
                return false;
            }
            putValue(out, memo);
        }
        out.put('\n');
    }
    return true;
}

std::function<bool(size_t, size_t, std::string*, std::string*)> memoReader(
    dbfio::Table& table, std::vector<int> recordIndex)
{
    return [&table, index = std::move(recordIndex)](size_t r, size_t field, std::string* bytes, std::string* error) {
        if (r >= index.size() || !table.memoBytes(index[r], static_cast<int>(field), bytes)) {
            *error = table.error();
            return false;
        }
        return true;
    };
}

} // namespace

std::optional<std::string_view> fieldBytes(const dbfio::Field& f, std::string_view record)
{
    // Called for every value of a table: plain pointer walks instead of the searches of string_view.
    const size_t offset = std::min(static_cast<size_t>(f.offset), record.size());
    const char* begin = record.data() + offset;
    const char* end = begin + std::min(static_cast<size_t>(f.length), record.size() - offset);
    while (end > begin && end[-1] == ' ')
        --end;
    if (f.type != 'C')
        while (begin < end && *begin == ' ')
            ++begin;
    if (begin == end)
        return std::nullopt;
    const std::string_view v(begin, static_cast<size_t>(end - begin));
    if ((f.type == 'L' && v == "?") || (f.type == 'M' && v.find_first_not_of('0') == std::string_view::npos))
        return std::nullopt;
    return v;
}

bool writeCanonicalMessage(
    const CanonicalForm& form, const std::vector<CanonicalTable>& tables, ByteSink& sink, std::string* error)
{
    Buffered out(sink);
    out.put(form.tag);
    out.put('\n');
    if (form.withRunLine) {
        out.put("RUN ");
        out.number(form.runNumber);
        out.put('\n');
    }
    for (const CanonicalTable& t : tables)
        if (!t.fields || !writeTable(out, t, error))
            return false;
    return true;
}

CanonicalTable tableImage(dbfio::Table& table, std::string name, std::vector<std::string> excludedFields)
{
    CanonicalTable t;
    t.name = std::move(name);
    t.fields = &table.fields();
    t.excludedFields = std::move(excludedFields);
    std::vector<int> index;
    for (int r = 0; r < table.recordCount(); ++r) {
        if (table.isDeleted(r))
            continue;
        t.records.push_back(table.raw(r));
        index.push_back(r);
    }
    t.memo = memoReader(table, std::move(index));
    return t;
}

CanonicalTable recordImage(dbfio::Table& table, int record, std::string name, std::vector<std::string> excludedFields)
{
    CanonicalTable t;
    t.name = std::move(name);
    t.fields = &table.fields();
    t.excludedFields = std::move(excludedFields);
    t.records.push_back(table.raw(record));
    t.memo = memoReader(table, {record});
    return t;
}

} // namespace kivo::krl
