// The rule document DbMap.xml: where every protocol parameter and measurement value comes from, and the lookup
// tables. Written without white space between elements; read back with the program's own reader.

#include "core/Enumerations.h"
#include "core/SemaIds.h"
#include "data/rules/RuleDocument.h"
#include "tools/mkreaderfix/Writers.h"

#include <pugixml.hpp>

#include <sstream>

namespace kivo::fix {
namespace {

// Appends rule elements to one list node and numbers them from 0 in the order added. The counter
// lives in this object, not in the document, so a list needs one Rules object for its whole life:
// a second one, or a copy used beside the first, would give out the same IDs again. Helpers
// therefore take it by reference. Each nested RuleList gets a Rules of its own and starts at 0
// again.
class Rules {
public:
    explicit Rules(pugi::xml_node list)
        : m_list(list)
    { }
    // A rule element with its RuleType.
    pugi::xml_node Add(const char* key, const char* classType, const char* ruleType)
    {
        // The pugi node is a handle into the document, so appending here changes the tree directly
        // and the returned element can be extended by the caller. RuleType is its first child;
        // whatever the caller adds follows it.
        pugi::xml_node e = m_list.append_child("ListElem");
        e.append_attribute("ID").set_value(m_next++);
        e.append_attribute("Key").set_value(key);
        e.append_attribute("ClassType").set_value(classType);
        Text(e, "RuleType", ruleType);
        return e;
    }
    static void Text(pugi::xml_node parent, const char* name, const std::string& text)
    {
        // Appends without looking for an existing child, so a second call with the same name
        // leaves two elements instead of replacing the text. pugixml escapes special characters on
        // saving, so callers pass plain text.
        parent.append_child(name).text().set(text.c_str());
    }

private:
    pugi::xml_node m_list;
    int m_next = 0;
};

// The value is the index into both name arrays of AddSource, so the order here and there must
// change together.
enum class Source { Std, Cont, Sema, Filtered };

// Describes where a value is read. The constructor is not explicit, so callers can write
// {Source::Std, "ID1"} in place of a SourceSpec; the evaluation source is then esParamDB, and
// measurement fields must name esMeasDB themselves.
struct SourceSpec {
    SourceSpec(Source k, std::string n, const char* e = "esParamDB", std::string filter = {})
        : kind(k)
        , name(std::move(n))
        , evalSource(e)
        , filterContent(std::move(filter))
    { }
    Source kind;
    std::string name;
    // Held as a bare pointer, unlike the two strings, so it has to outlive the spec; string
    // literals do.
    const char* evalSource;
    std::string filterContent;
};

// Writes one source description under the given key. The common children come first, then those
// the kind needs: {Source::Cont, "EXFILT"} gives class TSourceDescriptionRuleDefCont, rule
// sdContentDef, SourceName EXFILT and EvalSource esParamDB, followed by Separator and
// ContIndexPos. Std and Sema sources add nothing beyond the common part.
void AddSource(Rules& rules, const char* key, const SourceSpec& s)
{
    static const char* classes[] = {"TSourceDescriptionRuleDefStd", "TSourceDescriptionRuleDefCont",
        "TSourceDescriptionRuleDefSema", "TSourceDescriptionRuleDefFilteredDB"};
    static const char* kinds[] = {"sdStandard", "sdContentDef", "sdSemaDef", "sdFilteredDB"};
    const int k = static_cast<int>(s.kind);
    pugi::xml_node e = rules.Add(key, classes[k], "rtSrcDscr");
    Rules::Text(e, "SourceDescriptionRule", kinds[k]);
    Rules::Text(e, "SourceName", s.name);
    Rules::Text(e, "FieldNameIndexPos", "0");
    Rules::Text(e, "EvalSource", s.evalSource);
    if (s.kind == Source::Cont) {
        Rules::Text(e, "Separator", ";");
        Rules::Text(e, "ContIndexPos", "-1");
    } else if (s.kind == Source::Filtered) {
        // The rows are chosen by well name, so the filter content is a value of WELLNUM such as
        // "0ABS", not a field name.
        Rules::Text(e, "FilterField", "WELLNUM");
        Rules::Text(e, "FilterFieldContent", s.filterContent);
    }
}

// Shared start of the evaluation rules. The element comes back without a RuleList, since the
// callers differ in what they put there and which children follow it.
pugi::xml_node AddEval(Rules& rules, const char* key, const char* classType, const char* evalRule)
{
    pugi::xml_node e = rules.Add(key, classType, "rtEval");
    Rules::Text(e, "EvalRule", evalRule);
    return e;
}

// The key is usually EvaluationRuleDef, but inside a selecting rule it is the value that selects
// this entry, such as "2" in SP_EmissFilterB.
void AddCopy(Rules& rules, const char* key, const SourceSpec& source)
{
    pugi::xml_node e = AddEval(rules, key, "TEvaluationRuleDefCopy", "erCopy");
    Rules inner(e.append_child("RuleList"));
    AddSource(inner, "Source", source);
}

void AddConst(Rules& rules, const char* key, const char* valueType, const std::string& value)
{
    pugi::xml_node e = AddEval(rules, key, "TEvaluationRuleDefConst", "erConst");
    // A constant has no source, yet it gets an empty RuleList, so that it has the same list child
    // as the other evaluation rules.
    e.append_child("RuleList");
    Rules::Text(e, "ValueType", valueType);
    pugi::xml_node values = e.append_child("Values");
    pugi::xml_node v = values.append_child("Value");
    v.append_attribute("ID").set_value(0);
    v.text().set(value.c_str());
}

// The three index limit helpers share the key IndexLimitRule and differ in where the limit comes
// from: this one names no source, the next one a database field, the last one another sema.
void AddIndexLimit(Rules& rules)
{
    pugi::xml_node e = rules.Add("IndexLimitRule", "TIndexLimitRuleDef", "rtIndx");
    Rules::Text(e, "IndexLimitRule", "ilDefault");
}

void AddIndexLimitField(Rules& rules, const std::string& field, const char* evalSource)
{
    // Has a SourceName but no SourceDescriptionRule, which is why CollectFields must test for
    // sdSemaDef and not for a list of accepted kinds.
    pugi::xml_node e = rules.Add("IndexLimitRule", "TIndexLimitRuleDefDBFieldName", "rtIndx");
    Rules::Text(e, "IndexLimitRule", "ilExtern");
    Rules::Text(e, "SourceName", field);
    Rules::Text(e, "FieldNameIndexPos", "0");
    Rules::Text(e, "EvalSource", evalSource);
}

void AddIndexLimitSema(Rules& rules, const char* sema)
{
    pugi::xml_node e = rules.Add("IndexLimitRule", "TIndexLimitRuleDefSema", "rtIndx");
    Rules::Text(e, "IndexLimitRule", "ilExtern");
    Rules::Text(e, "DefiningSemaId", sema);
}

// Appends the semas to the SemaMap and numbers them without gaps. It keeps a reference to the
// options, which must outlive the writer.
class SemaWriter {
public:
    SemaWriter(pugi::xml_node semaMap, const GeneratorOptions& options)
        : m_map(semaMap)
        , m_options(options)
    { }
    // The next free ID equals the number of semas begun, as IDs start at 0 and only Begin raises
    // them. CheckDbMap later compares this count with what the program's reader accepted.
    int Count() const { return m_next; }

