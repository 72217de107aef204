#include "settings/templates/ProtocolEvaluation.h"

#include "core/StringUtils.h"
#include "data/DataSet.h"
#include "data/testruns/TestRun.h"

#include <QLocale>

#include <cmath>
#include <exception>

namespace kivo {

namespace {

// Row and column bounds of the plates the reader software measures.
constexpr int MaxWellRow = 32;
constexpr int MaxWellColumn = 48;

bool hasKey(const QStringList& items, const QString& key)
{
    for (const QString& item : items)
        if (item.left(item.indexOf(QLatin1Char(':'))).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool readInt(const QString& text, int& value)
{
    bool ok = false;
    const int read = text.trimmed().toInt(&ok);
    if (ok)
        value = read;
    return ok;
}

int numberIn(const QString& text, int def)
{
    int value = def;
    return readInt(ExtractNumericText(text, false, QChar()), value) ? value : def;
}

void parseTable(const QStringList& items, int n, TSettingsHolder& holder)
{
    TImportedTable& table = holder.Tables[n - 1];
    table.RangeNumber = ParseRangeNumber(SettingsValue(items, QStringLiteral("EvRangeT%1").arg(n)));
    ParseChannelAndChromatic(SettingsValue(items, QStringLiteral("EvDDD%1").arg(n)), table.Channel, table.Chromatic);
    QString display = SettingsValue(items, QStringLiteral("EvDD%1").arg(n)).trimmed().toUpper();
    const qsizetype blank = display.indexOf(QLatin1String("BLANK"));
    if (blank >= 0) {
        table.BlankCorrected = true;
        // The text before the " - " in front of "BLANK".
        display = display.left(std::max<qsizetype>(0, blank - 3));
    }
    table.ShowsLayout = display == QLatin1String("LAYOUT") || display == QLatin1String("STANDARD CONCENTRATION")
        || display == QLatin1String("SAMPLE IDS") || display == QLatin1String("DILUTION FACTORS")
        || display.contains(QLatin1String("VOLUMES"));
    if (!holder.HasReplicates)
        return;
    const std::pair<const char*, TStatCalc> statistics[]
        = {{"AVERAGES", CALCID_AVG}, {"SD OF REPLICATES", CALCID_STDDEVN}, {"%CV OF REPLICATES", CALCID_CVN}};
    for (const auto& [text, kind] : statistics)
        if (display == QLatin1String(text)) {
            table.ReplicateStatistics = true;
            table.StatKind = kind;
        }
}

} // namespace

QStringList SplitSettingsText(const QString& text)
{
    QStringList items;
    QString rest = text.left(MaxSettingsTextSize).trimmed();
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 1; end = rest.indexOf(QLatin1Char(';'))) {
        const QString item = rest.left(end).trimmed();
        if (item.indexOf(QLatin1Char(':')) >= 1)
            items << item;
        rest = rest.mid(end + 1).trimmed();
    }
    return items;
}

QString SettingsValue(const QStringList& items, const QString& key)
{
    for (const QString& item : items) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (item.left(colon).compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(colon + 1);
    }
    return {};
}

bool ParseFlagSetting(const QString& text, bool def)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("1"))
        return true;
    if (trimmed == QLatin1String("0"))
        return false;
    return def;
}

int ParseIntSetting(const QString& text, int def)
{
    int value = def;
    return readInt(text, value) ? value : def;
}

double ParseFloatSetting(const QString& text, double def)
{
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normal, &ok);
    return ok && std::isfinite(value) ? value : def;
}

void ParseChannelAndChromatic(const QString& text, int& channel, int& chromatic)
{
    chromatic = numberIn(text, 1);
    if (chromatic < 1 || chromatic > 8)
        chromatic = 1;
    channel = text.toUpper().contains(QLatin1Char('B')) ? 2 : 1;
}

int ParseRangeNumber(const QString& text)
{
    return numberIn(text, 1);
}

void ResetRawDataSettings(TSettingsHolder& holder)
{
    holder.BorderUsed = false;
    holder.Border = 0.0;
    holder.ExcludedScanPoints.clear();
    holder.Range1Start = holder.Range1Stop = 0;
    holder.Range2Used = false;
    holder.Range2Start = holder.Range2Stop = 0;
    holder.BaselineEnabled = false;
    holder.BaselineStart = holder.BaselineStop = 0;
}

