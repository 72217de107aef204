/*
 * Makes the column descriptions and caption texts of the data table from plain values, without
 * asking a plate or a run. The well headers are made first, and WellColumnOrder then derives the
 * order to create them in from the positions held in their settings objects. Cycle captions take
 * two steps: the parts that do not depend on the cycle, then the cycle's number and time. Nothing
 * is kept between calls, and the headers merely point to settings objects that live elsewhere.
 */
#include "views/table/TableColumns.h"

#include "core/formats/NumberFormats.h"

#include <iterator>

namespace kivo {

QString ContentKindName(TContentID content)
{
    static const char* const names[]
        = {"Sample", "Blank", "Standard", "Control", "Negative control", "Positive control", "unused"};
    // The id is used directly as the index, so the names must stay in the order of the content
    // ids; ids below 0 or above 6 read as "unused".
    if (content < 0 || content >= int(std::size(names)))
        return QStringLiteral("unused");
    return QString::fromLatin1(names[content]);
}

THeaderArray WellHeaders(bool groupColumn, bool layoutMode, const QColor& fixedColor)
{
    struct Well {
        const char* caption;
        uint8_t alignment;
        uint8_t valueType;
        TColSettingsObj& (*settings)();
    };
    // The row letter and the column number are aligned towards each other so that they read as the well name.
    const Well wells[] = {
        {"Well\nRow", 1, cvtText, &TableViewWellRowSettings},
        {"Well\nCol", 0, cvtInteger, &TableViewWellColSettings},
        {"Content", 1, cvtText, &TableViewContentSettings},
        {"Group", 1, cvtText, &TableViewGroupSettings},
    };
    // Group is the last entry of wells, so leaving it out shortens the array and the other three
    // keep their indexes.
    THeaderArray headers(groupColumn ? 4 : 3);
    for (size_t i = 0; i < headers.size(); ++i) {
        THeader& h = headers[i];
        h.Caption = QString::fromLatin1(wells[i].caption);
        h.Color = fixedColor;
        h.TextColor = Qt::black;
        h.Alignment = wells[i].alignment;
        h.DataIndex = int32_t(i);
        h.RowPosition = -1;
        h.WidthGroup = int32_t(i);
        h.ValueType = wells[i].valueType;
        // Without settings InsertColumnOrder appends, so in layout mode the columns stay in the
        // order given here.
        h.Settings = layoutMode ? nullptr : &wells[i].settings();
    }
    return headers;
}

void InsertColumnOrder(std::vector<int32_t>& order, const THeaderArray& headers, int32_t index)
{
    const TColSettingsObj* own = headers[size_t(index)].Settings;
    if (own) {
        for (auto it = order.begin(); it != order.end(); ++it) {
            const TColSettingsObj* placed = headers[size_t(*it)].Settings;
            // Stored positions 2, 0, 1 for headers 0, 1, 2 give the orders [0], [1, 0] and at last
            // [1, 2, 0]. With equal positions the later index goes in front.
            if ((placed ? placed->Position : 0) >= own->Position) {
                order.insert(it, index);
                return;
            }
        }
    }
    order.push_back(index);
}

std::vector<int32_t> WellColumnOrder(const THeaderArray& headers, int32_t count)
{
    std::vector<int32_t> order;
    for (int32_t i = 0; i < count && i < int32_t(headers.size()); ++i)
        InsertColumnOrder(order, headers, i);
    return order;
}

bool TCycleSelection::IsCycleSelected(int32_t index) const
{
    if (Cycle != -2)
        return true;
    for (const auto& [first, last] : Ranges) {
        if (index >= first && index <= last)
            return true;
    }
    return false;
}

TCaptionParts DataCaptionParts(bool legendInHeader, int32_t visibleIndex, const QString& title)
{
    if (legendInHeader)
        return {title, QStringLiteral("\n"), QStringLiteral(" - ")};
    return {QString::number(visibleIndex + 1), QStringLiteral(" - "), QStringLiteral("\n")};
}

QString CycleCaption(const TCaptionParts& parts, int32_t cycle, const QString& timeText, const QString& unit)
{
    // Title "Raw", cycle 0, time "10" and unit "s" give "Raw\n1 - 10 s" with the legend; the first
    // data row gives "1 - 1\n10 s" without it.
    return parts.Start + parts.S1 + QString::number(cycle + 1) + parts.S2 + timeText + QLatin1Char(' ') + unit;
}

QString WavelengthCaption(const QString& legendStart, double wavelength)
{
    // The break is used twice, so the start "Spectrum" gives "Spectrum\nLambda \n450 nm", while an
    // empty start keeps the caption on one line.
    const QString s = legendStart.isEmpty() ? QString() : QStringLiteral("\n");
    const QString number = FormatValue(wavelength, InitNumberFormat(vWavelength, tpUnknown), true, tpUnknown);
    return legendStart + s + QStringLiteral("Lambda ") + s + number + QStringLiteral(" nm");
}

QString SpectrumLegendStart(int32_t selectedSpectrum, const QString& calculationKindName)
{
    if (selectedSpectrum == -2)
        return QStringLiteral("Spectrum blank corrected");
    if (selectedSpectrum == -1)
        return QStringLiteral("Spectrum");
    return calculationKindName + QStringLiteral(" Spectrum");
}

QColor WavelengthTextColor(double wavelength)
{
    // The bounds 480 and 640 themselves still get black.
    return wavelength < 480 || wavelength > 640 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor ColorFromBgr(quint32 bgr)
{
    // Red sits in the lowest byte: 0x00FF8000 becomes red 0x00, green 0x80, blue 0xFF. The top
    // byte is ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace kivo
