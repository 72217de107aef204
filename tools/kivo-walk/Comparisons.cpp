/*
 * Finds what differs between two states of the same thing and says it in words. Readers turn a
 * source into plain values first: a dump program's output, a node's results, a settings document,
 * the files below a folder. A matching comparison then takes two such values, and its empty result
 * means that it found no difference. Computed numbers are compared with a small relative
 * tolerance, texts and digests exactly. Nothing is kept between calls but constant patterns, so
 * the caller has to hold the earlier state until the later one is read.
 */
#include "tools/kivo-walk/Comparisons.h"

#include "app/trees/WorkflowNodes.h"
#include "data/dbase/DbfTable.h"
#include "model/EvaluationData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <set>

namespace kivo::walk {

// Reads the printed lines from top to bottom, where a line's meaning depends on the header above
// it: a "data" line opens an item, and the "group" lines after it belong to that item until the
// next one.
TDumpedRun DumpRun(const QString& dumpProgram, const QString& root, int run)
{
    TDumpedRun dumped;
    QProcess dump;
    dump.start(dumpProgram, {root, QString::number(run)});
    // A dump that does not end within 5 minutes, or ends with an error code, gives an empty
    // result. DumpDifferences reports such an empty source instead of taking two failed dumps for
    // equal.
    if (!dump.waitForFinished(300000) || dump.exitCode() != 0)
        return dumped;
    static const QRegularExpression testName(QStringLiteral("^\\s*SP_TestName .*: \"(.*)\"$"));
    static const QRegularExpression item(QStringLiteral("^data \\d+ channel \"([^\"]*)\" chromatic (\\d+) "));
    static const QRegularExpression cycles(QStringLiteral("^  group ([A-Za-z]+\\d+) time \\S+ temp \\S+: (.*)$"));
    static const QRegularExpression wellValues(QStringLiteral("^  group ([A-Za-z]+\\d+) time \\S+ temp \\S+: (\\S+)"));
    bool inData = false;
    dumped.Text = QString::fromUtf8(dump.readAllStandardOutput());
    for (const QString& line : dumped.Text.split(QLatin1Char('\n'))) {
        // The first test name that is not empty stays; later ones are passed over.
        if (const auto m = testName.match(line); m.hasMatch() && dumped.TestName.isEmpty())
            dumped.TestName = m.captured(1);
        // True only between the header of data item 0 and the next header, so that Values takes
        // nothing from later items.
        if (line.startsWith(QLatin1String("data ")))
            inData = line.startsWith(QLatin1String("data 0 "));
        // From "  group A1 time 0 temp 25: 0.12 0.15" this keeps 0.12 under "A1", the name as
        // printed, while the items below keep both numbers under "A01".
        if (const auto m = wellValues.match(line); inData && m.hasMatch())
            dumped.Values.insert(m.captured(1), m.captured(2).toDouble());
        // Has to come before the group lines are read, since they are added to the last item of
        // the list.
        if (const auto m = item.match(line); m.hasMatch())
            dumped.Items.push_back({m.captured(1), m.captured(2).toInt(), {}});
        // Group lines before the first item header have no item to go to and are left out here.
        if (const auto m = cycles.match(line); m.hasMatch() && !dumped.Items.empty()) {
            std::vector<double>& values = dumped.Items.back().Wells[WalkWellName(m.captured(1))];
            // NaN keeps its place in the list, so that a value's position still tells its cycle.
            for (const QString& value : m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                values.push_back(value == QLatin1String("NaN") ? std::nan("") : value.toDouble());
        }
    }
    return dumped;
}

// The pointer leads into Items and holds only as long as that list is neither changed nor
// destroyed. With two items alike the first is found.
const TDumpedItem* TDumpedRun::Item(const QString& channel, int chromatic) const
{
    for (const TDumpedItem& item : Items)
        if (item.Channel == channel && item.Chromatic == chromatic)
            return &item;
    return nullptr;
}

// Compares line by line at the same position, so one line more in the middle shows as a difference
// there and nothing after it is looked at.
QString DumpDifferences(const QString& source, const QString& copy)
{
    // The run's own number, hash value and audit trail are the copy's own.
    static const QRegularExpression own(
        QStringLiteral("^(test run \\d+ map|\\s*SP_(AMHV|AuditTrail|MeasDBNr|ModifState) )"));
    const auto lines = [](const QString& text) {
        QStringList kept = text.split(QLatin1Char('\n'));
        // Taken out of both texts before they are compared; the line number in the message
        // therefore counts the lines kept, not those printed.
        kept.removeIf([](const QString& line) { return own.match(line).hasMatch(); });
        return kept;
    };
    const QStringList a = lines(source);
    const QStringList b = lines(copy);
    // An empty text splits into one empty line, so without this check two dumps that failed would
    // pass as equal.
    if (a.size() < 3)
        return QStringLiteral("kivo-dump maps nothing of the source");
    // Runs to the end of the longer text. Past the end of the shorter one value() gives an empty
    // text, so lines missing at the end are found unless they are empty.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: \"%2\" -> \"%3\"")
                .arg(i + 1)
                .arg(a.value(i).left(200), b.value(i).left(200));
    return {};
}

// A comma counts as the decimal sign whatever the system's language: " 1,25 " is read as 1.25. A
// text with both signs, such as "1,234.5", becomes "1.234.5" and is no number.
bool IsNumberText(QString text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

// Pads the column to two digits: row "A" with column 1 gives "A01", with column 12 "A12".
QString WalkWellName(const QString& row, int column)
{
    return row + QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
}
// Splits at the first digit and reads the rest as a number, so leading zeros drop out before the
// padding: "A1" and "A01" both become "A01". A name without digits gets column 0, "A" becoming
// "A00".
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
    // Several data items would give a well more than one value, so such a list has no end-point
    // values.
    if (list->Count() != 1 || !list->GetData(0))
        return values;
    const TEvaluationData* data = list->GetData(0);
    // Cycle data with a single cycle passes, since it still holds one value per group.
    if (const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(data); cycles && cycles->CycleCount() > 1)
        return values;
    for (int position = 0; position < data->DataGroupCount(); ++position) {
        if (data->IsValueInvalid(position))
            continue;
        const double value = data->GetTransformedValue(position);
        // The wells of a group share its value: a group of A1 and A2 with 0.5 gives 0.5 under both
        // "A01" and "A02". The loop ends at the first index without a well, and values that are
        // not finite are left out.
        for (int i = 0; const TWell* well = data->GetWell(position, i); ++i)
            if (std::isfinite(value))
                values.insert(WalkWellName(well->Name()), value);
    }
    return values;
}

// Climbs from the node to the top and puts each parent's caption in front, so the topmost caption
// comes first.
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
    // When only one side shows the chart, its axis and curves have nothing to be compared with, so
    // this is the only difference named.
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
    // Relative to the larger end of the earlier range, but never below 1e-9: a range of 0 to 2000
    // allows 2e-6, one of 0 to 0.5 allows 1e-9.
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
    // Goes through the earlier results only. A calculation that was added shows in the list of
    // calculations compared above, not here.
    for (const auto& [caption, values] : was.Results) {
        const auto it = now.Results.find(caption);
        if (it == now.Results.end()) {
            differences << QStringLiteral("the results of %1 are gone").arg(caption);
            continue;
        }
        // One well per calculation is enough for a finding, so the loop stops at the first that is
        // gone or differs. Which one that is depends on the hash's order, which is not sorted.
        for (auto v = values.begin(); v != values.end(); ++v)
            if (!it->second.contains(v.key())) {
                differences << QStringLiteral("%1 of well %2 is gone").arg(caption, v.key());
                break;
            } else if (std::abs(it->second[v.key()] - v.value()) > 1e-9 * std::max(1.0, std::abs(v.value()))) {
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
        // Stops at the first line that differs, or at the end of the shorter print; value() then
        // gives an empty text for the missing line.
        while (line < a.size() && line < b.size() && a[line] == b[line])
            ++line;
        differences
            << QStringLiteral("print line %1: \"%2\" -> \"%3\"").arg(line + 1).arg(a.value(line), b.value(line));
    }
    return differences;
}

// A value's key is put together from the last setting, object and name read before it. Object
// "Range0_2" in setting "S" with name "Start" gives "S/Range0_2/Start". Sorting by key makes the
// order in the document irrelevant; of two values with the same key the later one stays.
std::map<QString, QString> SettingsValues(const QString& document)
{
    std::map<QString, QString> values;
    QXmlStreamReader xml(document);
    QString object;
    QString name;
    QString setting;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("Setting"))
            setting = xml.attributes().value(QLatin1String("ID1")).toString();
        else if (xml.name() == QLatin1String("Object"))
            object = xml.attributes().value(QLatin1String("ID")).toString();
        else if (xml.name() == QLatin1String("Name"))
            name = xml.readElementText();
        else if (xml.name() == QLatin1String("Value"))
            values[setting + QLatin1Char('/') + object + QLatin1Char('/') + name] = xml.readElementText();
    }
    // A document that cannot be read to its end keeps the values read so far and adds the error as
    // one more value, so it differs from a document without errors.
    if (xml.hasError())
        values[QStringLiteral("(document)")] = xml.errorString();
    return values;
}

