#pragma once
// What the rules of the rule document ask of the semantic map that owns them: field reads on the map's cursors,
// cursor movement and filters, and the values of other ids. The semantic maps implement it; the semas and rules
// (data/rules/Semas.h, data/rules/RuleDefs.h, data/rules/EvaluationRules.h) only call it.

#include "core/SemaIds.h"
#include "core/TypeDefs.h"
#include "data/DataSet.h"

#include <QString>

#include <cstdint>

namespace kivo {

// The answer of every field read of the map and of the rules.
enum TFieldReadCode : uint8_t {
    frcError = 1, // an exception while reading, or no cursor
    frcNoField = 2, // the dataset has no field of that name; for a filtered source: no record left
    frcEmpty = 3, // the field is empty (null); for number reads also: its text is no number
    frcNoFilter = 4, // a filtered source could not set its filter
    frcValue = 5 // a value was read
};

// True for the two codes after which a text was read (possibly empty).
inline bool IsTextRead(TFieldReadCode code)
{
    return code == frcEmpty || code == frcValue;
}

class ISemaMapInterf {
public:
    virtual ~ISemaMapInterf() = default;

    // Whether the current cursor's dataset has the field; false without cursor.
    virtual bool HasField(const QString& fieldName) = 0;
    // ftUnknown without cursor, without that field, or when the type cannot be read.
    virtual TFieldType GetFieldType(const QString& fieldName) = 0;
    // Reads the pattern's field for the index (MakeIndexedFieldName) from the cursor of the pattern's source;
    // text is set on frcEmpty (empty) and frcValue.
    virtual TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index) = 0;
    // Cursor movement on the current cursor; nothing without cursor, and Eof is then true.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() = 0;
    // Whether the id is read anew from every measurement record.
    virtual bool IsPerRecordSema(TSemaId id) = 0;
    virtual void SelectDataSetForSema(TSemaId id) = 0;
    // esUndef leaves the current cursor.
    virtual void SelectDataSetForSource(TEvalSrc source) = 0;
    // Filters the cursor of the field's source to field + " " + op + " '" + value + "'" and moves to its first
    // record; false when the filter cannot be set.
    virtual bool SetFilter(const QString& fieldName, const QString& op, const QString& value) = 0;
    // Moves to the first record that carries data (a test run's map: the first real well record).
    virtual void FirstRecord() = 0;
    // The title of the id's sema; empty when the id has none.
    virtual void GetSemaTitle(TSemaId id, QString& title) = 0;
    // The typed value of the id at the index; the empty value (kind tpUndef) for SN_Unknown, array ids and ids
    // without sema.
    virtual void GetValue(TSemaId id, int index, TResultRecord& value) = 0;
    // frcValue when the value has a text form (ResultRecordToText), frcEmpty otherwise.
    virtual TFieldReadCode GetValueText(QString& text, TSemaId id, int index) = 0;
    // The number of indexed values of the id; 0 when it has no sema.
    virtual int GetIndexCount(TSemaId id) = 0;
    // The field-name pattern of a field sema for the index; an empty name for item semas and unknown ids.
    virtual void GetDBFieldName(TSemaId id, int index, TFldName& pattern) = 0;
};

} // namespace kivo
