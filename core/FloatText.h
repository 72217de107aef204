#pragma once
// The general floating-point text form that stored numbers use: a number of significant digits, trailing zeros
// dropped, plain notation unless the decimal exponent is below -5 or at least the given limit, else mantissa, "E"
// and exponent ("1.5E-7", "1E20"). NaN is "NAN", infinities "INF" and "-INF".

#include <QChar>
#include <QString>

namespace kivo {

// precision: significant digits; 0 gives the shortest text that reads back to the same double.
QString GeneralFloatText(double value, int precision, int sciExponent, QChar decimal);
QString GeneralFloatText(long double value, int precision, int sciExponent, QChar decimal);

} // namespace kivo
