#pragma once
// The evaluation rule of a sema (key "EvaluationRuleDef") computes its value: a constant, the text of one field,
// the text of a field that must agree in every measurement record, a lookup in a table of the rule document, or
// a number calculated from several fields. Its sources are source-description rules: each names a database
// field (or another id) and knows how to read it for an index, how to add it to the raw data of a calculation and
// how many indexes exist. Both are rules of data/rules/RuleDefs.h with the same list and XML form.

#include "data/rules/RuleDefs.h"

#include <QString>

#include <vector>

namespace kivo {

// One operand of a calculation: the text read, and its number once converted.
struct TRawData {
    QString Text;
    double Value = 0;
};
using TRawDataArray = std::vector<TRawData>;

// Converts every text: a number (TryStrToValue), else True or False in any case (1 or 0). False when a text is
// neither.
bool ConvertRawData(TRawDataArray& rawData);

// The number of consecutive indexed fields of the pattern that the cursor of its source has (index 0 the name
// itself, then the name with 2, 3 ...).
int CountIndexedFields(ISemaMapInterf& map, const TFldName& pattern);

// ---- sources (rule type rtSrcDscr)

class TSourceDescriptionRuleDef : public TRuleDef {
public:
    TSourceDescriptionRuleDef(const TFldName& pattern, TSourceDescriptionRule kind);
    // Reads "SourceDescriptionRule", "SourceName", "FieldNameIndexPos" (required) and "EvalSource".
    TSourceDescriptionRuleDef(pugi::xml_node node, const TRuleReadContext& context);
    void SaveToXML(pugi::xml_node node) const override;
    // The pattern unchanged; the standard source puts the index into the name.
    void GetFieldName(int index, TFldName& pattern) const override;

    const TFldName& Pattern() const { return m_pattern; }
    // Kept and written; the class decides the behaviour.
    TSourceDescriptionRule SourceDescriptionRule() const { return m_sourceDescriptionRule; }

    // The text of the source for the index; text is set on frcEmpty and frcValue.
    virtual TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const = 0;
    // Appends the read at the index when it gives a value; false otherwise.
    virtual bool AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const = 0;
    // The number of indexes the source has (0 .. kMaxIndexCount).
    virtual int GetIndexCount(ISemaMapInterf& map) const = 0;

protected:
    // The map's field read of the pattern at the index, appended on frcValue.
    bool AppendFieldRead(TRawDataArray& rawData, int index, ISemaMapInterf& map) const;

private:
    TFldName m_pattern;
    TSourceDescriptionRule m_sourceDescriptionRule;
};

// One database field per index: the pattern's name with the index put in.
class TSourceDescriptionRuleDefStd : public TSourceDescriptionRuleDef {
public:
    explicit TSourceDescriptionRuleDefStd(const TFldName& pattern)
        : TSourceDescriptionRuleDef(pattern, sdStandard)
    { }
    TSourceDescriptionRuleDefStd(pugi::xml_node node, const TRuleReadContext& context)
        : TSourceDescriptionRuleDef(node, context)
    { }
    QString ClassName() const override { return QStringLiteral("TSourceDescriptionRuleDefStd"); }
    void GetFieldName(int index, TFldName& pattern) const override;
    TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const override;
    bool AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const override;
    int GetIndexCount(ISemaMapInterf& map) const override;
};

// The value of another id; the pattern's name is the id's value name.
class TSourceDescriptionRuleDefSema : public TSourceDescriptionRuleDef {
public:
    TSourceDescriptionRuleDefSema(pugi::xml_node node, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TSourceDescriptionRuleDefSema"); }
    TSemaId DefiningId() const { return m_definingId; }
    TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const override;
    bool AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const override;
    // The id's value at index 0 read as a whole number; 1 when it cannot be read or is no whole number.
    int GetIndexCount(ISemaMapInterf& map) const override;

private:
    TSemaId m_definingId;
};

// One field holding a list of tokens split by a separator: the token of the content index position, or of the
// index when that position is -1.
class TSourceDescriptionRuleDefCont : public TSourceDescriptionRuleDef {
public:
    // Reads also "Separator" and "ContIndexPos" (required).
    TSourceDescriptionRuleDefCont(pugi::xml_node node, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TSourceDescriptionRuleDefCont"); }
    void SaveToXML(pugi::xml_node node) const override;
    TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const override;
    bool AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const override;
    // The number of tokens when the field holds a value, else 1.
    int GetIndexCount(ISemaMapInterf& map) const override;

protected:
    const QString& Separator() const { return m_separator; }

private:
    QString m_separator;
    int32_t m_contIndexPos;
};

// The second half of a token list: of n tokens, index i reads token i + n / 2; an odd count gives an empty text.
class TSourceDescriptionRuleDefContB : public TSourceDescriptionRuleDefCont {
public:
    using TSourceDescriptionRuleDefCont::TSourceDescriptionRuleDefCont;
    QString ClassName() const override { return QStringLiteral("TSourceDescriptionRuleDefContB"); }
    TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const override;
};

// The records that pass a filter, in order: index 0 sets the filter and reads the first one, each further index
// moves to the next. Indexes must be asked in ascending order without gaps; the filter stays set.
class TSourceDescriptionRuleDefFilteredDB : public TSourceDescriptionRuleDef {
public:
    // Reads also "FilterField" and "FilterFieldContent".
    TSourceDescriptionRuleDefFilteredDB(pugi::xml_node node, const TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TSourceDescriptionRuleDefFilteredDB"); }
    void SaveToXML(pugi::xml_node node) const override;
    TFieldReadCode GetFieldText(QString& text, ISemaMapInterf& map, int index) const override;
    bool AppendRawData(TRawDataArray& rawData, int index, ISemaMapInterf& map) const override;
    // The records that pass the filter (0 when it cannot be set); the cursor goes back to the first of them.
    int GetIndexCount(ISemaMapInterf& map) const override;

private:
    bool SetFilter(ISemaMapInterf& map) const;

    QString m_filterField;
    QString m_filterContent;
};

// ---- evaluation rules (rule type rtEval)

class TEvaluationRuleDef : public TRuleDef {
public:
    // Reads "EvalRule" and the own rule list (the sources).
    TEvaluationRuleDef(pugi::xml_node node, TRuleReadContext& context);
    void SaveToXML(pugi::xml_node node) const override;
    // The pattern of the first rule of the own list when that is a source; else an empty name.
    void GetFieldName(int index, TFldName& pattern) const override;
    // The index count of the first rule of the own list when that is a source; else 1.
    virtual int GetIndexCount(ISemaMapInterf& map) const;

