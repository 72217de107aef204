/*
 * Turns the evaluation settings that the plate reader stores with a test run into processes on
 * that run's chain. Four text fields of the run record are split into key and value items and
 * parsed into one TSettingsHolder, which the import then reads without changing it. The parsers
 * depend on facts taken from the chain first, such as whether the run is kinetic, has standards or
 * has replicates. The import works from the raw data outwards: blank correction, ranges and
 * baseline, the tables, their combination, and last the standard curve. A std::exception during
 * the import closes the processes it had created.
 */
#include "settings/templates/ProtocolEvaluation.h"

#include "core/DALInterface.h"
#include "core/SemaIds.h"
#include "core/StringUtils.h"
#include "data/DataSet.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/CorrectionProcess.h"
#include "model/CalcObjects.h"
#include "model/CurveFitInterface.h"
#include "model/FitObj.h"
#include "model/PlateLayout.h"
#include "settings/KivoFormHost.h"
#include "settings/templates/TemplateFiles.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kivo {

namespace {

// Row and column bounds of the plates the reader software measures.
constexpr int MaxWellRow = 32;
constexpr int MaxWellColumn = 48;

// Tells a key that is present with an empty or unreadable value from one that is absent, which
// SettingsValue cannot do because it returns an empty string for both. Items come from
// SplitSettingsText, so a colon is there to cut at.
bool hasKey(const QStringList& items, const QString& key)
{
    for (const QString& item : items)
        if (item.left(item.indexOf(QLatin1Char(':'))).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Leaves value untouched when the text is not a whole decimal number, so callers can preset a
// default and ignore the failure. Surrounding blanks are accepted.
bool readInt(const QString& text, int& value)
{
    bool ok = false;
    const int read = text.trimmed().toInt(&ok);
    if (ok)
        value = read;
    return ok;
}

// Used where a number is mixed with other characters, as in a channel letter next to a chromatic
// number. Text without a usable number gives def.
int numberIn(const QString& text, int def)
{
    int value = def;
    return readInt(ExtractNumericText(text, false, QChar()), value) ? value : def;
}

// Fills one imported table from the keys that end in its number. The number n counts from 1 while
// Tables counts from 0, so table 3 is stored at index 2. HasReplicates must already be set in the
// holder, because it decides whether a statistics display is recognised.
void parseTable(const QStringList& items, int n, TSettingsHolder& holder)
{
    TImportedTable& table = holder.Tables[n - 1];
    table.RangeNumber = ParseRangeNumber(SettingsValue(items, QStringLiteral("EvRangeT%1").arg(n)));
    ParseChannelAndChromatic(SettingsValue(items, QStringLiteral("EvDDD%1").arg(n)), table.Channel, table.Chromatic);
    QString display = SettingsValue(items, QStringLiteral("EvDD%1").arg(n)).trimmed().toUpper();
    // With "AVERAGES - BLANK CORRECTED" the word is found at 11, and keeping 11 - 3 = 8 characters
    // leaves "AVERAGES". The suffix has to go before the comparisons below, which need the whole
    // text to match.
    const qsizetype blank = display.indexOf(QLatin1String("BLANK"));
    if (blank >= 0) {
        table.BlankCorrected = true;
        // The text before the " - " in front of "BLANK".
        display = display.left(std::max<qsizetype>(0, blank - 3));
    }
    // These displays show plate layout information instead of measured values, so TableResult
    // makes no process for them.
    table.ShowsLayout = display == QLatin1String("LAYOUT") || display == QLatin1String("STANDARD CONCENTRATION")
        || display == QLatin1String("SAMPLE IDS") || display == QLatin1String("DILUTION FACTORS")
        || display.contains(QLatin1String("VOLUMES"));
    if (!holder.HasReplicates)
        return;
    // The texts are in upper case because display was converted above. Without a match the table
    // keeps ReplicateStatistics at its reset value, and TableResult stops at the raw or kinetic
    // result.
    const std::pair<const char*, TStatCalc> statistics[]
        = {{"AVERAGES", CALCID_AVG}, {"SD OF REPLICATES", CALCID_STDDEVN}, {"%CV OF REPLICATES", CALCID_CVN}};
    for (const auto& [text, kind] : statistics)
        if (display == QLatin1String(text)) {
            table.ReplicateStatistics = true;
            table.StatKind = kind;
        }
}

} // namespace

// Each item must end in a semicolon, so "RdR1Start:1; RdR1Stop:20;" gives two items, while text
// after the last semicolon is dropped. That also discards an item cut in half by the size limit.
QStringList SplitSettingsText(const QString& text)
{
    QStringList items;
    QString rest = text.left(MaxSettingsTextSize).trimmed();
    // An end of 0 means an empty item, and the list stops there, just as it does when no semicolon
    // is left.
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 1; end = rest.indexOf(QLatin1Char(';'))) {
        const QString item = rest.left(end).trimmed();
        // Items without a colon, or with nothing in front of it, are left out. The lookups by key
        // rely on this.
        if (item.indexOf(QLatin1Char(':')) >= 1)
            items << item;
        rest = rest.mid(end + 1).trimmed();
    }
    return items;
}

// The first item with the key wins, whatever its case. The value runs from the first colon to the
// end of the item, so further colons stay in it, and blanks after the colon are kept for the
// caller to trim. An absent key gives an empty string.
QString SettingsValue(const QStringList& items, const QString& key)
{
    for (const QString& item : items) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (item.left(colon).compare(key, Qt::CaseInsensitive) == 0)
            return item.mid(colon + 1);
    }
    return {};
}

