#pragma once
// Display texts of number cells made straight into a character buffer. A table export formats hundreds of
// thousands of cells; FormatValue's general path spends most of that time in allocations. This path gives the
// same texts for plain numbers in fixed-point notation and leaves everything else (texts, time classes,
// scientific notation, NaN and infinities) to WellValueText.

#include "core/Enumerations.h"
#include "core/formats/NumberFormats.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace kivo {

class TCellTextFormatter {
public:
    // Longest text the fast path writes: 309 integer digits of the largest double, a sign, a mark and the
    // fraction digits.
    static constexpr int BufferSize = 360;

    // Takes the decimal separator, the plain-notation limits and the cycle mode as they are now.
    TCellTextFormatter();

    // Writes the display text of the number in that format, for the process that made it, into out (BufferSize
    // characters) and answers its length; -1 when the fast path does not cover it (the caller uses WellValueText).
    int Format(double value, const TNumberFormatRec& format, TProcessType processType, char* out) const;
    // The decimal mark the fast path writes.
    char DecimalMark() const { return m_decimal; }
    // The display text as WellValueText gives it for a double.
    QString Text(double value, const TNumberFormatRec& format, TProcessType processType) const;

private:
    char m_decimal = '.';
    bool m_asciiDecimal = true;
    long double m_upperLimit = 1e6L;
    long double m_lowerLimit = 1e-6L;
    // The last format resolved, kept because a table's cells share few formats.
    mutable TNumberFormatRec m_lastFormat;
    mutable TProcessType m_lastProcess = tpUnknown;
    mutable TNumberFormatDef m_lastDef {};
    mutable bool m_lastCovered = false;
    mutable bool m_hasLast = false;
};

} // namespace kivo