QString SettingsDifference(const QString& before, const QString& after, bool storedBeforeOnly)
{
    const std::map<QString, QString> a = SettingsValues(before);
    const std::map<QString, QString> b = SettingsValues(after);
    // An empty value and none are the same.
    const auto value = [](const std::map<QString, QString>& values, const QString& key) {
        const auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    };
    // The keys of both documents together, so that a value only one of them holds is compared too;
    // being sorted, they give the same first difference on every call.
    std::set<QString> keys;
    for (const auto& entry : a)
        keys.insert(entry.first);
    for (const auto& entry : b)
        keys.insert(entry.first);
    // A value empty before and "7" after is a difference, but is passed over with
    // storedBeforeOnly. A value that was "7" and is now gone is reported either way.
    for (const QString& key : keys)
        if (value(a, key) != value(b, key) && !(storedBeforeOnly && value(a, key).isEmpty()))
            return QStringLiteral("%1: \"%2\" -> \"%3\"").arg(key, value(a, key).left(200), value(b, key).left(200));
    return {};
}

namespace {

// The visible records of a table, memo texts included, one line each; the hash value and the audit trail's notes of
// recoveries left out.
QByteArray TableRecords(const QString& path)
{
    // A table that does not open yields its error as content, so the snapshot still lists the file
    // and shows the change.
    dbase::DbfTable table;
    if (!table.open(path))
        return "does not open: " + table.error().message.toUtf8();
    // The hash value is the run's own seal over what it holds: a change undone may seal the same content anew (a
    // restored measurement table), and whether it still passes its check is checked after every step.
    const int hash = table.fieldIndex(QStringLiteral("AMHV"));
    // A change undone is noted in the run's audit trail, which the run keeps.
    const int audit = table.fieldIndex(QStringLiteral("AUDIT"));
    // Takes a note out together with the line break before it, so that the lines around it join as
    // if it had not been written. This has to happen before the line breaks are escaped, or the
    // pattern would find none.
    static const QRegularExpression recovered(QStringLiteral("\r\n[^\r\n]*: Recovery after an interruption: [^\r\n]*"));
    QStringList rows;
    for (bool more = table.first(); more; more = table.next()) {
        QStringList values;
        for (int i = 0; i < table.fieldCount(); ++i)
            // One line a record: the line breaks and separators of memo texts escaped.
            values << (i == hash ? QStringLiteral("(hash)")
                                 : (i == audit ? table.text(i).remove(recovered) : table.text(i))
                                       .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                       .replace(QLatin1Char('|'), QStringLiteral("\\|"))
                                       .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                       .replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        // The backslash is escaped first; done later, it would double the backslashes that the
        // other replacements put in.
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

// Matches the whole file name, in capitals, at the top or in any folder: "X/TESTRUN.JNL" does,
// "MYTESTRUN.JNL" does not.
bool IsChangeJournal(const QString& path)
{
    static const QRegularExpression journal(QStringLiteral("(^|/)TESTRUN\\.JN[LS]$"));
    return journal.match(path).hasMatch();
}

// Both snapshots given to FileChanges need the same root and kind: by records the digest covers
// the text made of the records, by bytes the file itself, and the two do not compare.
TFileSnapshot SnapshotFiles(const QString& rootPath, TSnapshotKind kind)
{
    TFileSnapshot files;
    const QDir root(rootPath);
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The user's own window places and program options are the user's to change, whatever the rights.
        if (path.endsWith(QLatin1String("/WinUserProp.xml")) || path.endsWith(QLatin1String("/ZEPUserProp.xml")))
            continue;
        const bool table = path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive);
        // By records, a table's memo file is read with its table.
        if (kind == TSnapshotKind::Records && path.endsWith(QLatin1String(".DBT"), Qt::CaseInsensitive))
            continue;
        QByteArray content;
        if (kind == TSnapshotKind::Records && table) {
            content = TableRecords(path);
        } else {
            QFile file(path);
            // A file that cannot be opened is left out, so it shows as removed or added if it
            // could be read at the other time.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            content = file.readAll();
        }
        TFileSeen& seen = files[root.relativeFilePath(path)];
        seen.Digest = QByteArray::number(content.size()) + ' '
            + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
        // Text is kept below 256 KiB only, and for a table only by records. For other files the
        // digest alone tells that they changed.
        if (content.size() < (1 << 18) && (!table || kind == TSnapshotKind::Records))
            seen.Text = content;
    }
    return files;
}

namespace {

// Where two texts first differ: for a table read by its records, the record and its fields that differ; else the
// text around the first differing byte.
QString TextDifference(const QByteArray& a, const QByteArray& b, bool records)
{
    if (records) {
        const QList<QByteArray> linesA = a.split('\n');
        const QList<QByteArray> linesB = b.split('\n');
        // Records are matched by position, so one inserted early makes that position the
        // difference reported. Only the first record that differs is described, with all its
        // differing fields.
        for (qsizetype line = 0; line < std::max(linesA.size(), linesB.size()); ++line) {
            if (linesA.value(line) == linesB.value(line))
                continue;
            const QList<QByteArray> fieldsA = linesA.value(line).split('|');
            const QList<QByteArray> fieldsB = linesB.value(line).split('|');
            QStringList fields;
            for (qsizetype f = 0; f < std::max(fieldsA.size(), fieldsB.size()); ++f)
                if (fieldsA.value(f) != fieldsB.value(f))
                    fields << QStringLiteral("field %1 \"%2\" -> \"%3\"")
                                  .arg(f)
                                  .arg(QString::fromUtf8(fieldsA.value(f).right(160)),
                                      QString::fromUtf8(fieldsB.value(f).right(160)));
            return QStringLiteral("record %1 of \"%2\": %3")
                .arg(line + 1)
                .arg(QString::fromUtf8(fieldsA.value(0)), fields.join(QStringLiteral("; ")));
        }
        // Reached when the two texts are equal though the digests differ, as when neither text was
        // kept.
        return QStringLiteral("as many records, equal");
    }
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Shows up to 120 bytes before the difference and 80 from it on: a difference at 300 quotes
    // bytes 180 to 379, one at 50 starts at 0.
    const qsizetype from = std::max<qsizetype>(0, at - 120);
    return QStringLiteral("at %1: \"%2\" -> \"%3\"")
        .arg(at)
        .arg(QString::fromUtf8(a.mid(from, 200)), QString::fromUtf8(b.mid(from, 200)));
}

} // namespace

QString FileChanges(const TFileSnapshot& before, const TFileSnapshot& after)
{
    QStringList changes;
    for (const auto& [path, seen] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            changes << path + QStringLiteral(" removed");
        else if (it->second.Digest != seen.Digest)
            changes << path
                    + QStringLiteral(" changed (%1)")
                          .arg(TextDifference(
                              seen.Text, it->second.Text, path.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive)));
    }
    for (const auto& [path, seen] : after)
        if (!before.contains(path))
            changes << path + QStringLiteral(" added");
    // Removed and changed files come first, in the order of their paths, then added ones; with six
    // or more of the former, no added file is named.
    return changes.mid(0, 6).join(QStringLiteral(", "));
}

} // namespace kivo::walk
