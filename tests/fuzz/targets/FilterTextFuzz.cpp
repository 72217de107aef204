// dBASE filter texts on arbitrary bytes. Input: the filter text (UTF-8) up to the first line feed, then the bytes
// of one record of a table with a field of every type. A filter that reads must read again, equal, from the text
// written back from it, and must bind to the table and judge the record without harm.
#include "data/dbase/Filter.h"
#include "tests/support/FuzzCheck.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <cstdint>
#include <cstdlib>

using namespace kivo::dbase;

namespace {

const Schema& sampleSchema()
{
    static const Schema schema({{QStringLiteral("NR"), FieldType::Numeric, 6, 0},
        {QStringLiteral("NAME"), FieldType::Character, 20, 0}, {QStringLiteral("CH"), FieldType::Character, 2, 0},
        {QStringLiteral("KF"), FieldType::Float, 16, 4}, {QStringLiteral("USED"), FieldType::Logical, 1, 0},
        {QStringLiteral("DAY"), FieldType::Date, 8, 0}, {QStringLiteral("AUDIT"), FieldType::Memo, 10, 0}});
    return schema;
}

QString opText(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return QStringLiteral("=");
    case CompareOp::NotEqual:
        return QStringLiteral("<>");
    case CompareOp::Less:
        return QStringLiteral("<");
    case CompareOp::Greater:
        return QStringLiteral(">");
    case CompareOp::LessEqual:
        return QStringLiteral("<=");
    case CompareOp::GreaterEqual:
        return QStringLiteral(">=");
    }
    std::abort();
}

// The shortest fixed form that reads back to the same number, always with a point (the grammar has no exponent).
QString decimalText(double v)
{
    char buf[1100];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        std::abort();
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString literalText(const FilterValue& v)
{
    switch (v.kind()) {
    case FilterValue::Kind::Integer:
        return QString::number(v.integer());
    case FilterValue::Kind::Decimal:
        return decimalText(v.number());
    case FilterValue::Kind::Text:
        return QLatin1Char('\'') + QString(v.text()).replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
    }
    std::abort();
}

QString filterText(const Filter& f)
{
    QStringList groups;
    for (const QList<Term>& group : f.groups()) {
        QStringList terms;
        for (const Term& t : group)
            terms << t.field + QLatin1Char(' ') + opText(t.op) + QLatin1Char(' ') + literalText(t.value);
        groups << terms.join(QStringLiteral(" and "));
    }
    return groups.join(QStringLiteral(" or "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = input.indexOf('\n');
    const QString text = QString::fromUtf8(end < 0 ? input : input.left(end));
    DbError error;
    const std::optional<Filter> filter = Filter::parse(text, &error);
    if (!filter) {
        FUZZ_CHECK(error.category == DbCatStatement && error.subCode == DbStmtShape);
        return 0;
    }
    const std::optional<Filter> again = Filter::parse(filterText(*filter));
    FUZZ_CHECK(again && *again == *filter);

    const Schema& schema = sampleSchema();
    CompiledFilter compiled;
    if (compiled.compile(*filter, schema, &error)) {
        QByteArray record = end < 0 ? QByteArray() : input.mid(end + 1);
        record = record.leftJustified(schema.recordLength(), ' ', true);
        compiled.matches(record.constData());
    } else {
        FUZZ_CHECK(error.category == DbCatStatement);
    }
    return 0;
}
