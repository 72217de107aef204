#pragma once
// Value conversions of the dBASE engine: CP-1252 texts and the stored and shown forms of numbers.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace kivo::dbase {

QString decodeCp1252(const char* data, qsizetype size);
// False when the text holds a character that CP-1252 lacks.
bool encodeCp1252(QStringView text, QByteArray* out);

enum class StoredNumber { Value, Null, Bad };
// A numeric field's bytes: blanks are NULL, a text that is no number is Bad.
StoredNumber parseStoredNumber(const char* data, int size, double* out);
// A number text as the program writes it: optional sign, digits with an optional "." and an exponent; blanks
// around it are ignored. Never locale-dependent.
bool parseNumberText(QStringView text, double* out);
// The text form of a number: integral values without a point, others as %.15G with "." and an exponent without
// "+" or leading zeros ("0.05", "1E-7", "-1000000000").
QString numberText(double value);
// Right-aligned into `length` bytes with exactly `decimals` decimals, halves to even. False when it does not fit.
bool formatNumber(double value, int length, int decimals, char* out);

} // namespace kivo::dbase
