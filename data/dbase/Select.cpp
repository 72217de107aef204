/*
 * Turns a select text into a Select value and runs it against one table file, copying the answer
 * into memory. parseSelect() hands the text to a small hand-written parser; code can also build
 * the same value through all(), max() and columns(). runQuery() opens the table read-only,
 * resolves the wanted fields, sets the filter and then walks the records, either to find a maximum
 * or to copy the chosen bytes into a new record layout. The result owns its row bytes, so they
 * stay readable after the table is closed.
 */
#include "data/dbase/Select.h"

#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfTable.h"
#include "data/dbase/DbfValues.h"

#include <QDir>

#include <cstring>

namespace kivo::dbase {

namespace {

// Words that cannot stand unquoted as a column name. The word is compared in upper case, so date
// and Date are caught as well.
bool isReserved(const QString& word)
{
    static const QStringList words {QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"),
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("MAX"),
        QStringLiteral("MIN"), QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
        QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"), QStringLiteral("ORDER"),
        QStringLiteral("GROUP"), QStringLiteral("BY"), QStringLiteral("AS"), QStringLiteral("DISTINCT")};
    return words.contains(word.toUpper());
}

// Reads one text from left to right; m_pos is the state that moves. A keyword that matches is
// stepped over, one that does not match leaves the position where it was. The text is held by
// reference, so a parser must not outlive the string it was given.
class SelectParser {
public:
    SelectParser(const QString& text, DbError* error)
        : m_text(text)
        , m_error(error)
    { }