    void Item(const char* id, const char* value)
    {
        pugi::xml_node e = Begin("TItemSema", id);
        e.append_child("RuleList");
        Rules::Text(e, "ItemValue", value);
    }
    // A field sema with title and unit; its further rules come from the caller.
    Rules Field(const char* id, const char* title, const char* unit = "")
    {
        pugi::xml_node e = Begin("TDBFldSema", id);
        // Title and unit take the IDs 0 and 1. The returned object carries its counter along, so
        // the caller's first own rule gets ID 2; a fresh Rules on the same list would start at 0
        // again.
        Rules rules(e.append_child("RuleList"));
        pugi::xml_node t = rules.Add("TitleRule", "TNotionRuleDef", "rtNotion");
        Rules::Text(t, "Notion", title);
        pugi::xml_node u = rules.Add("UnitRule", "TNotionRuleDef", "rtNotion");
        Rules::Text(u, "Notion", unit);
        return rules;
    }

private:
    pugi::xml_node Begin(const char* classType, const char* id)
    {
        pugi::xml_node e = m_map.append_child("ListElem");
        e.append_attribute("ID").set_value(m_next++);
        e.append_attribute("ClassType").set_value(classType);
        // Only the sema's own id is renamed here. DefiningSemaId elements elsewhere keep the old
        // name and then point at a sema the map no longer has. Matching source and filter field
        // names are renamed later, in DbMapText.
        const std::string name = m_options.spoilDbMapName == id ? std::string(id) + "_Spoiled" : std::string(id);
        Rules::Text(e, "SemaId", name);
        return e;
    }
    pugi::xml_node m_map;
    const GeneratorOptions& m_options;
    int m_next = 0;
};

// One sema filled from one database field, with its title. The last loop of WriteOpticsSemas
// borrows the type and puts a filter content in the field member.
struct CopyField {
    const char* sema;
    const char* field;
    const char* title;
};

// Sema and field names do not always correspond: SP_MessMode reads MEASMODE while SP_MeasMode
// reads MODE. WriteRunSemas goes through this table in order, so a new entry shifts the IDs of all
// later semas.
const CopyField kParamCopies[] = {{"SP_MeasDBNr", "NR", "Test run"}, {"SP_TestName", "TESTNAME", "Test name"},
    {"SP_Comment", "COMMENT", "Comment"}, {"SP_PlateName", "PLATENAME", "Plate"}, {"SP_Date", "DATE", "Date"},
    {"SP_Time", "TIME", "Time"}, {"SP_MeasTyp", "MESSTYP", "Measurement type"},
    {"SP_MessMode", "MEASMODE", "Reading mode"}, {"SP_MeasMode", "MODE", "Measurement mode"},
    {"SP_NoOfWells", "NOWELLS", "Wells"}, {"SP_NoOfKinWindows", "NOKINWIN", "Kinetic windows"},
    {"SP_NoOfChroma", "NOCHROMA", "Chromatics"}, {"SP_KineticTime", "KINTIME", "Cycle time"},
    {"SP_Flashes", "FLASHES", "Flashes"}, {"SP_KFactor", "KFACTOR", "K factor"},
    {"SP_TimeResolved", "TIMERES", "Time resolved"}, {"SP_TargetTemp", "TARGTEMP", "Target temperature"},
    {"SP_NoOfPumpsUsed", "NOPUMPS", "Pumps used"}, {"SP_WellWidth", "WELLWIDTH", "Well width"},
    {"SP_WellShape", "WELLSHAPE", "Well shape"}, {"SP_ScanMode", "SCANMODE", "Scan mode"},
    {"SP_ScanDiameter", "SCANDIA", "Scan diameter"}, {"SP_LambdaRange", "LAMBDARNG", "Wavelength range"},
    {"SP_LambdaStepWidth", "LSTEP", "Wavelength step"}, {"SP_ReaderType", "READERTYPE", "Reader"},
    {"SP_SerialNum", "SERIALNUM", "Serial number"}, {"SP_Version", "SWVERSION", "Version"},
    {"SP_User", "USERNAME", "User"}, {"SP_ConcUnit", "CONCUNIT", "Concentration unit"},
    {"SP_ModifState", "MODIFSTAT", "Modified"}, {"SP_AMHV", "AMHV", "Hash value"},
    {"SP_AuditTrail", "AUDIT", "Audit trail"}, {"SP_Signatures", "SIGNATURES", "Signatures"}};

// Two semas may read the same field: SM_ContentName and SM_Group both take CONTENT. DbMapFields
// then returns that field once per sema.
const CopyField kMeasCopies[] = {{"SM_Wellname", "WELLNUM", "Well"}, {"SM_ContentName", "CONTENT", "Content"},
    {"SM_Group", "CONTENT", "Group"}, {"SM_Channel", "CH", "Channel"}, {"SM_SampleId", "SAMPLEID", "Sample id"},
    {"SM_Dilution", "DILUTION", "Dilution"}, {"SM_MeasTemp", "TEMP", "Temperature"},
    {"SM_MeasTime", "MTIME", "Measurement time"}, {"SM_MeasValues", "M1", "Values"}};

// The semas a variant leaves out: the older schema has no audit trail and signature fields; another map has no
// scan mode.
bool LeftOut(const GeneratorOptions& options, std::string_view sema)
{
    // Only the loop over kParamCopies asks this, so a name from outside that table would have no
    // effect here.
    if (options.variant == "legacy-schema")
        return sema == "SP_AuditTrail" || sema == "SP_Signatures";
    return options.variant == "map-without-scanmode" && sema == "SP_ScanMode";
}

// Filter texts with a decimal comma ("450,5;") become the program's decimal separator.
void AddDecimalReplace(const GeneratorOptions& options, Rules& rules)
{
    // Goes with the SN_DBDecimalSeparator item, which WriteRunSemas sets to a comma for the same
    // variant. Both have to follow the same condition.
    if (options.variant == "decimal-comma")
        rules.Add("DecimalReplaceRule", "TReplaceDecimalSepRuleDef", "rtReplaceDecimal");
}

// The map's own items and the semas of the run's parameters: copies of the test-run fields, the indexed ids, kinetic
// windows and pumps, and the counts of cycles and channels.
void WriteRunSemas(SemaWriter& w, const GeneratorOptions& options)
{
    w.Item("SN_TargetReader", "HA");
    w.Item("SN_MapVersion", "1.0");
    w.Item("SN_UserDBName", "ReaderUser");
    w.Item("SN_ParamDBName", "TESTRUN");
    w.Item("SN_DBDecimalSeparator", options.variant == "decimal-comma" ? "," : ".");
    for (const CopyField& c : kParamCopies) {
        // Skipping before Field means no ID is used up, so the numbering stays gapless and Count
        // stays right.
        if (LeftOut(options, c.sema))
            continue;
        Rules r = w.Field(c.sema, c.title);
        AddCopy(r, "EvaluationRuleDef", {Source::Std, c.field});
    }
    {
        // The copied field also serves as the index limit, as it does for the pump semas below and
        // for SM_VolOfPump.
        Rules r = w.Field("SP_IdNumber", "Id");
        AddCopy(r, "EvaluationRuleDef", {Source::Std, "ID1"});
        AddIndexLimitField(r, "ID1", "esParamDB");
    }
    {
        Rules r = w.Field("SP_KinWindow", "Kinetic window");
        AddCopy(r, "EvaluationRuleDef", {Source::Std, "KINWIN1"});
        AddIndexLimitSema(r, "SP_NoOfKinWindows");
    }
    const CopyField pumps[]
        = {{"SP_PumpUsed", "PUMPUSED1", "Pump used"}, {"SP_InjectionStartTime", "INJTIME1", "Injection start"},
            {"SP_InjectionStartCycle", "INJCYC1", "Injection cycle"}, {"SP_InjectionSpeed", "INJSPEED1", "Pump speed"}};
    for (const CopyField& c : pumps) {
        Rules r = w.Field(c.sema, c.title);
        AddCopy(r, "EvaluationRuleDef", {Source::Std, c.field});
        AddIndexLimitField(r, c.field, "esParamDB");
    }
    {
        // Sums over another sema, not over a field. The SourceName is therefore a sema id, which
        // CollectFields leaves out of the field list.
        Rules r = w.Field("SP_NoOfCycles", "Cycles");
        pugi::xml_node e = AddEval(r, "EvaluationRuleDef", "TEvaluationRuleDefArrayCalc", "erSum");
        Rules inner(e.append_child("RuleList"));
        AddSource(inner, "Source", {Source::Sema, "SP_KinWindow"});
    }
    {
        Rules r = w.Field("SP_NoOfChannels", "Channels");
        pugi::xml_node e = AddEval(r, "EvaluationRuleDef", "TEvaluationRuleDefLookUp", "erLookUp");
        Rules inner(e.append_child("RuleList"));
        AddSource(inner, "Source", {Source::Std, "MESSTYP"});
        // Must match the table name in WriteTables. The source is MESSTYP, so the table has to be
        // keyed by code; the table called SP_NoOfChannels is keyed by name. In the variant
        // no-lookup-tables this rule stays although its table is missing.
        Rules::Text(e, "LookUpTableName", "ChannelsByMessTyp");
    }
}

// The semas of the optics, per chromatic: filters, gains, integration time, the spectrum switch and the 0 % and
// 100 % reference values.
void WriteOpticsSemas(SemaWriter& w, const GeneratorOptions& options)
{
    const CopyField filters[] = {{"SP_ExcitFilter", "EXFILT", "Excitation"}, {"SP_EmissFilter", "EMFILT", "Emission"},
        {"SP_Gain", "GAIN", "Gain"}, {"SP_GainB", "GAINB", "Gain B"}};
    for (const CopyField& c : filters) {
        Rules r = w.Field(c.sema, c.title);
        AddCopy(r, "EvaluationRuleDef", {Source::Cont, c.field});
        AddIndexLimitSema(r, "SP_NoOfChroma");
        // Matches EXFILT and EMFILT but not GAIN and GAINB, so only the filter texts get the
        // decimal rule.
        if (std::string_view(c.field).find("FILT") != std::string_view::npos)
            AddDecimalReplace(options, r);
    }
    {
        // Selects by the number of channels: the inner keys "2" and "1" are the values
        // ChannelsByMessTyp can yield. Two channels lead to a copy of EMFILTB, one channel to a
        // constant. A further channel count in the table would need an entry here too.
        Rules r = w.Field("SP_EmissFilterB", "Emission B");
        pugi::xml_node e = r.Add("EvaluationRuleDef", "TRuleIndexer", "rtIdxSelect");
        Rules inner(e.append_child("RuleList"));
        AddCopy(inner, "2", {Source::Cont, "EMFILTB"});
        AddConst(inner, "1", "tpString", "");
        Rules::Text(e.append_child("Indexer"), "DefiningSemaId", "SP_NoOfChannels");
        AddIndexLimitSema(r, "SP_NoOfChroma");
        AddDecimalReplace(options, r);
    }
    {
        Rules r = w.Field("SP_IntegTime", "Integration time", "ms");
        AddCopy(r, "EvaluationRuleDef", {Source::Cont, "INTTIME"});
        AddIndexLimitSema(r, "SP_NoOfChroma");
        // The factor entries carry only an ID and a text, no Key or ClassType, so the list is
        // built by hand and not through Rules.
        pugi::xml_node f = r.Add("FactorRule", "TFactorApplyRuleDef", "rtFact");
        pugi::xml_node list = f.append_child("FactorRules");
        pugi::xml_node factor = list.append_child("FactorRule");
        factor.append_attribute("ID").set_value(0);
        factor.text().set("0.001");
    }
    {
        // The two constants are keyed by the outcome of the condition: "-1" holds True and "0"
        // holds False. The condition tests SP_MeasTyp against the listed contents, one written as
        // a number and one as a name.
        Rules r = w.Field("SP_SpectroUsed", "Spectrum");
        pugi::xml_node e = r.Add("EvaluationRuleDef", "TRuleContCondition", "rtContCond");
        Rules inner(e.append_child("RuleList"));
        AddConst(inner, "-1", "tpBoolean", "True");
        AddConst(inner, "0", "tpBoolean", "False");
        pugi::xml_node cond = e.append_child("ContCondition");
        Rules::Text(cond, "DefiningSemaId", "SP_MeasTyp");
        Rules::Text(cond, "CondDef", "tcContained");
        pugi::xml_node contents = cond.append_child("DefContents");
        int id = 0;
        for (const char* text : {"11", "MESSID_SPECTRO"}) {
            pugi::xml_node c = contents.append_child("DefContent");
            c.append_attribute("ID").set_value(id++);
            c.text().set(text);
        }
    }
    // Each gives a filtered source: field M1 of the measurement table where WELLNUM is the second
    // member, "0ABS" or "1ABS".
    for (const auto& [sema, content, title] :
        {CopyField {"SP_ABS0", "0ABS", "0 % reference"}, CopyField {"SP_ABS100", "1ABS", "100 % reference"}}) {
        Rules r = w.Field(sema, title);
        AddCopy(r, "EvaluationRuleDef", {Source::Filtered, "M1", "esMeasDB", content});
        AddIndexLimit(r);
    }
}

// The semas of the measurement table: a well's fields, its time values, concentration and pump volume.
void WriteMeasurementSemas(SemaWriter& w)
{
    for (const CopyField& c : kMeasCopies) {
        Rules r = w.Field(c.sema, c.title);
        // The evaluation source must be given, as the default would look for these fields in the
        // test-run table.
        AddCopy(r, "EvaluationRuleDef", {Source::Std, c.field, "esMeasDB"});
    }
    {
        // Reads M1 just as SM_MeasValues does; the index limit rule, the title and the unit set
        // the two apart.
        Rules r = w.Field("SM_TimeValue", "Time", "s");
        AddCopy(r, "EvaluationRuleDef", {Source::Std, "M1", "esMeasDB"});
        AddIndexLimit(r);
    }
    {
        Rules r = w.Field("SM_Concentration", "Concentration");
        pugi::xml_node e = AddEval(r, "EvaluationRuleDef", "TEvaluationRuleDefCalc", "erExp");
        Rules inner(e.append_child("RuleList"));
        // The two sources are told apart by their keys, so these replace the usual key Source.
        AddSource(inner, "Mantissa", {Source::Std, "KONZ_MANT", "esMeasDB"});
        AddSource(inner, "Exponent", {Source::Std, "KONZ_CHAR", "esMeasDB"});
    }
    {
        // The unit is the UTF-8 form of the micro sign, then l. The hex escape ends there because
        // l is no hex digit; a letter from a to f would be taken into it.
        Rules r = w.Field("SM_VolOfPump", "Pump volume", "\xC2\xB5l");
        AddCopy(r, "EvaluationRuleDef", {Source::Std, "VOLPUMP1", "esMeasDB"});
        AddIndexLimitField(r, "VOLPUMP1", "esMeasDB");
    }
}

// The order fixes the sema IDs. Without a variant the run semas take 0 to 45, the optics 46 to 54
// and the measurement semas 55 to 66, 67 in all; legacy-schema leaves 65 and map-without-scanmode
// 66.
void WriteSemas(SemaWriter& w, const GeneratorOptions& options)
{
    WriteRunSemas(w, options);
    WriteOpticsSemas(w, options);
    WriteMeasurementSemas(w);
}

// Appends lookup tables to the TableList. Tables are numbered across the list, while the entries
// of each table start at 0 again.
class TableWriter {
public:
    explicit TableWriter(pugi::xml_node list)
        : m_list(list)
    { }
    void Table(const char* classType, const char* name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        pugi::xml_node e = m_list.append_child("ListElem");
        e.append_attribute("ID").set_value(m_next++);
        e.append_attribute("ClassType").set_value(classType);
        Rules::Text(e, "Name", name);
        pugi::xml_node defs = e.append_child("TableDefs");
        int id = 0;
        for (const auto& [key, value] : entries) {
            pugi::xml_node d = defs.append_child("TableDef");
            d.append_attribute("ID").set_value(id++);
            d.append_attribute("Key").set_value(key.c_str());
            d.text().set(value.c_str());
        }
    }
    // Turns an array of names into a table keyed by position: the first name gets "0", the second
    // "1". The count cuts off trailing names such as an undefined marker; it must not exceed the
    // array's size, which is not checked.
    template <size_t N> void Enumeration(const char* name, const char* const (&names)[N], size_t count = N)
    {
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 0; i < count; ++i)
            entries.emplace_back(std::to_string(i), names[i]);
        Table("TDataTypeLookupTable", name, entries);
    }

private:
    pugi::xml_node m_list;
    int m_next = 0;
};

void WriteTables(TableWriter& t)
{
    t.Enumeration("tpMessTypID", TMessTypIDNames, MESSID_UNDEF);
    // The keys have gaps and three of them share a name, so Enumeration, which numbers without
    // gaps, cannot write this table.
    t.Table("TDataTypeLookupTable", "tpMessMode",
        {{"0", "mmPlatemode"}, {"1", "mmWellmode"}, {"6", "mmWellmode"}, {"10", "mmWellmode"}});
    t.Enumeration("tpGridTypes", TGridTypesNames);
    t.Table("TDataTypeLookupTable", "tpWellShapes", {{"0", "wsRound"}, {"1", "wsSquare"}});
    t.Enumeration("tpDirections", TDirectionsNames);
    t.Enumeration("tpHorVert", THorVertNames, hvUndefined);
    t.Enumeration("tpMessPos", TMessPosNames, mpUndef);
    t.Enumeration("tpShakeMode", TShakeModeNames);
    t.Enumeration("tpOrbitalMode", TOrbitalModeNames);
    t.Enumeration("tpReaderId", TReaderLongIdNames, rdIdUndef);
    t.Table("TLookupTable", "tpShakeModeText",
        {{"smNoShake", "No shaking"}, {"smShakeBfCycl", "Before each cycle"}, {"smShakeAfCycl", "After each cycle"},
            {"smShakeBfFCycl", "Before the first cycle"}, {"smShakeAfFCycl", "After the first cycle"},
            {"smShakeAfInjCycl", "After injection"}, {"smShakeBfPlRead", "Before plate reading"}});
    t.Table("TLookupTable", "tpOrbitalModeText",
        {{"oNone", "None"}, {"oLinear", "Linear"}, {"oOrbital", "Orbital"}, {"oDoubleOrbital", "Double orbital"}});
    t.Table("TLookupTable", "tpHorVertText", {{"hvVertical", "Vertical"}, {"hvHorizontal", "Horizontal"}});
    t.Table("TLookupTable", "SP_MeasModeText",
        {{"10", "Plate"}, {"15", "Well"}, {"20", "Plate (merged)"}, {"25", "Well (merged)"}});
    // The same channel counts under two kinds of key: the type's name for SP_NoOfChannels, its
    // number for ChannelsByMessTyp. Filling both in one loop keeps them in agreement.
    // MESSID_DUALFLUO, for one, gets "2" in both.
    std::vector<std::pair<std::string, std::string>> byName, byCode;
    for (int i = 0; i < MESSID_UNDEF; ++i) {
        const bool two = i == MESSID_POLAR1 || i == MESSID_DUALLUMI || i == MESSID_DUALFLUO;
        byName.emplace_back(TMessTypIDNames[i], two ? "2" : "1");
        byCode.emplace_back(std::to_string(i), two ? "2" : "1");
    }
    t.Table("TLookupTable", "SP_NoOfChannels", byName);
    t.Table("TLookupTable", "ChannelsByMessTyp", byCode);
    t.Table("TLookupTable", "SP_ScanMatrixDim", {{"0", "2"}, {"1", "3"}, {"2", "4"}});
    t.Table("TLookupTable", "SP_Version", {{"0", "5.20"}, {"1", "5.10"}});
}

} // namespace

