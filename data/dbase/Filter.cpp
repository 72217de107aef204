/*
 * Builds record filters, reads them from text and evaluates them on raw record bytes. A Filter is
 * a flat list of AND-groups joined by OR, plus a flag for the filter that matches nothing; its
 * operators keep that form, and the parser builds its result through them. compile() then turns
 * each term into an offset, a length and a converted value, so matches() looks up no field names.
 * compile() must have succeeded before matches() is called, and the records must have the layout
 * of the schema given to it.
 */
#include "data/dbase/Filter.h"

#include "data/dbase/DbfValues.h"

#include <cstring>

namespace kivo::dbase {

namespace {

template <class T> bool compare(const T& a, const T& b, CompareOp op)
{
    // Uses only ==, != and < of T, so one body serves doubles, bools and the int result of a text
    // comparison.
    switch (op) {
    case CompareOp::Equal:
        return a == b;
    case CompareOp::NotEqual:
        return a != b;
    case CompareOp::Less:
        return a < b;
    case CompareOp::Greater:
        return b < a;
    case CompareOp::LessEqual:
        return !(b < a);
    case CompareOp::GreaterEqual:
        return !(a < b);
    }
    return false;
}

bool compareText(const QString& a, const QString& b, CompareOp op)
{
    // The three-way result is compared with 0: "A" against "B" is negative, so Less holds. The
    // order is by UTF-16 unit, not by locale.
    return compare(a.compare(b, Qt::CaseSensitive), 0, op);
}

bool isBlank(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

int trimmedLength(const char* p, int n)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// Logical values as filters and the stored bytes write them; -1 for neither.
int logicalOf(QStringView text)
{
    // Case and outer blanks do not count, so "true" and " y" both give 1.
    const QString t = text.trimmed().toString().toUpper();
    if (t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("TRUE"))
        return 1;
    if (t == QLatin1String("F") || t == QLatin1String("N") || t == QLatin1String("FALSE"))
        return 0;
    return -1;
}

// ---- the filter text parser

class Parser {
public:
    // Only a reference to the text is kept, so the text must outlive the parser.
    Parser(const QString& text, DbError* error)
        : m_text(text)
        , m_error(error)
    { }

    std::optional<Filter> run()
    {
        skipBlanks();
        if (atEnd())
            return Filter();
        Filter result;
        bool firstGroup = true;
        // The nested loops let "and" bind tighter than "or": A=1 or B=2 and C=3 gives the groups
        // [A=1] and [B=2, C=3].
        do {
            Filter group;
            bool firstTerm = true;
            do {
                std::optional<Term> t = term();
                if (!t)
                    return std::nullopt;
                Filter f = Filter::term(t->field, t->op, t->value);
                group = firstTerm ? f : (group && f);
                firstTerm = false;
            } while (keyword(QLatin1String("and")));
            // The first group is assigned, not joined: an empty filter counts as true, and true ||
            // group would drop the group.
            result = firstGroup ? group : (result || group);
            firstGroup = false;
        } while (keyword(QLatin1String("or")));
        skipBlanks();
        if (!atEnd())
            return fail();
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end this gives a null QChar, which is no blank, digit or identifier character, so
    // the scanning loops stop there.
    QChar peek(int ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar(); }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    static bool identStart(QChar c)
    {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || c == QLatin1Char('_');
    }
    static bool identChar(QChar c) { return identStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }
    static bool digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    std::nullopt_t fail()
    {
        setError(m_error, DbCatStatement, DbStmtShape,
            QStringLiteral("Invalid filter at position %1: %2").arg(m_pos + 1).arg(m_text));
        return std::nullopt;
    }

    // A keyword needs blanks before it and ends at a non-identifier character.
    bool keyword(QLatin1String word)
    {
        const qsizetype save = m_pos;
        skipBlanks();
        if (m_pos == save || m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0
            || identChar(peek(static_cast<int>(word.size())))) {
            // The skipped blanks are given back too, since a following try with "or" must again
            // find a blank before its word.
            m_pos = save;
            return false;
        }
        m_pos += word.size();
        // The end of the text is no blank either, so in "A=1 and" the last word stays unread and
        // run() fails on it.
        if (!peek().isSpace()) {
            m_pos = save;
            return false;
        }
        return true;
    }

    std::optional<Term> term()
    {
        skipBlanks();
        Term t;
        if (!identStart(peek()))
            return fail();
        const qsizetype start = m_pos;
        while (identChar(peek()))
            ++m_pos;
        // 31 characters is the longest field name of the Dbase7 level.
        if (m_pos - start > 31)
            return fail();
        t.field = m_text.mid(start, m_pos - start);
        skipBlanks();
        const QChar c = peek();
        // The two-character operators are tested before "<" and ">"; otherwise "<>" would be read
        // as "<" and its ">" refused as a literal.
        if (c == QLatin1Char('=')) {
            t.op = CompareOp::Equal, m_pos += 1;
        } else if (c == QLatin1Char('<') && peek(1) == QLatin1Char('>')) {
            t.op = CompareOp::NotEqual, m_pos += 2;
        } else if (c == QLatin1Char('<') && peek(1) == QLatin1Char('=')) {
            t.op = CompareOp::LessEqual, m_pos += 2;
        } else if (c == QLatin1Char('>') && peek(1) == QLatin1Char('=')) {
            t.op = CompareOp::GreaterEqual, m_pos += 2;
        } else if (c == QLatin1Char('<')) {
            t.op = CompareOp::Less, m_pos += 1;
        } else if (c == QLatin1Char('>')) {
            t.op = CompareOp::Greater, m_pos += 1;
        } else {
            return fail();
        }
        skipBlanks();
        if (peek() == QLatin1Char('\'')) {
            ++m_pos;
            QString text;
            for (;;) {
                if (atEnd())
                    return fail();
                QChar ch = m_text.at(m_pos++);
                if (ch == QLatin1Char('\'')) {
                    // A doubled quote stands for one: 'it''s' gives it's. A single one ends the
                    // literal.
                    if (peek() == QLatin1Char('\'')) {
                        text += ch;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                text += ch;
            }
            t.value = FilterValue(text);
            return t;
        }
        const qsizetype numStart = m_pos;
        if (peek() == QLatin1Char('-'))
            ++m_pos;
        if (!digit(peek()))
            return fail();
        while (digit(peek()))
            ++m_pos;
        bool decimal = false;
        // A point needs digits on both sides here: 0.5 passes, while .5 and 5. fail, although
        // parseNumberText would take them.
        if (peek() == QLatin1Char('.')) {
            decimal = true;
            ++m_pos;
            if (!digit(peek()))
                return fail();
            while (digit(peek()))
                ++m_pos;
        }
        // Refuses 12abc and 1.2.3 as a whole instead of taking their first part as the number.
        if (identChar(peek()) || peek() == QLatin1Char('.'))
            return fail();
        const QString number = m_text.mid(numStart, m_pos - numStart);
        if (decimal) {
            double v = 0;
            if (!parseNumberText(number, &v))
                return fail();
            t.value = FilterValue(v);
        } else {
            bool ok = false;
            // Whole numbers stay qint64; one beyond that range clears ok and fails the filter.
            qint64 v = number.toLongLong(&ok);
            if (!ok)
                return fail();
            t.value = FilterValue(v);
        }
        return t;
    }

    const QString& m_text;
    DbError* m_error;
    qsizetype m_pos = 0;
};

} // namespace

Filter Filter::term(const QString& field, CompareOp op, const FilterValue& value)
{
    Filter f;
    f.m_groups.append(QList<Term> {Term {field, op, value}});
    return f;
}

Filter Filter::anyOf(const QString& field, const QList<qint64>& values)
{
    Filter f;
    // Without the flag, a filter with no groups would match every record.
    if (values.isEmpty())
        f.m_never = true;
    for (qint64 v : values)
        f.m_groups.append(QList<Term> {Term {field, CompareOp::Equal, FilterValue(v)}});
    return f;
}

Filter Filter::operator&&(const Filter& other) const
{
    if (m_never || other.m_never) {
        Filter f;
        f.m_never = true;
        return f;
    }
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    Filter f;
    // Multiplies out to keep the flat form: (a or b) and (c or d) becomes ac, ad, bc, bd. Group
    // counts multiply, so two anyOf filters of 10 values each give 100 groups.
    for (const QList<Term>& a : m_groups)
        for (const QList<Term>& b : other.m_groups)
            f.m_groups.append(a + b);
    return f;
}

Filter Filter::operator||(const Filter& other) const
{
    // A filter that matches nothing adds nothing to an OR, so the other side is the result, even
    // if that matches nothing too.
    if (m_never)
        return other;
    if (other.m_never)
        return *this;
    // True or anything is true, so the terms of the other side are dropped.
    if (isEmpty() || other.isEmpty())
        return Filter();
    Filter f = *this;
    f.m_groups += other.m_groups;
    return f;
}

std::optional<Filter> Filter::parse(const QString& text, DbError* error)
{
    return Parser(text, error).run();
}

bool CompiledFilter::compile(const Filter& filter, const Schema& schema, DbError* error)
{
    // After a failure the groups bound so far stay in place, so the object must not be used for
    // matching until a later call succeeds.
    m_groups.clear();
    m_never = filter.matchesNothing();
    for (const QList<Term>& group : filter.groups()) {
        QList<CTerm> compiled;
        for (const Term& t : group) {
            const int index = schema.indexOf(t.field);
            if (index < 0) {
                setError(error, DbCatStatement, DbStmtUnknownField, t.field);
                return false;
            }
            const FieldDef& f = schema.at(index);
            CTerm c;
            c.op = t.op;
            c.offset = f.offset;
            c.length = f.length;
            const bool numberValue = t.value.isNumber();
            auto badValue = [&]() {
                setError(error, DbCatStatement, DbStmtBadValue,
                    QStringLiteral("The value of the filter on %1 does not suit the field").arg(t.field));
                return false;
            };
            switch (f.type) {
            case FieldType::Numeric:
            case FieldType::Float:
                c.mode = CTerm::Mode::Number;
                // A text literal is converted once, here: '5' on a numeric field compares as the
                // number 5.
                if (numberValue)
                    c.number = t.value.number();
                else if (!parseNumberText(t.value.text(), &c.number))
                    return badValue();
                break;
            case FieldType::Character:
                // With a number, the stored characters are parsed at match time, so a field
                // holding "007" equals 7.
                if (numberValue) {
                    c.mode = CTerm::Mode::CharNumber;
                    c.number = t.value.number();
                } else {
                    c.mode = CTerm::Mode::Text;
                    QString text = t.value.text();
                    // Fields are padded with blanks, so trailing ones carry no meaning and are cut
                    // on both sides of the comparison.
                    while (text.endsWith(QLatin1Char(' ')))
                        text.chop(1);
                    c.text = text;
                    // A text outside CP-1252 is no error: ordering comparisons use c.text, and
                    // only equality needs the bytes.
                    c.encodable = encodeCp1252(text, &c.bytes);
                }
                break;
            case FieldType::Logical: {
                // Numbers are refused, so a logical field cannot be compared with 0 or 1.
                const int v = numberValue ? -1 : logicalOf(t.value.text());
                if (v < 0)
                    return badValue();
                c.mode = CTerm::Mode::Logical;
                c.logical = v == 1;
                break;
            }
            case FieldType::Date:
                if (numberValue)
                    return badValue();
                c.mode = CTerm::Mode::DateText;
                // The text is not checked as a date. It has to be written like 2024-03-05, because
                // 2024-3-5 is compared character by character and equals no stored date.
                c.text = t.value.text().trimmed();
                break;
            case FieldType::Memo:
                setError(error, DbCatStatement, DbStmtBadValue,
                    QStringLiteral("The memo field %1 cannot be filtered").arg(t.field));
                return false;
            }
            compiled.append(c);
        }
        m_groups.append(compiled);
    }
    return true;
}

bool CompiledFilter::matchTerm(const CTerm& t, const char* record) const
{
    const char* p = record + t.offset;
    // This holds for NotEqual as well: a blank field is not "different" from a value.
    if (isBlank(p, t.length))
        return false; // NULL matches no term
    switch (t.mode) {
    case CTerm::Mode::Number:
    case CTerm::Mode::CharNumber: {
        double v = 0;
        // Characters that form no number fail the term under every operator, NotEqual included.
        if (parseStoredNumber(p, t.length, &v) != StoredNumber::Value)
            return false;
        return compare(v, t.number, t.op);
    }
    case CTerm::Mode::Text: {
        const int n = trimmedLength(p, t.length);
        if (t.op == CompareOp::Equal || t.op == CompareOp::NotEqual) {
            // Equality compares raw bytes without decoding. A text that cannot be encoded equals
            // no stored value, so NotEqual then holds.
            const bool equal
                = t.encodable && n == t.bytes.size() && std::memcmp(p, t.bytes.constData(), size_t(n)) == 0;
            return t.op == CompareOp::Equal ? equal : !equal;
        }
        // Order is taken on decoded text: byte 0x80 is U+20AC and sorts after byte 0xFF (U+00FF),
        // which a byte comparison would reverse.
        return compareText(decodeCp1252(p, n), t.text, t.op);
    }
    case CTerm::Mode::Logical: {
        // Only the first byte counts; one that is neither true nor false, such as '?', matches no
        // term.
        int v = logicalOf(QString::fromLatin1(p, 1));
        if (v < 0)
            return false;
        return compare(v == 1, t.logical, t.op);
    }
    case CTerm::Mode::DateText: {
        // Reads 8 bytes whatever t.length says, so a date field must be 8 bytes long.
        for (int i = 0; i < 8; ++i)
            if (p[i] < '0' || p[i] > '9')
                return false;
        // 20240305 becomes 2024-03-05; with the year first and fixed widths, text order is date
        // order.
        const QString text = QString::fromLatin1(p, 4) + QLatin1Char('-') + QString::fromLatin1(p + 4, 2)
            + QLatin1Char('-') + QString::fromLatin1(p + 6, 2);
        return compareText(text, t.text, t.op);
    }
    }
    return false;
}

bool CompiledFilter::matches(const char* record) const
{
    // Has to come before the test for no groups, since a filter that matches nothing has none
    // either.
    if (m_never)
        return false;
    if (m_groups.isEmpty())
        return true;
    for (const QList<CTerm>& group : m_groups) {
        bool all = true;
        // The first failing term ends its group, and the first group that holds entirely decides
        // the record.
        for (const CTerm& t : group)
            if (!matchTerm(t, record)) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

} // namespace kivo::dbase
