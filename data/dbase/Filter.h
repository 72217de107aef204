#pragma once
// Record filters: an OR of AND-groups of comparisons between a field and a value. The program builds them in code
// (Filter::eq("NR", 5)); filter texts that the program itself wrote are read by a strict parser.

#include "data/dbase/DbfTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kivo::dbase {

enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

class FilterValue {
public:
    enum class Kind { Integer, Decimal, Text };
    FilterValue(int value)
        : m_kind(Kind::Integer)
        , m_integer(value)
    { }
    FilterValue(qint64 value)
        : m_kind(Kind::Integer)
        , m_integer(value)
    { }
    FilterValue(double value)
        : m_kind(Kind::Decimal)
        , m_decimal(value)
    { }
    FilterValue(const QString& text)
        : m_kind(Kind::Text)
        , m_text(text)
    { }
    FilterValue(const char* text)
        : m_kind(Kind::Text)
        , m_text(QString::fromUtf8(text))
    { }

    Kind kind() const { return m_kind; }
    bool isNumber() const { return m_kind != Kind::Text; }
    double number() const { return m_kind == Kind::Integer ? double(m_integer) : m_decimal; }
    qint64 integer() const { return m_integer; }
    const QString& text() const { return m_text; }
    friend bool operator==(const FilterValue&, const FilterValue&) = default;

private:
    Kind m_kind;
    qint64 m_integer = 0;
    double m_decimal = 0;
    QString m_text;
};

struct Term {
    QString field; // as spelled by the caller; matched without regard to case
    CompareOp op = CompareOp::Equal;
    FilterValue value = 0;
    friend bool operator==(const Term&, const Term&) = default;
};

class Filter {
public:
    // The empty filter: every record matches.
    Filter() = default;
    static Filter term(const QString& field, CompareOp op, const FilterValue& value);
    static Filter eq(const QString& field, const FilterValue& value) { return term(field, CompareOp::Equal, value); }
    // field = v1 or field = v2 ...; no values: no record matches.
    static Filter anyOf(const QString& field, const QList<qint64>& values);

    // Both must hold / either may hold. The empty filter is "true" on both sides.
    Filter operator&&(const Filter& other) const;
    Filter operator||(const Filter& other) const;

    bool isEmpty() const { return m_groups.isEmpty() && !m_never; }
    // OR of these AND-groups.
    const QList<QList<Term>>& groups() const { return m_groups; }
    bool matchesNothing() const { return m_never; }

    // Reads a filter text: `term {and term} {or term {and term}}`, term := field op literal, op one of
    // = <> < > <= >=, literal an integer, a decimal or a text in single quotes ('' for a quote). Keywords in any
    // case. An empty text gives the empty filter. Anything else fails with 39/1.
    static std::optional<Filter> parse(const QString& text, DbError* error = nullptr);
    friend bool operator==(const Filter&, const Filter&) = default;

private:
    QList<QList<Term>> m_groups;
    bool m_never = false;
};

// A filter bound to the fields of one table, evaluated on raw records.
class CompiledFilter {
public:
    // Unknown field: 39/54 with its name as spelled; a memo field or a value that cannot be compared with its
    // field (a number field and a text that is no number): 39/2.
    bool compile(const Filter& filter, const Schema& schema, DbError* error);
    bool isEmpty() const { return m_groups.isEmpty() && !m_never; }
    // `record` starts with the deletion byte.
    bool matches(const char* record) const;

private:
    struct CTerm {
        enum class Mode { Number, Text, CharNumber, Logical, DateText };
        Mode mode = Mode::Number;
        CompareOp op = CompareOp::Equal;
        int offset = 0;
        int length = 0;
        double number = 0;
        QByteArray bytes; // the text in CP-1252, trailing blanks removed
        bool encodable = true;
        QString text;
        bool logical = false;
    };
    bool matchTerm(const CTerm& t, const char* record) const;

    QList<QList<CTerm>> m_groups;
    bool m_never = false;
};

} // namespace kivo::dbase