// Builds the whole document in memory and returns it as text. The sema count is stored
// unconditionally, so the pointer must not be null; the caller hands the count to CheckDbMap.
std::string DbMapText(const GeneratorOptions& options, int* semaCount)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("DbMap");
    SemaWriter semas(root.append_child("SemaMap"), options);
    WriteSemas(semas, options);
    *semaCount = semas.Count();
    root.append_child("TableVersion").text().set("1.0");
    TableWriter tables(root.append_child("TableList"));
    // Leaves an empty TableList in the variant without tables; the element itself stays.
    if (options.variant != "no-lookup-tables")
        WriteTables(tables);
    // Runs after everything is written, so that it reaches sources at any depth. A sema id used as
    // a SourceName matches as well: spoiling SP_KinWindow also changes the source of
    // SP_NoOfCycles.
    if (!options.spoilDbMapName.empty()) {
        for (pugi::xpath_node n : doc.select_nodes("//SourceName | //FilterField"))
            if (options.spoilDbMapName == n.node().child_value())
                n.node().text().set((options.spoilDbMapName + "_Spoiled").c_str());
    }
    std::ostringstream out;
    // The raw format adds no indentation or line breaks. pugixml's own declaration is switched off
    // because the line below puts one with the encoding in front.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + out.str();
}

