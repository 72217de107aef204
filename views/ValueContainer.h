#pragma once
// The display cells in which the data sources hand values to the plate view, the table view and the charts: a
// cell (TValue) carries a value with its colour, format, caption and flags; the cell of a scanned well
// (TWellScanningValue) carries the well's matrix of scan points with their used flags, the well border and the
// exclusion thresholds, and exports the matrix to a workbook and to a text file.
//
// Cells travel in lines: an entry holds the cells of one cycle (one per wavelength in a spectrum), a line the
// entries of one data series of a well, TLines all lines of one well. Lines share their cells; a well-scan cell
// stays in the cache of its data source, so a receiver that drops its lines never frees it.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/formats/NumberFormats.h"
#include "output/OutputContracts.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

namespace kivo {

class IWellScanValueReference;
class TEvaluationData;
class TSpectraDataGroup;
class TWell;

// The object a cell was built from; not owned.
using TValueSource = std::variant<std::monostate, const TEvaluationData*, const TSpectraDataGroup*, const TWell*>;

class TValue {
public:
    TValue();
    virtual ~TValue() = default;
    TValue(const TValue&) = default;
    TValue& operator=(const TValue&) = default;

    QVariant Value; // a number (NaN: none) or a text
    quint32 Color = 0xFFFFFF; // background as the data model coloured the value
    uint8_t InvalidState = 1; // the missing-value kind: the views show NaN as MissingValueTexts[InvalidState]
    QVariant XValue; // the cycle time of a kinetic value, the wavelength of a spectrum value
    QVariant ZValue; // the cycle time of a spectrum value; empty in other cells
    uint8_t UnitId = 0; // UnitNames index; 16: UnitText
    QString UnitText;
    double Factor = 1.0;
    TNumberFormatRec NumberFormat;
    TProcessType ProcessType = tpUnknown; // the process whose result the cell shows; picks the number format
    int32_t Row = 0;
    int32_t Col = 0; // for data cells the cycle index
    TValueSource Source;
    QString Caption; // the line's caption in its first cell; the export title of a well-scan cell
    uint8_t TextStyle = 2; // 0 invisible (background colour), 1 underlined, 2 plain
    bool Used = false;
    bool IsSpectrum = false;
    bool ShowUnused = false; // show the text even when not used (raw data, test settings)
    bool Editable = false; // the layout editor's table takes a typed value here
};

using TValuePtr = std::shared_ptr<TValue>;
// The cells of one cycle.
using TValueEntry = std::vector<TValuePtr>;
// One line: an entry per cycle (one entry for end-point data and settings).
using TValueArray = std::vector<TValueEntry>;
// All lines of one well.
using TLines = std::vector<TValueArray>;

// One point of a well's scan matrix.
struct TScanPoint {
    double Value = std::numeric_limits<double>::quiet_NaN(); // NaN: no value
    int32_t Index = 0; // position of the value in the well's scan values; 0 until one is assigned
    int32_t Reserved = 0; // carried along by copies
    double X = 0; // position relative to the well centre, in units of the point spacing
    double Y = 0;
    bool Present = false; // the scan layout holds the point
    bool UsedFlag = true;
    // A value was dealt to the point; only then does its used flag reach the data model.
    bool Assigned = false;
};
using TWellRow = std::vector<TScanPoint>;
using TWellGrid = std::vector<TWellRow>;

// Exclusion limits of scan points; a NaN limit never excludes.
struct TWellScanThresholds {
    double Below = std::numeric_limits<double>::quiet_NaN();
    double Above = std::numeric_limits<double>::quiet_NaN();
    double BetweenStart = std::numeric_limits<double>::quiet_NaN();
    double BetweenStop = std::numeric_limits<double>::quiet_NaN();
    bool UseBelow = false;
    bool UseAbove = false;
    bool UseBetween = false;
};

// The stored scan layout: pairs of hexadecimal digits from the start, 8 points each, most significant bit first;
// a pair that is no number counts as 0, a trailing single digit is ignored.
TBArray HexToBoolArray(const QString& text);

class TWellScanningValue : public TValue, public IWellScanCell {
public:
    // pointSpacing in thousandths in gtMatrix mode; layout empty in gtMatrix mode: no point is present.
    TWellScanningValue(int32_t matrixDim, double wellWidth, bool squareWell, TStatCalc statistic, double scanDiameter,
        double probeSize, TGridTypes scanMode, const TBArray& layout, double pointSpacing, TDirections direction);
    ~TWellScanningValue() override;

