#pragma once
// Small routines on texts, names and variant values.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace kivo {

// Variant type codes as stored settings and the comparison routines know them.
enum TVarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUString72 = 72,
    varString = 256,
    varAny = 257,
    varUString = 258,
};

// The variant type code of a Qt variant: an invalid variant is varEmpty; a database NULL is a variant holding
// nullptr (NullVariant()) and is varNull.
TVarType VarTypeOf(const QVariant& value);
inline QVariant NullVariant() { return QVariant::fromValue(nullptr); }

// Pieces between separators: an empty text gives one empty line; an empty piece before a separator at the first
// position is dropped; other empty pieces, also after a trailing separator, are kept.
QStringList SplitText(const QString& text, QChar separator);

// True when both types are of one class: equal, both integer, both floating or both string types. Empty, null,
// unknown-interface (13) and 257 never match.
bool SameVarTypeClass(TVarType a, TVarType b);

// Converts a value to a variant type. On failure the default converted to the type; when that fails too, the
// default as it is. The result of a successful conversion carries the Qt type that matches the code.
QVariant VarAsTypeDef(const QVariant& value, TVarType type, const QVariant& def);
// Converts without fallback; false when the value does not convert.
bool TryVarAsType(const QVariant& value, TVarType type, QVariant& out);

} // namespace kivo