// Just "1" and "0" are accepted as flags; other text, including an empty value, gives def.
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

// Accepts a comma or a point as decimal sign, independent of the system locale: "0,5" and "0.5"
// both give 0.5. A value with both signs, such as "1.234,5", turns into "1.234.5", fails to
// convert and gives def. Infinity and NaN give def as well.
double ParseFloatSetting(const QString& text, double def)
{
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normal, &ok);
    return ok && std::isfinite(value) ? value : def;
}

// The number picks the chromatic, and the letter B in either case picks channel 2; without it the
// channel is 1. A missing number or one outside 1 to 8 becomes chromatic 1, so both outputs always
// get a usable value.
void ParseChannelAndChromatic(const QString& text, int& channel, int& chromatic)
{
    chromatic = numberIn(text, 1);
    if (chromatic < 1 || chromatic > 8)
        chromatic = 1;
    channel = text.toUpper().contains(QLatin1Char('B')) ? 2 : 1;
}

// The result counts from 1 and is not limited here; TableResult checks it against the ranges the
// chain really has.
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

// The text counts cycles from 1 and the holder from 0, hence the subtractions: a start of 1 and a
// stop of 20 become 0 and 19. Upper limits are not checked here, since SetRanges clamps the bounds
// to the cycles of the run.
void ParseRawDataSettings(const QString& text, TSettingsHolder& holder)
{
    ResetRawDataSettings(holder);
    const QStringList items = SplitSettingsText(text);
    if (items.isEmpty())
        return;
    // The presence of the key switches the border on, even when its value cannot be read; the
    // border is then -1. The excluded scan points are read in this case only.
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
    // The default 0 stands for no second range, because a real start is at least 1. A missing stop
    // becomes -1 here and is raised to 0 when SetRanges clamps it.
    const int range2Start = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR2Start")), 0);
    if (range2Start > 0) {
        holder.Range2Used = true;
        holder.Range2Start = range2Start - 1;
        holder.Range2Stop = ParseIntSetting(SettingsValue(items, QStringLiteral("RdR2Stop")), 0) - 1;
    }
}

