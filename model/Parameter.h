#pragma once
// The protocol parameters of a test run: one TParameter per semantic id with its typed values, a title and a unit
// for display, and the well-scan parameters that describe how the wells were scanned. Also the conversions between
// a typed value and its text, which the semantic map uses as well.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/TypeDefs.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>

namespace kivo {

// ---- value conversions

// The text of a value: "True"/"False", decimal integers, the shortest text of a double with the decimal separator
// of the program's format settings ("NAN" for NaN), the text itself, a content letter, or an enumerator's name.
// False for kinds without a text form (undefined, device id, array, object).
bool ResultRecordToText(const TResultRecord& value, QString& text);
// Parses the text into the field of that kind and sets the value's kind. False when the text does not parse (the
// kind stays as it was) or when the kind has no text form (the kind becomes tpUndef). An enumerator name that is
// unknown gives the type's undefined value and counts as parsed.
bool TextToResultRecord(const QString& text, TSemaTypes kind, TResultRecord& value);
// Stores a number in the field of that kind: a boolean is true for a number other than 0 (NaN is 0), integers and
// enumerations take the number rounded half to even (enumerations its lowest byte), a text the number's text.
// False for NaN in the integer and enumeration kinds, for a number too large to round into an integer, and for
// kinds without a field; the value's kind is set on success.
bool DoubleToResultRecord(TSemaTypes kind, TResultRecord& value, double number);
// A number text for display: fixed with the given decimals, exponent form beyond six integer digits, digit groups
// of three split by blanks from 10 000 on ("12 345.68"); "-" when the text is no number.
QString FormatFixedGrouped(const QString& numberText, int decimals);

// ---- parameters

class TParameter : public TNamedObject {
public:
    // Named after the id; read only except for SP_Comment.
    TParameter(
        TSemaId id, const QString& title, const QString& unit, const TResultRecordArray& values, int32_t fixedDecimals);
    // Reads a stored parameter (child elements Name, SemaType, Values, Title, Unit, FixedDecimal, UsedIndex,
    // ReadOnly). A value text that does not parse leaves that value of the stored kind with empty fields.
    explicit TParameter(pugi::xml_node node);

    // A display line of its own: id SN_Dummy, one text value, used index 0.
    static std::unique_ptr<TParameter> CreateText(const QString& text);
    // As CreateText, with id SN_Created, a title and a unit.
    static std::unique_ptr<TParameter> CreateTitledText(const QString& title, const QString& unit, const QString& text);
    static std::unique_ptr<TParameter> CreateFromXML(pugi::xml_node node);

    // Writes the attribute "ClassType" and the child elements; false when the name cannot be written.
    bool SaveToXML(pugi::xml_node node) const override;
    // The kind of the value at the used index, or at index 0; tpUndef without such a value.
    virtual TSemaTypes GetSemaType() const;
    // "TParameter", "TOrbitalScanParameter" ...
    QString ClassName() const;

    TSemaId Id() const { return m_id; }
    const QString& Title() const { return m_title; }
    const QString& Unit() const { return m_unit; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int ValueCount() const { return int(m_values.size()); }
    const TResultRecordArray& Values() const { return m_values; }

    // Every access by index goes through the used index once it is set: the used index replaces the index asked
    // for. An index outside the values makes an access do nothing and answer false.

    // A record of kind tpUndef without a valid index.
    TResultRecord GetResultRecord(int index) const;
    // The value's text; a double parameter's text comes formatted with the fixed decimals and grouped.
    bool GetValueText(QString& text, int index) const;
    // Parses the text into the value in the parameter's kind.
    bool SetValueText(const QString& text, int index);
    // True when no value has a non-empty text.
    bool IsEmpty() const;
    int32_t GetFixedDecimal() const { return m_fixedDecimals; }
    int32_t GetUsedIndex() const { return m_usedIndex; }
    // A valid index becomes the used index; once set it stays, since it replaces any index given later.
    void SetUsedIndex(int index);

    // The field of the value; its kind is not checked here.
    bool GetBoolValue(bool& value, int index) const;
    bool GetIntValue(int32_t& value, int index) const;
    bool GetDoubleValue(double& value, int index) const;
    bool GetStringValue(QString& value, int index) const;
    bool GetMessTypIdValue(TMessTypID& value, int index) const;
    bool GetMessPosValue(TMessPos& value, int index) const;
    bool GetMessModeValue(TMessMode& value, int index) const;
    bool GetWellShapeValue(TWellShapes& value, int index) const;
    bool GetGridTypeValue(TGridTypes& value, int index) const;
    bool GetDirectionsValue(TDirections& value, int index) const;
    bool GetShakeModeValue(TShakeMode& value, int index) const;
    // The parameter itself (the value of an object parameter); always true.
    bool GetObjectValue(const TParameter*& value) const;

    // Same name, id and kind, and equal values: the filter, gain and optic-module ids compare the values both
    // have, every other id needs as many values on both sides. Doubles are equal within a billionth of this
    // value (NaN matches anything), array elements differ only when one is less than the other, objects compare
    // by class name.
    bool IsEqual(const TParameter& other) const;

protected:
    // The well-scan parameters: no values, no unit.
    TParameter(TSemaId id, const QString& title);

private:
    bool ResolveIndex(int& index) const;
    template <class E> bool GetEnumValue(E& value, int index) const;

    TSemaId m_id = SN_Unknown;
    QString m_title;
    QString m_unit;
    TResultRecordArray m_values;
    int32_t m_fixedDecimals = 0;
    bool m_readOnly = true;
    int32_t m_usedIndex = -1;
};

// ---- well-scan parameters: the value of SN_ScanParameter. Their own fields are not stored in XML.

class TWellScanParameter : public TParameter {
public:
    // The parameter is its own value.
    TSemaTypes GetSemaType() const override { return tpObject; }

protected:
    TWellScanParameter(TSemaId id, const QString& title)
        : TParameter(id, title)
    { }
};

class TOrbitalScanParameter : public TWellScanParameter {
public:
    explicit TOrbitalScanParameter(double diameter);
    double Diameter() const { return m_diameter; }

private:
    double m_diameter;
};

class TSquareScanParameter : public TWellScanParameter {
public:
    // Its subclasses give the id SN_ScanParameter.
    TSquareScanParameter(
        TSemaId id, const QString& title, int32_t matrixDimension, TDirections direction, double resolution);
    int32_t MatrixDimension() const { return m_matrixDimension; }
    TDirections Direction() const { return m_direction; }
    double Resolution() const { return m_resolution; }

private:
    int32_t m_matrixDimension;
    TDirections m_direction;
    double m_resolution;
};

class TMatrixScanParameter : public TSquareScanParameter {
public:
    TMatrixScanParameter(
        int32_t matrixDimension, TDirections direction, double resolution, double scanWidth, const QString& scanLayout);
    double ScanWidth() const { return m_scanWidth; }
    const QString& ScanLayout() const { return m_scanLayout; }

private:
    double m_scanWidth;
    QString m_scanLayout;
};

class TUserDefScanParameter : public TSquareScanParameter {
public:
    TUserDefScanParameter(int32_t matrixDimension, TDirections direction, double resolution);
};

} // namespace kivo
