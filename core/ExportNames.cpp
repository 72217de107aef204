#include "core/ExportNames.h"

#include "core/NameRules.h"
#include "platform/PathMap.h"

namespace kivo {

std::optional<QStringList> ExportNameList;

namespace {

constexpr int kMaxTokenLength = 64;
const int kPatternMasks[11] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 640};

QStringList splitParts(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

} // namespace

QString GetExportNameTag(int index)
{
    const QString token = index >= 0 && index < 11 ? QLatin1String(ExportNameTokens[index]) : QString();
    return QLatin1Char('<') + token + QLatin1Char('>');
}

int ExportTokenIndex(const QString& text)
{
    for (int i = 0; i < 10; ++i)
        if (text == QLatin1String(ExportNameTokens[i]))
            return i;
    return 10;
}

QStringList GetExportNamePatterns()
{
    QStringList patterns;
    for (int mask : kPatternMasks) {
        QStringList tags;
        for (int bit = 0; bit < 10; ++bit)
            if (mask & (1 << bit))
                tags.append(GetExportNameTag(bit));
        patterns.append(tags.join(QLatin1Char('_')));
    }
    return patterns;
}

QString CleanExportNameToken(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const char32_t c : value.toUcs4()) {
        const bool bad = IsHiddenNameCharacter(c) || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?'
            || c == '"' || c == '<' || c == '>' || c == '|';
        if (bad)
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front() == QLatin1Char(' ')))
        out.remove(0, 1);
    if (out.size() > kMaxTokenLength)
        out.truncate(kMaxTokenLength);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back() == QLatin1Char(' ')))
        out.chop(1);
    if (IsDeviceFileName(out))
        out.prepend(QLatin1Char('_'));
    return out;
}

QString MakeExportFilePath(const QString& exportDir, const QString& fileName, QString* error)
{
    auto refuse = [&](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    if (exportDir.trimmed().isEmpty())
        return refuse(QStringLiteral("No export folder is set"));
    QString dirError;
    const QString dir = PathMap::normalize(exportDir, QString(), &dirError);
    if (dir.isEmpty())
        return refuse(dirError);
    const bool native = dir.startsWith(QLatin1Char('/'));
    QString joined = dir + (native ? QStringLiteral("/") : QStringLiteral("\\")) + fileName;
    if (native)
        joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString pathError;
    const QString path = PathMap::normalize(joined, QString(), &pathError);
    if (path.isEmpty())
        return refuse(pathError);
    const QStringList dirParts = splitParts(dir);
    const QStringList pathParts = splitParts(path);
    const Qt::CaseSensitivity cs = native ? Qt::CaseSensitive : Qt::CaseInsensitive;
    bool inside
        = pathParts.size() > dirParts.size() && !path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/'));
    for (qsizetype i = 0; inside && i < dirParts.size(); ++i)
        inside = dirParts.at(i).compare(pathParts.at(i), cs) == 0;
    if (!inside)
        return refuse(
            QStringLiteral("Export file \"%1\" would lie outside the export folder %2").arg(fileName, exportDir));
    for (qsizetype i = dirParts.size(); i < pathParts.size(); ++i)
        if (IsDeviceFileName(pathParts.at(i)))
            return refuse(QStringLiteral("Export file \"%1\" names a device").arg(fileName));
    return path;
}

} // namespace kivo