// Reads wells ended by "#", each with a name, ">" and points split by "|". For "0_2>3_4|5_6#" it
// adds a well at row 1, column 3 with the points (3, 4) and (5, 6). Wells are appended to what the
// holder already has, so the caller resets it first.
void ParseSettingsList(const QString& text, TSettingsHolder& holder)
{
    QString rest = text.left(MaxSettingsTextSize);
    // An entry shorter than two characters ends the list, as does the lack of another "#".
    for (qsizetype end = rest.indexOf(QLatin1Char('#')); end >= 2; end = rest.indexOf(QLatin1Char('#'))) {
        if (int(holder.ExcludedScanPoints.size()) >= holder.MaxScanWells)
            break;
        const QString entry = rest.left(end);
        rest = rest.mid(end + 1);
        // The well is added before its text is checked, so a malformed entry also takes a place
        // and counts towards MaxScanWells.
        TImportedScanWell& well = holder.ExcludedScanPoints.emplace_back();
        const qsizetype arrow = entry.indexOf(QLatin1Char('>'));
        if (arrow < 1)
            continue;
        const QString name = entry.left(arrow).trimmed();
        const qsizetype cut = name.indexOf(QLatin1Char('_'));
        int row = 0;
        int col = 0;
        // Row and column count from 0 in the text, so the highest accepted values are 31 and 47.
        // They are stored counting from 1, and -1 in both marks a name that could not be used.
        if (cut < 1 || !readInt(name.left(cut), row) || !readInt(name.mid(cut + 1), col) || row < 0 || col < 0
            || row >= MaxWellRow || col >= MaxWellColumn) {
            well.Row = well.Col = -1;
            continue;
        }
        well.Row = row + 1;
        well.Col = col + 1;
        // The added "|" closes the last point, so the loop can treat it like the others.
        QString points = entry.mid(arrow + 1) + QLatin1Char('|');
        for (qsizetype stop = points.indexOf(QLatin1Char('|')); stop >= 2; stop = points.indexOf(QLatin1Char('|'))) {
            const QString point = points.left(stop).trimmed();
            points = points.mid(stop + 1);
            const qsizetype join = point.indexOf(QLatin1Char('_'));
            int x = 0;
            int y = 0;
            // Points that do not parse, and those beyond MaxScanPoints, are passed over while the
            // rest of the entry is still consumed.
            if (join >= 1 && readInt(point.left(join), x) && readInt(point.mid(join + 1), y)
                && int(well.Points.size()) < holder.MaxScanPoints)
                well.Points.push_back({x, y});
        }
    }
}

// UseAverageOfBlanks is not covered here; ParseEvaluationSettings assigns it every time, with
// false for a missing key.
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

// Needs IsKinetic and HasReplicates in the holder beforehand. Names that match no entry leave the
// reset values in place, so an unknown kinetic mode is evaluated as a sum.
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
        // The micro sign changes to a different character in upper case. The name goes through the
        // same toUpper as the mode read from the text, so that both sides still compare equal.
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
    // The order tells which table comes first: "TABLE2 - TABLE1" is the same calculation type as
    // "TABLE1 - TABLE2" but has order 2, which makes Run swap the sources and their filters.
    const struct {
        const char* text;
        TRangeCalc type;
        int order;
    } tableCalcs[] = {{"TABLE1 / TABLE2", RGCALCID_DIV, 1}, {"TABLE2 / TABLE1", RGCALCID_DIV, 2},
        {"TABLE1 - TABLE2", RGCALCID_MINUS, 1}, {"TABLE2 - TABLE1", RGCALCID_MINUS, 2}};
    const std::pair<const char*, TChannelCalc> channelCalcs[]
        = {{"RATIO A/B", CHCALCID_RATIO}, {"DELTAF%", CHCALCID_DELTAF}, {"POLARIZATION", CHCALCID_POLARIZATION},
            {"ANISOTROPY", CHCALCID_ANISOTROPY}, {"INTENSITY", CHCALCID_INTENSITY}};
    // Table 3 has its own display just when tables 1 and 2 are not combined. Otherwise it stays as
    // ResetEvaluationSettings left it.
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

// Does nothing for a plate without standards, so StandardsPresent has to be set first. It must
// also run before ParseResultListSettings, because the reset in here clears UseDilution.
void ParseStandardCurveSettings(const QString& text, TSettingsHolder& holder)
{
    if (!holder.StandardsPresent)
        return;
    ResetStandardCurveSettings(holder);
    const QStringList items = SplitSettingsText(text);
    // The scale is compared exactly, with case and blanks counting, so any text other than "log"
    // means a linear axis.
    holder.XLog = SettingsValue(items, QStringLiteral("StScaleX")) == QLatin1String("log");
    holder.YLog = SettingsValue(items, QStringLiteral("StScaleY")) == QLatin1String("log");
    // An unknown fit name leaves ftUndef, and Run then looks for a fitter of that type.
    const QString fit = SettingsValue(items, QStringLiteral("StFitMode")).trimmed();
    const std::pair<const char*, TFitType> fits[]
        = {{"Linear Regression", ftLinReg}, {"Segmental Regression", ftSegmReg}, {"Point to Point", ftPointToPoint},
            {"2nd Polynomial", ftPolynom2}, {"3rd Polynomial", ftPolynom3}, {"4 Parameter Fit", ftDoseResp}};
    for (const auto& [name, type] : fits)
        if (fit == QLatin1String(name))
            holder.FitType = type;
    const QString group = SettingsValue(items, QStringLiteral("StGfCalc")).trimmed();
    // A lone underscore stands for no group, so GroupForCalc stays empty as the reset left it.
    if (group != QLatin1String("_"))
        holder.GroupForCalc = group.toUpper();
}

