#pragma once
// The program's XML number form: up to 18 significant digits, "@" as the decimal separator, "NAN" for NaN,
// "INF"/"-INF" for infinities. Written by the general number writer of the curve-fit contract, read by a strict
// reader of the library's own (the library links no other part of the program).

#include <QString>

namespace kivo::cf {

QString NumberToXml(double value);
// Strict: the whole text must be a number in that form ("." is accepted as the separator too). False leaves
// value untouched; a number is never read as 0 by accident.
bool XmlToNumber(const char* text, double& value);
bool XmlToInt(const char* text, long long& value);

} // namespace kivo::cf
