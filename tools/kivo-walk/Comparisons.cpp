#include "tools/kivo-walk/Comparisons.h"

#include "app/trees/WorkflowNodes.h"
#include "model/EvaluationData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kivo::walk {

TDumpedRun DumpRun(const QString& dumpProgram, const QString& root, int run)
{
    TDumpedRun dumped;
    QProcess dump;
    dump.start(dumpProgram, {root, QString::number(run)});
    if (!dump.waitForFinished(300000) || dump.exitCode() != 0)
        return dumped;
    static const QRegularExpression testName(QStringLiteral("^\\s*SP_TestName .*: \"(.*)\"$"));
    static const QRegularExpression wellValues(QStringLiteral("^  group ([A-Za-z]+\\d+) time \\S+ temp \\S+: (\\S+)"));
    bool inData = false;
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (const auto m = testName.match(line); m.hasMatch() && dumped.TestName.isEmpty())
            dumped.TestName = m.captured(1);
        if (line.startsWith(QLatin1String("data ")))
            inData = line.startsWith(QLatin1String("data 0 "));
        if (const auto m = wellValues.match(line); inData && m.hasMatch())
            dumped.Values.insert(m.captured(1), m.captured(2).toDouble());
    }
    return dumped;
}

bool IsNumberText(QString text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

bool WalkShowsValue(QString text, double mapped)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double shown = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return false;
    const qsizetype e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e < 0 ? 0 : text.mid(e + 1).toInt();
    return std::abs(shown - mapped) <= 0.5 * std::pow(10.0, exponent - decimals) * 1.000001 + 1e-12;
}

QString WalkWellName(const QString& row, int column)
{
    return row + QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
}
QString WalkWellName(const QString& well)
{
    qsizetype digits = 0;
    while (digits < well.size() && !well[digits].isDigit())
        ++digits;
    return WalkWellName(well.left(digits), well.mid(digits).toInt());
}

QHash<QString, double> EndPointValues(const TWorkflowNode& node)
{
    QHash<QString, double> values;
    const TEvaluationDataList* list = node.DataList();
    if (!list)
        return values;
    if (list->Count() != 1 || !list->GetData(0))
        return values;
    const TEvaluationData* data = list->GetData(0);
    if (const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(data); cycles && cycles->CycleCount() > 1)
        return values;
    for (int position = 0; position < data->DataGroupCount(); ++position) {
        if (data->IsValueInvalid(position))
            continue;
        const double value = data->GetTransformedValue(position);
        for (int i = 0; const TWell* well = data->GetWell(position, i); ++i)
            if (std::isfinite(value))
                values.insert(WalkWellName(well->Name()), value);
    }
    return values;
}

QString NodePath(TWorkflowNode& node)
{
    QString path = node.Caption;
    for (TWorkflowNode* up = node.ParentNode(); up; up = up->ParentNode())
        path = up->Caption + QLatin1Char('/') + path;
    return path;
}

QStringList ChartDifferences(const QString& name, const TChartShown& was, const TChartShown& now)
{
    QStringList differences;
    if (was.Shown != now.Shown) {
        differences << QStringLiteral("%1 chart %2").arg(name, now.Shown ? "shows now" : "no longer shows");
        return differences;
    }
    if (!was.Shown)
        return differences;
    if (was.Visible != now.Visible || was.Automatic != now.Automatic)
        differences << QStringLiteral("%1 axis visible %2 -> %3, automatic %4 -> %5")
                           .arg(name)
                           .arg(was.Visible)
                           .arg(now.Visible)
                           .arg(was.Automatic)
                           .arg(now.Automatic);
    const double tolerance = 1e-9 * std::max({1.0, std::abs(was.Minimum), std::abs(was.Maximum)});
    if (std::abs(was.Minimum - now.Minimum) > tolerance || std::abs(was.Maximum - now.Maximum) > tolerance)
        differences << QStringLiteral("%1 axis range %2..%3 -> %4..%5")
                           .arg(name)
                           .arg(was.Minimum)
                           .arg(was.Maximum)
                           .arg(now.Minimum)
                           .arg(now.Maximum);
    if (was.Curves != now.Curves)
        differences << QStringLiteral("%1 curves %2 -> %3").arg(name).arg(was.Curves).arg(now.Curves);
    return differences;
}

QStringList ShownDifferences(const TRunShown& was, const TRunShown& now)
{
    QStringList differences;
    if (was.Calculations != now.Calculations)
        differences << QStringLiteral("calculations %1 -> %2")
                           .arg(was.Calculations.join(QStringLiteral(" | ")), now.Calculations.join(" | "));
    for (const auto& [caption, values] : was.Results) {
        const auto it = now.Results.find(caption);
        for (auto v = values.begin(); it != now.Results.end() && v != values.end(); ++v)
            if (it->second.contains(v.key())
                && std::abs(it->second[v.key()] - v.value()) > 1e-9 * std::max(1.0, std::abs(v.value()))) {
                differences << QStringLiteral("%1 of well %2: %3 -> %4")
                                   .arg(caption, v.key())
                                   .arg(v.value(), 0, 'g', 10)
                                   .arg(it->second[v.key()], 0, 'g', 10);
                break;
            }
    }
    differences << ChartDifferences(QStringLiteral("standard-curve"), was.Standards, now.Standards);
    differences << ChartDifferences(QStringLiteral("signal"), was.Signal, now.Signal);
    if (was.Checked != now.Checked)
        differences << QStringLiteral("checked lists %1 -> %2")
                           .arg(was.Checked.join(QStringLiteral(" | ")), now.Checked.join(" | "));
    if (was.Print != now.Print) {
        const QStringList a = was.Print.split(QLatin1Char('\n'));
        const QStringList b = now.Print.split(QLatin1Char('\n'));
        qsizetype line = 0;
        while (line < a.size() && line < b.size() && a[line] == b[line])
            ++line;
        differences
            << QStringLiteral("print line %1: \"%2\" -> \"%3\"").arg(line + 1).arg(a.value(line), b.value(line));
    }
    return differences;
}

TFileSnapshot SnapshotFiles(const QString& rootPath)
{
    TFileSnapshot files;
    const QDir root(rootPath);
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The user's own window places and program options are the user's to change, whatever the rights.
        if (path.endsWith(QLatin1String("/WinUserProp.xml")) || path.endsWith(QLatin1String("/ZEPUserProp.xml")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        TFileSeen& seen = files[root.relativeFilePath(path)];
        seen.Digest = QByteArray::number(content.size()) + ' '
            + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
        if (content.size() < (1 << 18) && !path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
            seen.Text = content;
    }
    return files;
}

QString FileChanges(const TFileSnapshot& before, const TFileSnapshot& after)
{
    QStringList changes;
    for (const auto& [path, seen] : before) {
        const auto it = after.find(path);
        if (it == after.end()) {
            changes << path + QStringLiteral(" removed");
        } else if (it->second.Digest != seen.Digest) {
            const QByteArray& a = seen.Text;
            const QByteArray& b = it->second.Text;
            qsizetype at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            const qsizetype from = std::max<qsizetype>(0, at - 120);
            changes << path
                    + QStringLiteral(" changed (at %1: \"%2\" -> \"%3\")")
                          .arg(at)
                          .arg(QString::fromUtf8(a.mid(from, 200)), QString::fromUtf8(b.mid(from, 200)));
        }
    }
    for (const auto& [path, seen] : after)
        if (!before.contains(path))
            changes << path + QStringLiteral(" added");
    return changes.mid(0, 6).join(QStringLiteral(", "));
}

} // namespace kivo::walk