void ParseResultListSettings(const QString& text, TSettingsHolder& holder)
{
    if (holder.StandardsPresent)
        holder.UseDilution
            = ParseFlagSetting(SettingsValue(SplitSettingsText(text), QStringLiteral("RlwDilut")), false);
}

// Rows count from 1: A to Z give 1 to 26, and the lower case letters go on from there, with "a"
// (97 - 70) as 27 and "f" as 32. Other characters can give values outside the plate, digits for
// instance negative ones, so callers must check the range.
int RowOfWellName(const QString& wellName)
{
    if (wellName.isEmpty())
        return -1;
    const QChar first = wellName.at(0);
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return first.unicode() - 'A' + 1;
    return int(first.unicode()) - 70;
}

// Takes everything after the first character as the column, so "A12" gives 12. A name without a
// readable number gives -1.
int ColumnOfWellName(const QString& wellName)
{
    int column = -1;
    return wellName.size() > 1 && readInt(wellName.mid(1), column) ? column : -1;
}

// Collects the wells whose content name starts with a lower case letter from a to z, the mark for
// a well that was switched off. The list is emptied first and stays empty when the name is refused
// or the table or its fields cannot be had.
void ReadProtocolLayoutCells(const QString& tableName, TCellArray& cells)
{
    cells.clear();
    IDALInterface* dal = GetDALInterface();
    TTestrunSMMap* map = GetTestrunSemaMap();
    if (!dal || !map || !SafeTemplateName(tableName))
        return;
    // The column names come from the semantic map, so they are looked up instead of being written
    // into the code.
    TFldName contentField;
    TFldName wellField;
    map->GetDBFieldName(SM_ContentName, 0, contentField);
    map->GetDBFieldName(SM_Wellname, 0, wellField);
    std::unique_ptr<TDataSet> table
        = dal->CreateDataSet(tableName, map->DatabaseName(), omOpen, DefaultSessionName, true);
    if (!table)
        return;
    const int contentIndex = table->Active() ? table->FieldIndex(contentField.Name) : -1;
    const int wellIndex = table->Active() ? table->FieldIndex(wellField.Name) : -1;
    if (contentIndex >= 0 && wellIndex >= 0)
        for (table->First(); !table->Eof(); table->Next()) {
            const QString content = table->FieldText(contentIndex);
            if (content.isEmpty() || content.at(0) < QLatin1Char('a') || content.at(0) > QLatin1Char('z'))
                continue;
            const QString well = table->FieldText(wellIndex).trimmed();
            const int row = RowOfWellName(well);
            const int column = ColumnOfWellName(well);
            // Drops the -1 results and other values outside 32 rows by 48 columns that the two
            // name functions can return.
            if (row >= 1 && row <= 32 && column >= 1 && column <= 48)
                cells.push_back({row, column});
        }
    // Reached with missing fields or an inactive table too, so the data set is handed back through
    // the interface that created it.
    dal->CloseDataSet(table);
}

namespace {

// The record of the run, positioned; none when the manager or the run is missing.
std::unique_ptr<TDataSet> runRecord(const QString& testRunNumber)
{
    bool ok = false;
    // Text that is not a positive number leads to no lookup at all.
    const int32_t number = testRunNumber.toInt(&ok);
    ITestRunManager* runs = ok && number > 0 ? GetTestRunManager() : nullptr;
    std::unique_ptr<TDataSet> record = runs ? runs->GetTestRunRecord(number) : nullptr;
    return record && record->Active() && record->RecordCount() >= 1 ? std::move(record) : nullptr;
}

} // namespace

// A cheap test for whether an import is worth offering: it looks for the name of the first range's
// start key without parsing. Text above the size limit counts as having no settings, and so does
// an exception while reading the record.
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

namespace {

// The import's steps on one chain: the processes it made (to close them after an error) and whether the plate view
// needs a refresh.
class TEvaluationImport {
public:
    TEvaluationImport(TProcessChain& chain, const TSettingsHolder& holder)
        : m_chain(chain)
        , m_holder(holder)
        , m_manager(*GetEngineProcessManager())
    { }