    TEvaluationRule EvalRule() const { return m_evalRule; }
    const TRuleDefList& Rules() const { return *m_rules; }

protected:
    // The first rule of the own list when it is a source; nil otherwise.
    const TSourceDescriptionRuleDef* FirstSource() const;

private:
    TEvaluationRule m_evalRule;
    std::unique_ptr<TRuleDefList> m_rules;
};

// A number from the raw data that the sources read: erSum, erMul, erDiv or erExp (mantissa times ten to the
// exponent). A rule with another EvalRule has no calculation and fails.
class TEvaluationRuleDefCalc : public TEvaluationRuleDef {
public:
    using TEvaluationRuleDef::TEvaluationRuleDef;
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefCalc"); }
    // Converts the raw data and calculates; false when a text converts to no number, for a NaN operand, a zero
    // divisor, a wrong number of operands or a result out of the double range.
    bool Calculate(TRawDataArray& rawData, double& result) const;
    // Every source of the own list appends its read at the index (an unreadable source adds nothing), then
    // Calculate.
    virtual bool Evaluate(double& result, int index, ISemaMapInterf& map) const;
};

// As TEvaluationRuleDefCalc over every index of its first source; the value's index is ignored and a failed read
// fails the rule.
class TEvaluationRuleDefArrayCalc : public TEvaluationRuleDefCalc {
public:
    using TEvaluationRuleDefCalc::TEvaluationRuleDefCalc;
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefArrayCalc"); }
    bool Evaluate(double& result, int index, ISemaMapInterf& map) const override;
};

// The base of the rules that give a text (erConst, erCopy, erLookUp).
class TEvaluationRuleDefDirect : public TEvaluationRuleDef {
public:
    using TEvaluationRuleDef::TEvaluationRuleDef;
    virtual bool GetValueText(QString& text, int index, ISemaMapInterf& map) const = 0;
};

// One text per index.
class TEvaluationRuleDefConst : public TEvaluationRuleDefDirect {
public:
    // Reads also "ValueType" and "Values".
    TEvaluationRuleDefConst(pugi::xml_node node, TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefConst"); }
    void SaveToXML(pugi::xml_node node) const override;
    // The number of values.
    int GetIndexCount(ISemaMapInterf& map) const override;
    // False for an index outside the values.
    bool GetValueText(QString& text, int index, ISemaMapInterf& map) const override;

private:
    TSArray m_values;
    TSemaTypes m_valueType; // kept and written; a value converts to the kind of the sema's id
};

// The text of the first source at the index (an empty field gives an empty text).
class TEvaluationRuleDefCopy : public TEvaluationRuleDefDirect {
public:
    using TEvaluationRuleDefDirect::TEvaluationRuleDefDirect;
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefCopy"); }
    bool GetValueText(QString& text, int index, ISemaMapInterf& map) const override;
};

// The text of the first source that every record of the cursor must agree on; "NAN" when they differ. The
// cursor is left where the walk ended.
class TEvaluationRuleDefCopyAll : public TEvaluationRuleDefCopy {
public:
    using TEvaluationRuleDefCopy::TEvaluationRuleDefCopy;
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefCopyAll"); }
    bool GetValueText(QString& text, int index, ISemaMapInterf& map) const override;
};

// The value, in a lookup table of the program-wide table list, of the key that the sources' texts form together;
// an empty text for a key the table does not hold. Fails without table list or table.
class TEvaluationRuleDefLookUp : public TEvaluationRuleDefDirect {
public:
    // Reads also "LookUpTableName".
    TEvaluationRuleDefLookUp(pugi::xml_node node, TRuleReadContext& context);
    QString ClassName() const override { return QStringLiteral("TEvaluationRuleDefLookUp"); }
    void SaveToXML(pugi::xml_node node) const override;
    bool GetValueText(QString& text, int index, ISemaMapInterf& map) const override;
    const QString& TableName() const { return m_tableName; }

private:
    QString m_tableName;
};

} // namespace kivo