    // An independent copy for a details window: no reference, same points, border and thresholds.
    static std::unique_ptr<TWellScanningValue> CreateCopy(const TWellScanningValue& source);

    // The default point outside the matrix (reported to the debug output only).
    TScanPoint GetScanPoint(int32_t row, int32_t col) const;
    // False for diameter 0 or NaN; round wells by distance, square wells by both coordinates.
    bool IsInsideWellBorder(int32_t row, int32_t col, double diameter) const;
    // Stores the flag and tells the reference, for a point that was given a value. Does not recalculate.
    void SetUsedFlag(int32_t row, int32_t col, bool used);
    // The guarded form: a point outside a reduced border cannot be switched on; nothing outside the matrix.
    void SetPointUsed(int32_t row, int32_t col, bool used);
    void UseAllPoints();
    // Matrix mode: the border follows the diameter up to the largest one; a negative diameter means the largest.
    // Points off only because they lay outside the old border follow the new one; points switched off by hand or
    // by a threshold stay off. Other modes: the border is the well width.
    void SetWellBorder(double diameter);
    // Excludes the points the thresholds exclude and those outside the border; switches on again the points that
    // only the previous thresholds excluded. The caller recalculates.
    void ApplyThresholds(const TWellScanThresholds& thresholds);
    void SetStatistic(TStatCalc statistic);
    // The well's scan values: extremes, then (reading directions dBiLeftHorTop and dUndefined) dealt to the
    // present points in serpentine order, as far as they go.
    void AssignScanValues(const TDArray& values);
    // The reference (not owned) follows every change of the value and of the used flags; given the value now.
    void BindReference(IWellScanValueReference* reference);
    // The values of the present, used points, row by row.
    TDArray GetUsedValues() const;
    // Value := the statistic over the used values (the median at 50 %); told to the reference.
    void Recalculate();

    // A worksheet of that name with the matrix as one block and, when the exporter marked unused cells, the note
    // "Gray fields contain unused values" three rows below it. Nothing more when the workbook cannot be written.
    void ExportToExcel(const QString& sheetName);
    // "ScanValuesRow<Row>Col<Col>.txt" in the folder "External" of the System folder, replaced atomically; false,
    // reported, when the folder cannot be made or the file not written (nothing is written elsewhere).
    bool ExportToTextFile() const;
    // The text the file holds: caption, an empty line, the column numbers, one line per matrix row; CR LF.
    QString ScanValuesText() const;
    // Native path of the file ExportToTextFile writes; empty when the folder cannot be made.
    QString ScanValuesFilePath(QString* error = nullptr) const;

    // IWellScanCell
    int32_t GetMatrixDim() const override { return MatrixDim; }
    QString GetCaption() const override { return Caption; }
    double GetPointValue(int32_t row, int32_t col) const override;
    bool GetPointExportUsed(int32_t row, int32_t col) const override;

    double PointSpacing = 0;
    int32_t MatrixDim = 0;
    TGridTypes ScanMode = gtNone;
    double ProbeSize = 0;
    double WellWidth = 0;
    double MaxBorder = 0; // the scan diameter when positive, else the well width
    double Border = 0;
    bool SquareWell = false;
    TStatCalc Statistic = CALCID_AVG;
    TWellGrid Grid;
    TBArray Layout; // one flag per point, point k = N x row + column
    TDirections Direction = dUndefined;
    double ScanMin = std::numeric_limits<double>::quiet_NaN();
    double ScanMax = std::numeric_limits<double>::quiet_NaN();
    TWellScanThresholds Thresholds;
    IWellScanValueReference* Reference = nullptr; // not owned

private:
    void BuildMatrix();
    bool Inside(int32_t row, int32_t col) const;
    bool ExcludedBy(const TWellScanThresholds& thresholds, double value) const;
    void ReportRangeError(int32_t row, int32_t col) const;
};

} // namespace kivo
