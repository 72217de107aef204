#include "core/TypeDefs.h"

#include "core/StringUtils.h"

namespace kivo {

TEvalSrc EvalSrcOfFieldName(const QString& fieldName)
{
    const QString name = fieldName.toUpper();
    for (const char* measName : MeasFieldNames)
        if (name == QLatin1String(measName))
            return esMeasDB;
    for (const char* prefix : MeasFieldPrefixes) {
        if (!name.startsWith(QLatin1String(prefix)))
            continue;
        const QString rest = RemoveEnclosedParts(name, QLatin1String(prefix), QString());
        for (int i = 0; i + 1 < rest.size(); ++i)
            if (!(rest[i] >= QLatin1Char('0') && rest[i] <= QLatin1Char('9')) && rest[i] != QLatin1Char('_'))
                return esParamDB;
        return esMeasDB;
    }
    return esParamDB;
}

QString MakeIndexedFieldName(const TFldName& pattern, int index)
{
    if (index == 0 || pattern.Name.isEmpty())
        return pattern.Name;
    const QString number = QString::number(qint64(index) + 1);
    if (pattern.IndexPos > 0) {
        const qsizetype at = qMin(qsizetype(pattern.IndexPos) - 1, pattern.Name.size());
        return pattern.Name.left(at) + number + StripLeadingDigits(pattern.Name.mid(at));
    }
    return StripTrailingDigits(pattern.Name) + number;
}

void InitPrintSettings(TPrintSettings& settings)
{
    settings.FitCharts = true;
    settings.MVSeparated = false;
    settings.Orientation = 0;
    settings.Objects.clear();
}

} // namespace kivo
