#include "data/dbase/DbfTypes.h"

namespace kivo::dbase {

QString foldFieldName(const QString& name)
{
    QString folded = name;
    for (QChar& c : folded)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return folded;
}

Schema::Schema(QList<FieldDef> fields)
    : m_fields(std::move(fields))
{
    int offset = 1;
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef& f = m_fields[i];
        f.offset = offset;
        offset += f.length;
    }
    // Filled backwards, so the first of two equal names wins.
    for (int i = m_fields.size() - 1; i >= 0; --i)
        m_byName.insert(foldFieldName(m_fields[i].name), i);
    m_recordLength = offset;
}

int Schema::indexOf(const QString& name) const
{
    // A key is folded already, so a name that hits one as it stands is folded too.
    auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd())
        it = m_byName.constFind(foldFieldName(name));
    return it != m_byName.constEnd() ? it.value() : -1;
}

bool Schema::hasMemo() const
{
    for (const FieldDef& f : m_fields)
        if (f.isBlob())
            return true;
    return false;
}

} // namespace kivo::dbase