    void Run();
    void CloseCreated();
    // When anything was made, the main window shows the plate's values.
    void ShowResults() const;

private:
    // The process of a creation that gave CreateOK or CreateExists; a new one goes into the workflow tree. The id is
    // taken by reference: the creation in the same argument list writes it, and arguments are evaluated in no set
    // order.
    TEvaluationProcess* Yielded(int32_t result, const int32_t& id);
    TEvaluationProcess* TableResult(
        const TImportedTable& table, TEvaluationProcess* rawBase, TEvaluationProcess* blankBase, int number);
    void Skipped(const QString& step) const;
    std::vector<TRange*> OrdinaryRanges() const;
    // Both pointers may be replaced by their baseline-corrected successors, so that the tables
    // built afterwards start from corrected data.
    void SetRanges(TEvaluationProcess*& rawBase, TEvaluationProcess*& blankBase);

    TProcessChain& m_chain;
    const TSettingsHolder& m_holder;
    IEngineProcessManager& m_manager;
    // Holds the ids of newly created processes in order of creation. Processes that already
    // existed are not entered, so an error does not close them.
    std::vector<int32_t> m_created;
    bool m_refresh = false;
};

// Gives the process for any usable result and null otherwise, which lets callers keep their
// previous process when a step fails. An existing process also asks for a refresh, but it is
// neither recorded for closing nor added to the tree again.
TEvaluationProcess* TEvaluationImport::Yielded(int32_t result, const int32_t& id)
{
    if (result != CreateOK && result != CreateExists)
        return nullptr;
    TEvaluationProcess* process = m_chain.GetProcessByID(id);
    if (process && result == CreateOK) {
        m_created.push_back(id);
        if (IKivoFormHost* host = GetKivoFormHost())
            host->AddImportedProcessNode(process);
    }
    m_refresh = m_refresh || process;
    return process;
}

void TEvaluationImport::Skipped(const QString& step) const
{
    LogTemplateInformation(QStringLiteral("Reader evaluation of test run %1: %2 skipped, the chain has no blank "
                                          "correction.")
                               .arg(m_chain.GetRawDataTestRunID())
                               .arg(step));
}

// The range numbers of the tables count these ranges alone, so a baseline range must not shift
// them. The list is a snapshot; it has to be fetched again after a range was added.
std::vector<TRange*> TEvaluationImport::OrdinaryRanges() const
{
    std::vector<TRange*> ranges;
    for (int i = 0; i < m_chain.Ranges().Count(); ++i)
        if (TRange* range = m_chain.Ranges().GetItem(i); range && !range->IsBaseline())
            ranges.push_back(range);
    return ranges;
}

// Used for kinetic runs. It moves existing ranges where it can and adds a second one only if the
// chain has exactly one, then builds the baseline correction on whichever bases the tables will
// need.
void TEvaluationImport::SetRanges(TEvaluationProcess*& rawBase, TEvaluationProcess*& blankBase)
{
    int32_t cycles = 1;
    if (m_chain.GetParameters())
        m_chain.GetParameters()->GetIntValue(SP_NoOfCycles, 0, cycles);
    // Keeps an index inside the run: with 20 cycles, 25 becomes 19 and -1 becomes 0. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp requires.
    const auto bound = [&](int index) { return std::clamp(index, 0, std::max(0, cycles - 1)); };
    std::vector<TRange*> ranges = OrdinaryRanges();
    if (!ranges.empty())
        ranges[0]->SetBounds(bound(m_holder.Range1Start), bound(m_holder.Range1Stop));
    if (m_holder.Range2Used) {
        if (ranges.size() == 1)
            m_chain.AddRange(bound(m_holder.Range2Start), bound(m_holder.Range2Stop));
        else if (ranges.size() > 1)
            ranges[1]->SetBounds(bound(m_holder.Range2Start), bound(m_holder.Range2Stop));
    }
    if (!m_holder.BaselineEnabled)
        return;
    // The baseline runs from the first cycle to the imported stop. The call returns a number, so
    // the range object itself is searched for by its id below.
    const int32_t number = m_chain.AddBaselineRange(0, bound(m_holder.BaselineStop));
    TRange* baseline = nullptr;
    for (int i = 0; i < m_chain.Ranges().Count(); ++i)
        if (TRange* range = m_chain.Ranges().GetItem(i); range && range->IsBaseline() && range->GetID() == number)
            baseline = range;
    if (!baseline)
        return;
    TBaseLineObj settings;
    settings.Range = baseline;
    const TImportedTable* tables = m_holder.Tables;
    // Table 3 is evaluated only when tables 1 and 2 are not combined, so just then may it ask for
    // a baseline correction.
    const bool thirdCounts = !m_holder.TableCalcUsed && !m_holder.ChannelCalcUsed;
    int32_t id = -1;
    // Each base is corrected only if some table starts from it. With table 1 blank-corrected and
    // table 2 not, both this block and the next one apply.
    if (tables[0].BlankCorrected || tables[1].BlankCorrected || (thirdCounts && tables[2].BlankCorrected)) {
        if (!blankBase)
            Skipped(QStringLiteral("the baseline correction of blank-corrected data"));
        else if (TEvaluationProcess* made
            = Yielded(
                m_manager.CreateBaselineCorrectionProcess(blankBase->GetID(), settings, id, m_chain.GetChainID()), id))
            blankBase = made;
    }
    if (!tables[0].BlankCorrected || !tables[1].BlankCorrected || (thirdCounts && !tables[2].BlankCorrected))
        if (TEvaluationProcess* made = Yielded(
                m_manager.CreateBaselineCorrectionProcess(rawBase->GetID(), settings, id, m_chain.GetChainID()), id))
            rawBase = made;
}

// Builds the steps of one table on top of its base: the kinetic calculation first, then the
// replicate statistics of its result. Returns the last process made, or the base itself if no step
// was needed. Null means that the table yields nothing to calculate with.
TEvaluationProcess* TEvaluationImport::TableResult(
    const TImportedTable& table, TEvaluationProcess* rawBase, TEvaluationProcess* blankBase, int number)
{
    if (table.ShowsLayout)
        return nullptr;
    TEvaluationProcess* result = table.BlankCorrected ? blankBase : rawBase;
    if (!result) {
        Skipped(QStringLiteral("table %1").arg(number));
        return nullptr;
    }
    int32_t id = -1;
    if (m_holder.IsKinetic) {
        // Fetched anew so that a second range added by SetRanges is included. A range number the
        // chain does not have ends the table without a process.
        const std::vector<TRange*> ranges = OrdinaryRanges();
        const int index = table.RangeNumber - 1;
        if (index < 0 || index >= int(ranges.size()))
            return nullptr;
        TKinCalcObj settings;
        settings.SetCalcType(m_holder.KineticCalc);
        settings.ThresholdValue = m_holder.ThresholdValue;
        settings.SlopeType = m_holder.SlopeType;
        settings.Range = ranges[size_t(index)];
        result = Yielded(m_manager.CreateKineticProcess(result->GetID(), settings, id, m_chain.GetChainID()), id);
    }
    // If the statistics cannot be created, the table falls back to the result before them.
    if (table.ReplicateStatistics && result) {
        TReplStatObj settings;
        settings.CalcTypeID = table.StatKind;
        if (TEvaluationProcess* made
            = Yielded(m_manager.CreateReplStatProcess(result->GetID(), settings, id, m_chain.GetChainID()), id))
            result = made;
    }
    return result;
}

// The order matters: excluded scan points come before the calculations, and both bases must be
// final before the tables use them. Steps that cannot be made are left out, and the later ones go
// on with what is there.
void TEvaluationImport::Run()
{
    TEvaluationProcess* rawBase = m_chain.GetRawDataProcess();
    if (!rawBase)
        return;
    TEvaluationProcess* second = m_chain.GetProcessCount() > 1 ? m_chain.GetProcessByIndex(1) : nullptr;
    auto* correction = dynamic_cast<TCorrectionProcess*>(second);
    // Only a correction of the blank type in second place serves as the base for blank-corrected
    // tables. Otherwise blankBase stays null until the average of all blanks replaces it.
    TEvaluationProcess* blankBase = correction && correction->GetCalcType() == CORRID_BLANK ? second : nullptr;
    IKivoFormHost* host = GetKivoFormHost();
    int32_t id = -1;

    if (m_holder.BorderUsed && host) {
        host->SetWellBorder(m_holder.Border);
        TWellScanSettingArray points;
        for (const TImportedScanWell& well : m_holder.ExcludedScanPoints)
            points.push_back({well.Row, well.Col, well.Points});
        host->ApplyExcludedScanPoints(rawBase, points);
        m_refresh = m_refresh || !points.empty();
    }
    if (second && m_holder.UseAverageOfBlanks) {
        TCorrectionObj settings;
        settings.CorrTypeID = CORRID_AVGALLBLANKS;
        if (TEvaluationProcess* made
            = Yielded(m_manager.CreateCorrectionProcess(rawBase->GetID(), settings, id, m_chain.GetChainID()), id))
            blankBase = made;
    }
    if (m_holder.IsKinetic)
        SetRanges(rawBase, blankBase);

    const TImportedTable* tables = m_holder.Tables;
    // Tables 1 and 2 are built even if nothing combines them, since their processes are results in
    // their own right.
    TEvaluationProcess* r1 = TableResult(tables[0], rawBase, blankBase, 1);
    TEvaluationProcess* r2 = TableResult(tables[1], rawBase, blankBase, 2);
    const QString letter1 = tables[0].Channel == 1 ? QStringLiteral("A") : QStringLiteral("B");
    const QString letter2 = tables[1].Channel == 1 ? QStringLiteral("A") : QStringLiteral("B");
    TEvaluationProcess* last = nullptr;
    if (!m_holder.TableCalcUsed && !m_holder.ChannelCalcUsed && !tables[2].ShowsLayout) {
        last = TableResult(tables[2], rawBase, blankBase, 3);
    } else if (m_holder.TableCalcUsed && r1 && r2) {
        // Order 2 swaps sources, channels and chromatics together. For "TABLE2 / TABLE1" the first
        // source is r2 with the filters of table 2, and the second is r1 with those of table 1.
        const bool firstFirst = m_holder.TableCalcOrder != 2;
        TTableCalcObj settings;
        settings.TableCalcTypeID = m_holder.TableCalcType;
        settings.Chrom1Filter = (firstFirst ? tables[0] : tables[1]).Chromatic - 1;
        settings.Chrom2Filter = (firstFirst ? tables[1] : tables[0]).Chromatic - 1;
        settings.Channel1Filter = firstFirst ? letter1 : letter2;
        settings.Channel2Filter = firstFirst ? letter2 : letter1;
        TEvaluationProcess* source1 = firstFirst ? r1 : r2;
        TEvaluationProcess* source2 = firstFirst ? r2 : r1;
        last = Yielded(
            m_manager.CreateTableCalcProcess(source1->GetID(), source2->GetID(), settings, id, m_chain.GetChainID()),
            id);
    } else if (m_holder.ChannelCalcUsed && r1) {
        TChannelCalcObj settings;
        settings.ChannelCalcTypeID = m_holder.ChannelCalcType;
        // The settings count chromatics from 0 while the imported tables count from 1. Only table
        // 1 matters here, because a channel calculation has a single source.
        settings.ChromNr = tables[0].Chromatic - 1;
        double ratio = 1.0;
        // Falls back to the neutral factor 1 if the run has no such parameter or its value is not
        // finite.
        if (!m_chain.GetParameters() || !m_chain.GetParameters()->GetDoubleValue(SP_RatioMult, 0, ratio)
            || !std::isfinite(ratio))
            ratio = 1.0;
        settings.RatioFactor = ratio;
        last = Yielded(m_manager.CreateChannelCalcProcess(r1->GetID(), settings, id, m_chain.GetChainID()), id);
    }

    ICurveFitManager* fits = m_manager.GetCurveFitMgr();
    // The standard curve needs a single final result: table 3 or the combination of tables 1 and
    // 2. Without one the import ends here.
    if (!last || !m_holder.StandardsPresent || !fits)
        return;
    for (int i = 0; i < fits->GetFitterCount(); ++i) {
        const std::unique_ptr<ICurveFitter> fitter = fits->GetFitter(i);
        // The first fitter of the imported type is enough to show that the fit is available. If
        // there is none, no standard curve is made.
        if (!fitter || fitter->GetFitType() != m_holder.FitType)
            continue;
        TStdCalcObj settings;
        settings.SetFitType(m_holder.FitType);
        settings.XValuesLog = m_holder.XLog;
        settings.YValuesLog = m_holder.YLog;
        settings.ForceTroughZero = false;
        settings.Toggle = false;
        settings.UseDilutionFactor = m_holder.UseDilution;
        settings.UseResultOfGroup = m_holder.GroupForCalc;
        QStringList messages; // the fit's messages are not shown here
        Yielded(m_manager.CreateStandardsCalcProcess(last->GetID(), settings, id, messages, m_chain.GetChainID()), id);
        break;
    }
}

void TEvaluationImport::ShowResults() const
{
    if (!m_refresh)
        return;
    if (IKivoFormHost* host = GetKivoFormHost())
        host->ShowPlateValues();
}

// Closes in reverse order of creation, so that a process goes before the one it was built on.
// Clearing the list keeps a second call from closing the same ids again.
void TEvaluationImport::CloseCreated()
{
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
        m_manager.CloseProcess(*it, m_chain.GetChainID());
    m_created.clear();
}

// Must run before the parsers, which skip or accept settings according to these facts. More than
// one cycle makes the run kinetic. Without a plate the holder keeps its defaults for standards,
// replicates and the number of scan wells.
TSettingsHolder holderForChain(const TProcessChain& chain)
{
    TSettingsHolder holder;
    int32_t cycles = 1;
    if (chain.GetParameters())
        chain.GetParameters()->GetIntValue(SP_NoOfCycles, 0, cycles);
    holder.IsKinetic = cycles > 1;
    const TPlate* plate = chain.PlateManager() ? chain.PlateManager()->GetPlate(0) : nullptr;
    if (plate) {
        holder.StandardsPresent = plate->HasContentType(CONTID_STANDARD);
        holder.HasReplicates = plate->HasReplicates(CONTID_UNDEF);
        holder.MaxScanWells = std::max(1, plate->WellCount());
    }
    return holder;
}

} // namespace