namespace {

// Fields named below a rule element: sources other than semas, index limits by field name, filters.
void CollectFields(pugi::xml_node node, const std::string& sema, std::vector<DbMapField>* fields)
{
    for (pugi::xml_node e : node.children()) {
        // Text nodes are children too and have nothing below them to collect.
        if (e.type() != pugi::node_element)
            continue;
        // Read from the element itself, not inherited from a parent. pugixml gives an empty string
        // for a missing child, so an element without EvalSource counts as not from the measurement
        // table.
        const bool measurement = std::string_view(e.child_value("EvalSource")) == "esMeasDB";
        const std::string_view kind = e.child_value("SourceDescriptionRule");
        if (e.child("SourceName") && kind != "sdSemaDef")
            fields->push_back({sema, e.child_value("SourceName"), measurement});
        // Filters select rows of the measurement table, so the flag is fixed. SP_ABS0 thus yields
        // two entries, M1 and WELLNUM, both marked as measurement fields.
        if (e.child("FilterField"))
            fields->push_back({sema, e.child_value("FilterField"), true});
        // Sources sit in nested RuleLists, for instance two levels further down in
        // SP_EmissFilterB, so every child element is searched.
        CollectFields(e, sema, fields);
    }
}

} // namespace

// Lists the database fields the map refers to, in document order and with repeats, each with the
// sema that needs it. Text that cannot be parsed gives an empty list, the same as a map without
// fields.
std::vector<DbMapField> DbMapFields(const std::string& text)
{
    std::vector<DbMapField> fields;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return fields;
    for (pugi::xml_node e : doc.document_element().child("SemaMap").children("ListElem"))
        CollectFields(e.child("RuleList"), e.child_value("SemaId"), &fields);
    return fields;
}