void ParseRawDataSettings(const QString& text, TSettingsHolder& holder)
{
    ResetRawDataSettings(holder);
    const QStringList items = SplitSettingsText(text);
    if (items.isEmpty())
        return;
    if (hasKey(items, QStringLiteral("RdWlScWellBorder"))) {
        holder.BorderUsed = true;
        holder.Border = ParseFloatSetting(SettingsValue(items, QStringLiteral("RdWlScWellBorder")), -1.0);
        ParseSettingsList(SettingsValue(items, QStringLiteral("RdUnusedWlScan")), holder);
    }
    holder.BaselineEnabled = ParseFlagSetting(SettingsValue(items, QStringLiteral("RDBaselineEnabled")), false);
    if (holder.BaselineEnabled)
        holder.BaselineStop = ParseIntSetting(SettingsValue(items, QStringLiteral("RDBaselineStop")), 1) - 1;
    holder.Range1Start = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR1Start")), 1) - 1;
    holder.Range1Stop = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR1Stop")), 1) - 1;
    const int range2Start = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR2Start")), 0);
    if (range2Start > 0) {
        holder.Range2Used = true;
        holder.Range2Start = range2Start - 1;
        holder.Range2Stop = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR2Stop")), 0) - 1;
    }
}

void ParseSettingsList(const QString& text, TSettingsHolder& holder)
{
    QString rest = text.left(MaxSettingsTextSize);
    for (qsizetype end = rest.indexOf(QLatin1Char('#')); end >= 2; end = rest.indexOf(QLatin1Char('#'))) {
        if (int(holder.ExcludedScanPoints.size()) >= holder.MaxScanWells)
            break;
        const QString entry = rest.left(end);
        rest = rest.mid(end + 1);
        TImportedScanWell& well = holder.ExcludedScanPoints.emplace_back();
        const qsizetype arrow = entry.indexOf(QLatin1Char('>'));
        if (arrow < 1)
            continue;
        const QString name = entry.left(arrow).trimmed();
        const qsizetype cut = name.indexOf(QLatin1Char('_'));
        int row = 0;
        int col = 0;
        if (cut < 1 || !readInt(name.left(cut), row) || !readInt(name.mid(cut + 1), col) || row < 0 || col < 0
            || row >= MaxWellRow || col >= MaxWellColumn) {
            well.Row = well.Col = -1;
            continue;
        }
        well.Row = row + 1;
        well.Col = col + 1;
        QString points = entry.mid(arrow + 1) + QLatin1Char('|');
        for (qsizetype stop = points.indexOf(QLatin1Char('|')); stop >= 2; stop = points.indexOf(QLatin1Char('|'))) {
            const QString point = points.left(stop).trimmed();
            points = points.mid(stop + 1);
            const qsizetype join = point.indexOf(QLatin1Char('_'));
            int x = 0;
            int y = 0;
            if (join >= 1 && readInt(point.left(join), x) && readInt(point.mid(join + 1), y)
                && int(well.Points.size()) < holder.MaxScanPoints)
                well.Points.push_back({x, y});
        }
    }
}

void ResetEvaluationSettings(TSettingsHolder& holder)
{
    holder.KineticCalc = KINID_SUM;
    holder.ThresholdValue = 0.0;
    holder.SlopeType = stSec;
    for (TImportedTable& table : holder.Tables)
        table = TImportedTable();
    holder.TableCalcUsed = false;
    holder.TableCalcType = RGCALCID_DIV;
    holder.TableCalcOrder = 1;
    holder.ChannelCalcUsed = false;
    holder.ChannelCalcType = CHCALCID_POLARIZATION;
}

void ParseEvaluationSettings(const QString& text, TSettingsHolder& holder)
{
    ResetEvaluationSettings(holder);
    const QStringList items = SplitSettingsText(text);
    holder.UseAverageOfBlanks = ParseFlagSetting(SettingsValue(items, QStringLiteral("EvUseAvBks")), false);
    if (holder.IsKinetic) {
        const QString mode = SettingsValue(items, QStringLiteral("EvCalcMode")).trimmed().toUpper();
        const std::pair<QString, TKineticCalc> modes[] = {{QStringLiteral("SUM"), KINID_SUM},
            {QStringLiteral("MAXIMUM"), KINID_MAXIMUM}, {QStringLiteral("MINIMUM"), KINID_MINIMUM},
            {QStringLiteral("AVERAGE"), KINID_AVERAGE}, {QStringLiteral("TIME TO MAXIMUM"), KINID_TIMETOMAX},
            {QStringLiteral("SD OF RAW DATA"), KINID_SDN}, {QStringLiteral("%CV OF RAW DATA"), KINID_CVN}};
        for (const auto& [name, kind] : modes)
            if (mode == name)
                holder.KineticCalc = kind;
        const std::pair<QString, TSlopeType> slopes[] = {{QStringLiteral("SLOPE/SECOND"), stSec},
            {QStringLiteral("SLOPE/MINUTE"), stMin}, {QStringLiteral("SLOPE/µS").toUpper(), stmySec}};
        for (const auto& [name, slope] : slopes)
            if (mode == name) {
                holder.KineticCalc = KINID_SLOPE;
                holder.SlopeType = slope;
            }
        if (mode == QLatin1String("TIME TO THRESHOLD")) {
            holder.KineticCalc = KINID_TIMETOTHRESH;
            holder.ThresholdValue = ParseFloatSetting(SettingsValue(items, QStringLiteral("EvThresh")), 0.0);
        }
    }
    parseTable(items, 1, holder);
    parseTable(items, 2, holder);
    const QString combination = SettingsValue(items, QStringLiteral("EvVerkn")).trimmed().toUpper();
    const struct {
        const char* text;
        TRangeCalc type;
        int order;
    } tableCalcs[] = {{"TABLE1 / TABLE2", RGCALCID_DIV, 1}, {"TABLE2 / TABLE1", RGCALCID_DIV, 2},
        {"TABLE1 - TABLE2", RGCALCID_MINUS, 1}, {"TABLE2 - TABLE1", RGCALCID_MINUS, 2}};
    const std::pair<const char*, TChannelCalc> channelCalcs[]
        = {{"RATIO A/B", CHCALCID_RATIO}, {"DELTAF%", CHCALCID_DELTAF}, {"POLARIZATION", CHCALCID_POLARIZATION},
            {"ANISOTROPY", CHCALCID_ANISOTROPY}, {"INTENSITY", CHCALCID_INTENSITY}};
    if (combination == QLatin1String("NONE"))
        parseTable(items, 3, holder);
    for (const auto& calc : tableCalcs)
        if (combination == QLatin1String(calc.text)) {
            holder.TableCalcUsed = true;
            holder.TableCalcType = calc.type;
            holder.TableCalcOrder = calc.order;
        }
    for (const auto& [name, type] : channelCalcs)
        if (combination == QLatin1String(name)) {
            holder.ChannelCalcUsed = true;
            holder.ChannelCalcType = type;
        }
}