// True means that the import ran through, even if it found nothing to create. The holder must be
// filled already. After an exception the created processes are closed and the reason is logged.
bool CreateProcessesFromSettings(TProcessChain* chain, TSettingsHolder& holder)
{
    // The import object dereferences the process manager when it is constructed, so this check has
    // to come first.
    if (!chain || !GetEngineProcessManager())
        return false;
    TEvaluationImport import(*chain, holder);
    try {
        import.Run();
        import.ShowResults();
        return true;
    } catch (const std::exception& e) {
        import.CloseCreated();
        LogTemplateInformation(QStringLiteral("Reader evaluation of test run %1 not imported: %2")
                                   .arg(chain->GetRawDataTestRunID())
                                   .arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// Reads and parses everything before it creates the first process, so a missing record, a missing
// field or an exception while reading returns false with no process made.
bool BuildEvaluationFromProtocol(TProcessChain* chain)
{
    if (!chain || !chain->IsReady())
        return false;
    TSettingsHolder holder = holderForChain(*chain);
    try {
        const std::unique_ptr<TDataSet> record = runRecord(QString::number(chain->GetRawDataTestRunID()));
        if (!record)
            return false;
        QString texts[4];
        // The order of the names fixes which parser gets which text below. All four fields must
        // exist, but they may be empty.
        const char* const fields[4] = {"ST_RAWDATA", "ST_EVAL", "ST_STDCURV", "ST_RESLIST"};
        for (int i = 0; i < 4; ++i) {
            const QString field = QString::fromLatin1(fields[i]);
            if (record->FieldIndex(field) < 0)
                return false;
            texts[i] = record->FieldByName(field).AsString();
        }
        holder.Valid = true;
        // The result list comes after the standard curve, whose parser clears the dilution flag
        // that the result list sets.
        ParseRawDataSettings(texts[0], holder);
        ParseEvaluationSettings(texts[1], holder);
        ParseStandardCurveSettings(texts[2], holder);
        ParseResultListSettings(texts[3], holder);
        // A run the reader modified keeps the wells it switched off.
        QString modified;
        TEvaluationProcess* raw = chain->GetRawDataProcess();
        if (raw && chain->GetParameters() && chain->GetParameters()->GetStringValue(SP_ModifState, 0, modified)
            && modified.toUpper().contains(QLatin1Char('M'))) {
            TCellArray cells;
            ReadProtocolLayoutCells(QString::number(chain->GetRawDataTestRunID()), cells);
            // The wells are excluded on the raw data before any process is created, so the new
            // processes are built on data that already lacks them.
            if (!cells.empty())
                raw->SetWellsExcluded(cells, false);
        }
    } catch (const std::exception&) {
        return false;
    }
    return CreateProcessesFromSettings(chain, holder);
}

} // namespace kivo