// Reads the generated text back and returns true only if nothing was lost. The error text is
// written on failure alone, and its pointer must then be valid.
bool CheckDbMap(const std::string& text, int semaCount, std::string* error)
{
    pugi::xml_document doc;
    // By default pugixml drops text made up only of white space. Keeping it shows the program's
    // reader any white space between elements that the text may contain.
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        *error = "self-check: DbMap.xml is not well-formed";
        return false;
    }
    TRuleDocument rules;
    QString why;
    if (!rules.ReadFromXML(doc.document_element(), nullptr, &why)) {
        *error = "self-check: DbMap.xml refused: " + why.toStdString();
        return false;
    }
    // The reader skips elements of unknown semas, classes and ids; every written one must have come through.
    std::vector<std::string> unknown;
    // Looks the ids up separately so that the message can name the culprit, which the bare count
    // cannot.
    for (pugi::xml_node e : doc.document_element().child("SemaMap").children("ListElem")) {
        const std::string id = e.child_value("SemaId");
        bool found = false;
        for (const char* name : TSemaIdNames)
            found = found || id == name;
        if (!found)
            unknown.push_back(id);
    }
    // The count also catches semas whose id is known but which the reader dropped for another
    // reason. With 67 written and 66 read, the message says "1 skipped"; if an id is unknown, the
    // first such id is named instead.
    if (!unknown.empty() || static_cast<int>(rules.Semas.size()) != semaCount) {
        *error = "self-check: DbMap.xml sema unknown to the program: "
            + (unknown.empty() ? std::to_string(semaCount - static_cast<int>(rules.Semas.size())) + " skipped"
                               : unknown.front());
        return false;
    }
    return true;
}

} // namespace kivo::fix