void ResetStandardCurveSettings(TSettingsHolder& holder)
{
    holder.XLog = holder.YLog = holder.UseDilution = false;
    holder.FitType = ftUndef;
    holder.GroupForCalc.clear();
}

void ParseStandardCurveSettings(const QString& text, TSettingsHolder& holder)
{
    if (!holder.StandardsPresent)
        return;
    ResetStandardCurveSettings(holder);
    const QStringList items = SplitSettingsText(text);
    holder.XLog = SettingsValue(items, QStringLiteral("StScaleX")) == QLatin1String("log");
    holder.YLog = SettingsValue(items, QStringLiteral("StScaleY")) == QLatin1String("log");
    const QString fit = SettingsValue(items, QStringLiteral("StFitMode")).trimmed();
    const std::pair<const char*, TFitType> fits[]
        = {{"Linear Regression", ftLinReg}, {"Segmental Regression", ftSegmReg}, {"Point to Point", ftPointToPoint},
            {"2nd Polynomial", ftPolynom2}, {"3rd Polynomial", ftPolynom3}, {"4 Parameter Fit", ftDoseResp}};
    for (const auto& [name, type] : fits)
        if (fit == QLatin1String(name))
            holder.FitType = type;
    const QString group = SettingsValue(items, QStringLiteral("StGfCalc")).trimmed();
    if (group != QLatin1String("_"))
        holder.GroupForCalc = group.toUpper();
}

void ParseResultListSettings(const QString& text, TSettingsHolder& holder)
{
    if (holder.StandardsPresent)
        holder.UseDilution
            = ParseFlagSetting(SettingsValue(SplitSettingsText(text), QStringLiteral("RlwDilut")), false);
}

int RowOfWellName(const QString& wellName)
{
    if (wellName.isEmpty())
        return -1;
    const QChar first = wellName.at(0);
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return first.unicode() - 'A' + 1;
    return int(first.unicode()) - 70;
}

int ColumnOfWellName(const QString& wellName)
{
    int column = -1;
    return wellName.size() > 1 && readInt(wellName.mid(1), column) ? column : -1;
}

namespace {

// The record of the run, positioned; none when the manager or the run is missing.
std::unique_ptr<TDataSet> runRecord(const QString& testRunNumber)
{
    bool ok = false;
    const int32_t number = testRunNumber.toInt(&ok);
    ITestRunManager* runs = ok && number > 0 ? GetTestRunManager() : nullptr;
    std::unique_ptr<TDataSet> record = runs ? runs->GetTestRunRecord(number) : nullptr;
    return record && record->Active() && record->RecordCount() >= 1 ? std::move(record) : nullptr;
}

} // namespace

bool HasReaderEvaluationSettings(const QString& testRunNumber)
{
    try {
        const std::unique_ptr<TDataSet> record = runRecord(testRunNumber);
        const QString field = QStringLiteral("ST_RAWDATA");
        if (!record || record->FieldIndex(field) < 0)
            return false;
        const QString text = record->FieldByName(field).AsString();
        return text.size() <= MaxSettingsTextSize && text.toUpper().contains(QLatin1String("RDR1START"));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kivo