    // The shape is decided by what follows select: a star, max with an opening bracket, or else a
    // column list. The table name comes next, and a filter is looked for last.
    std::optional<Select> run()
    {
        if (!keyword("select"))
            return fail();
        Select select = Select::all(QString());
        QList<SelectColumn> columns;
        bool max = false;
        bool star = false;
        skipBlanks();
        if (peek() == QLatin1Char('*')) {
            ++m_pos;
            star = true;
        } else if (lookingAtMax()) {
            max = true;
            keyword("max");
            skipBlanks();
            if (peek() != QLatin1Char('('))
                return fail();
            ++m_pos;
            // No qualifier is allowed here: in max(T.F) the dot is left standing where the closing
            // bracket must be, and the text is refused.
            std::optional<SelectColumn> c = column(false);
            skipBlanks();
            if (!c || peek() != QLatin1Char(')'))
                return fail();
            ++m_pos;
            columns.append(*c);
        } else {
            // The ++m_pos in the condition steps over the comma and counts as true, because the
            // position is already past the word select. A comma with no column after it fails in
            // column().
            do {
                std::optional<SelectColumn> c = column(true);
                if (!c)
                    return fail();
                columns.append(*c);
                skipBlanks();
            } while (peek() == QLatin1Char(',') && ++m_pos);
        }
        if (!keyword("from"))
            return fail();
        QString table;
        Quoting quoting;
        if (!name(&table, &quoting))
            return fail();
        std::optional<Filter> filter = Filter();
        skipBlanks();
        if (!atEnd()) {
            // Text after the table name is accepted for the star shape alone, and there it must
            // begin with where. A trailing word after a column list or after max() fails instead
            // of being ignored.
            if (!star || !keyword("where"))
                return fail();
            const QString rest = m_text.mid(m_pos);
            if (rest.trimmed().isEmpty())
                return fail();
            // Filter::parse() writes to the caller's error itself; going through fail() here would
            // replace its message with the general one.
            filter = Filter::parse(rest, m_error);
            if (!filter)
                return std::nullopt;
        }
        if (star)
            return Select::all(table).where(*filter);
        // The quoting is dropped: Select::max() builds an unquoted column, and runQuery() looks
        // the field up by name alone.
        if (max)
            return Select::max(table, columns.first().name);
        return Select::columns(table, columns);
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    static bool wordChar(QChar c)
    {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    }
    // Returns nullopt so that the parsing methods can report and leave in one statement. The
    // message carries the whole text, not the place where reading stopped.
    std::nullopt_t fail()
    {
        setError(m_error, DbCatStatement, DbStmtShape, QStringLiteral("Unsupported statement: %1").arg(m_text));
        return std::nullopt;
    }
    // Skips blanks, then matches the word in any case, provided that no letter, digit or
    // underscore follows. For from, the text "FROM T" moves the position behind FROM, while
    // "fromage" does not match and the skipped blanks are given back too.
    bool keyword(const char* word)
    {
        const qsizetype save = m_pos;
        skipBlanks();
        const QLatin1String w(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) == 0
            && (m_pos + w.size() >= m_text.size() || !wordChar(m_text.at(m_pos + w.size())))) {
            m_pos += w.size();
            return true;
        }
        m_pos = save;
        return false;
    }
    // Looks ahead for max and its bracket and puts the position back in either case, so run()
    // reads both again when it takes that branch.
    bool lookingAtMax()
    {
        const qsizetype save = m_pos;
        bool result = keyword("max");
        if (result) {
            skipBlanks();
            result = peek() == QLatin1Char('(');
        }
        m_pos = save;
        return result;
    }
    // An identifier or a double-quoted name ("" for a quote inside).
    bool name(QString* out, Quoting* quoting)
    {
        skipBlanks();
        out->clear();
        if (peek() == QLatin1Char('"')) {
            ++m_pos;
            for (;;) {
                if (atEnd())
                    return false;
                const QChar c = m_text.at(m_pos++);
                // Two quotes in a row stand for one quote within the name, so "A""B" gives A"B. A
                // single quote ends the name, and a text that ends before it makes the name
                // invalid.
                if (c == QLatin1Char('"')) {
                    if (peek() == QLatin1Char('"')) {
                        *out += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                *out += c;
            }
            *quoting = Quoting::Quoted;
            return !out->isEmpty();
        }
        const qsizetype start = m_pos;
        while (!atEnd() && wordChar(peek()))
            ++m_pos;
        *out = m_text.mid(start, m_pos - start);
        *quoting = Quoting::Unquoted;
        return !out->isEmpty();
    }
    // Reads F or, where allowed, T.F. The dot must follow the first name directly, since blanks
    // are not skipped before it; after the dot name() skips them. The first name becomes the
    // qualifier only once a dot has been seen.
    std::optional<SelectColumn> column(bool allowQualifier)
    {
        QString first;
        Quoting firstQuoting;
        if (!name(&first, &firstQuoting))
            return std::nullopt;
        SelectColumn c;
        c.name = first;
        c.quoting = firstQuoting;
        if (allowQualifier && peek() == QLatin1Char('.')) {
            ++m_pos;
            QString second;
            Quoting secondQuoting;
            if (!name(&second, &secondQuoting))
                return std::nullopt;
            c.qualifier = first;
            c.name = second;
            c.quoting = secondQuoting;
        }
        // The rules for unquoted names apply to the field name, not to the qualifier. name() has
        // refused empty names, so at(0) exists.
        if (c.quoting == Quoting::Unquoted) {
            const QChar lead = c.name.at(0);
            if ((lead >= QLatin1Char('0') && lead <= QLatin1Char('9')) || isReserved(c.name))
                return std::nullopt;
        }
        return c;
    }

    const QString& m_text;
    DbError* m_error;
    qsizetype m_pos = 0;
};

} // namespace

Select Select::all(const QString& table)
{
    Select s;
    s.m_kind = Kind::All;
    s.m_table = table;
    return s;
}

Select Select::max(const QString& table, const QString& field)
{
    Select s;
    s.m_kind = Kind::Max;
    s.m_table = table;
    s.m_columns.append(col(field));
    return s;
}

Select Select::columns(const QString& table, const QList<SelectColumn>& columns)
{
    Select s;
    s.m_kind = Kind::Columns;
    s.m_table = table;
    s.m_columns = columns;
    return s;
}

std::optional<Select> parseSelect(const QString& text, DbError* error)
{
    return SelectParser(text, error).run();
}

DbfResult::DbfResult() = default;
DbfResult::~DbfResult() = default;

// Null when the position lies outside the rows. The rows lie end to end without gaps: with a
// record length of 11, position 2 starts at byte 22.
const char* DbfResult::currentRecord() const
{
    if (m_pos < 0 || m_pos >= m_count)
        return nullptr;
    return m_rows.constData() + m_pos * m_recordLength;
}

std::unique_ptr<DbfResult> runQuery(const QString& folder, const QString& text)
{
    DbError error;
    std::optional<Select> select = parseSelect(text, &error);
    // The error is handed over in a result that was not opened, so callers get a result object for
    // an unreadable text too.
    if (!select) {
        auto result = std::make_unique<DbfResult>();
        result->m_error = error;
        return result;
    }
    return runQuery(folder, *select);
}

// Checks run from the table name over the file and the fields to the filter, and the first failure
// is the one reported. Records are read after these have passed.
std::unique_ptr<DbfResult> runQuery(const QString& folder, const Select& select)
{
    auto result = std::unique_ptr<DbfResult>(new DbfResult);
    // Moves the result out of the function's variable, so each use must be followed by a return at
    // once.
    auto failWith = [&](quint8 category, quint8 sub, const QString& message) {
        result->m_error.category = category;
        result->m_error.subCode = sub;
        result->m_error.message = message;
        return std::move(result);
    };
    // Must come before the path is built, because QDir::filePath() with an empty name gives the
    // folder itself.
    if (select.table().isEmpty())
        return failWith(DbCatStatement, DbStmtShape, QStringLiteral("A query needs a table"));
    const QString path = QDir(folder).filePath(select.table());
    // Looked up ahead of open() so that a missing table is reported with its own code and the
    // plain table name.
    if (findTableFile(path).isEmpty())
        return failWith(DbCatFile, DbFileMissing, select.table());
    DbfTable table;
    if (!table.open(path, OpenMode::ReadOnly)) {
        result->m_error = table.error();
        return result;
    }
    // The projection: source field per result field.
    QList<int> sources;
    QList<FieldDef> fields;
    switch (select.kind()) {
    case Select::Kind::All:
        for (int i = 0; i < table.fieldCount(); ++i) {
            sources.append(i);
            fields.append(table.field(i));
        }
        break;
    case Select::Kind::Columns:
    case Select::Kind::Max:
        for (const SelectColumn& c : select.columnList()) {
            if (!c.qualifier.isEmpty() && c.qualifier.compare(select.table(), Qt::CaseInsensitive) != 0)
                return failWith(DbCatStatement, DbStmtShape,
                    QStringLiteral("%1 does not name the queried table %2").arg(c.qualifier, select.table()));
            const int i = table.fieldIndex(c.name);
            if (i < 0)
                return failWith(DbCatStatement, DbStmtUnknownField, c.name);
            sources.append(i);
            fields.append(table.field(i));
        }
        // A list built in code can be empty. Refusing it here also guarantees the first element
        // that the maximum branch takes below.
        if (select.columnList().isEmpty())
            return failWith(DbCatStatement, DbStmtShape, QStringLiteral("A query needs at least one field"));
        break;
    }
    if (!table.setFilter(select.filter())) {
        result->m_error = table.error();
        return result;
    }
    if (select.kind() == Select::Kind::Max) {
        const FieldDef source = fields.first();
        if (!source.isNumeric())
            return failWith(
                DbCatStatement, DbStmtBadValue, QStringLiteral("max() needs a numeric field, not %1").arg(source.name));
        double best = 0;
        // Starts as blanks and stays so when no record has a number, which is how the NULL maximum
        // is stored.
        QByteArray bestBytes(source.length, ' ');
        bool found = false;
        for (bool more = table.first(); more; more = table.next()) {
            bool ok = false;
            const double v = table.number(sources.first(), &ok);
            if (!ok) {
                result->m_error = table.error();
                return result;
            }
            // Records without a number are skipped. The found flag lets the first number in
            // whatever its sign: for -5 and -3 the start value 0 would otherwise win, while now -5
            // is taken first and then -3.
            if (std::isnan(v) || (found && v <= best))
                continue;
            best = v;
            found = true;
            bestBytes = QByteArray(source.length, ' ');
            formatNumber(v, source.length, source.decimals, bestBytes.data());
        }
        // The type, length and decimals of the source field are kept, so the maximum fits the
        // width it was read from.
        FieldDef maxField = source;
        maxField.name = QStringLiteral("MAX");
        result->m_schema = std::make_shared<Schema>(QList<FieldDef> {maxField});
        // One byte for the deletion mark, which a dBase record has in front, plus the field. The
        // blank put before the number is that mark and means not deleted.
        result->m_recordLength = 1 + source.length;
        result->m_rows = QByteArray(" ") + bestBytes;
        result->m_count = 1;
    } else {
        auto schema = std::make_shared<Schema>(fields);
        result->m_recordLength = schema->recordLength();
        result->m_count = table.recordCount();
        // Sized once, after the filter was set; the loop below must not visit more records than
        // recordCount() gave. New bytes from resize() are not initialised, so the loop has to
        // write the mark as well as the fields.
        result->m_rows.resize(result->m_recordLength * result->m_count);
        char* out = result->m_rows.data();
        qint64 row = 0;
        for (bool more = table.first(); more; more = table.next(), ++row) {
            const char* record = table.rawRecord();
            char* dst = out + row * result->m_recordLength;
            dst[0] = ' ';
            for (int k = 0; k < sources.size(); ++k) {
                const FieldDef& from = table.field(sources[k]);
                // Bytes are copied unconverted. The target offset comes from the new schema,
                // because a field can sit elsewhere in the result: the table's last field,
                // selected alone, comes directly after the mark.
                std::memcpy(dst + schema->at(k).offset, record + from.offset, size_t(from.length));
            }
        }
        result->m_schema = schema;
        // Memo fields were copied just as they stand in the record, so the result needs the
        // table's memo file as well.
        result->m_memo = table.memoFile();
    }
    // Reached on success alone; first() comes last, when schema, rows and count are in place.
    result->m_open = true;
    result->first();
    return result;
}

} // namespace kivo::dbase
