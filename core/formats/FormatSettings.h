#pragma once
// The program-wide number format record: decimal, thousands and time separators, date and time patterns.
// Filled once from the system's default locale; afterwards changed only through the number-format modes.
// Formatting and parsing read it from any thread, so readers take a copy (cheap: the strings are shared).

#include <QChar>
#include <QString>

#include <cstdint>

namespace kivo {

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DateSeparator = QLatin1Char('/');
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongDateFormat = QStringLiteral("dddd, d MMMM yyyy");
    QString ShortTimeFormat = QStringLiteral("HH:mm");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};

// The settings of the system's default locale (LC_NUMERIC / LC_TIME as Qt sees them).
TFormatSettings SystemFormatSettings();

// A copy of the current record.
TFormatSettings GetFormatSettings();
// The decimal separator alone, without a copy (read for every formatted value).
QChar CurrentDecimalSeparator();
void SetFormatSettings(const TFormatSettings& settings);
// Reloads the record from the system locale (the start-up state).
void ResetFormatSettings();

// A number that moves with every change of what number texts read besides their value and format record: this
// record, and the program's number formats and modes (NumberFormats.h). Texts made under an equal number read
// the same.
uint64_t FormatsChangeCount();
void NoteFormatsChanged();

} // namespace kivo
