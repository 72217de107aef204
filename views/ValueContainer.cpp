/*
 * Builds the matrix of scan points of one well, deals measured values to the points, decides which
 * of them count, and condenses those into one statistic for display and export. The used flag of a
 * point is the shared state: the border, the thresholds and manual switching all change it through
 * SetUsedFlag, which passes the change to a bound reference. Flags and Value are updated
 * separately, so Recalculate has to follow a change of values, border or thresholds before Value
 * is read. Copies are detached from the reference, and the exports only read the matrix.
 */
#include "views/ValueContainer.h"

#include "core/FloatText.h"
#include "core/GlobalPaths.h"
#include "core/SystemUtils.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "model/Calculators.h"
#include "model/EvaluationData.h"
#include "model/Statistics.h"
#include "output/OutputFactory.h"
#include "platform/AtomicFile.h"

#include <QDebug>

#include <cmath>

namespace kivo {

namespace {

// The text-file export writes numbers as general floating-point text of this many significant digits.
constexpr int kTextExportDigits = 15;

} // namespace

// The values start as NaN rather than as empty variants, because an empty QVariant converts to 0
// and would pass for a measured number.
TValue::TValue()
    : Value(kNaN)
    , XValue(kNaN)
    , NumberFormat(InitNumberFormat(vRawData, tpQuality))
{ }

// The pair "A5" gives 1,0,1,0,0,1,0,1. An unreadable pair still adds eight flags, so the points
// after it keep their positions in the layout.
TBArray HexToBoolArray(const QString& text)
{
    TBArray flags;
    for (int p = 0; p + 1 < text.size(); p += 2) {
        bool ok = false;
        int byte = text.mid(p, 2).toInt(&ok, 16);
        if (!ok)
            byte = 0;
        for (int bit = 7; bit >= 0; --bit)
            flags.push_back((byte >> bit) & 1);
    }
    return flags;
}

// The order matters: BuildMatrix reads the dimension, spacing, mode and layout, and SetWellBorder
// needs the finished grid. In matrix mode a spacing of 500 is stored as 0.5. A negative dimension
// becomes 0 and gives an empty grid. The threshold limits start as NaN, since BuildMatrix resets
// the scan range, and so exclude nothing.
TWellScanningValue::TWellScanningValue(int32_t matrixDim, double wellWidth, bool squareWell, TStatCalc statistic,
    double scanDiameter, double probeSize, TGridTypes scanMode, const TBArray& layout, double pointSpacing,
    TDirections direction)
    : Layout(scanMode == gtMatrix && layout.empty() ? TBArray {false} : layout)
{
    WellWidth = wellWidth;
    MaxBorder = scanDiameter > 0 ? scanDiameter : wellWidth;
    SquareWell = squareWell;
    ProbeSize = probeSize;
    PointSpacing = scanMode == gtMatrix ? pointSpacing / 1000 : pointSpacing;
    Statistic = statistic;
    Direction = direction;
    ScanMode = scanMode;
    MatrixDim = std::max(matrixDim, 0);
    BuildMatrix();
    SetWellBorder(MaxBorder);
    Thresholds.Below = Thresholds.BetweenStart = ScanMin;
    Thresholds.Above = Thresholds.BetweenStop = ScanMax;
}

TWellScanningValue::~TWellScanningValue()
{
    MatrixDim = 0;
    Grid.clear();
}

std::unique_ptr<TWellScanningValue> TWellScanningValue::CreateCopy(const TWellScanningValue& source)
{
    // The largest border goes in as the scan diameter, so a copy of a cell without one falls back to the well width.
    auto copy
        = std::make_unique<TWellScanningValue>(source.MatrixDim, source.WellWidth, source.SquareWell, source.Statistic,
            source.MaxBorder, source.ProbeSize, source.ScanMode, source.Layout, source.PointSpacing, source.Direction);
    // The constructor divided the already converted spacing by 1000 again in matrix mode (0.5
    // became 0.0005), so the spacing is restored here and the point coordinates are copied below
    // instead of being kept from the new grid.
    copy->PointSpacing = source.PointSpacing;
    copy->Value = source.Value;
    copy->InvalidState = source.InvalidState;
    copy->XValue = source.XValue;
    copy->UnitId = source.UnitId;
    copy->Factor = source.Factor;
    copy->NumberFormat = source.NumberFormat;
    copy->ProcessType = source.ProcessType;
    copy->Row = source.Row;
    copy->Col = source.Col;
    copy->Source = source.Source;
    copy->Caption = source.Caption;
    copy->Used = source.Used;
    copy->ShowUnused = source.ShowUnused;
    copy->ScanMin = source.ScanMin;
    copy->ScanMax = source.ScanMax;
    for (int32_t r = 0; r < copy->MatrixDim; ++r)
        for (int32_t c = 0; c < copy->MatrixDim; ++c) {
            const TScanPoint& from = source.Grid[r][c];
            TScanPoint& to = copy->Grid[r][c];
            to.Value = from.Value;
            to.Index = from.Index;
            to.Reserved = from.Reserved;
            to.X = from.X;
            to.Y = from.Y;
            to.Present = from.Present;
            to.Assigned = from.Assigned;
            // The copy has no reference, so this stores the flag without touching the data model.
            copy->SetUsedFlag(r, c, from.UsedFlag);
        }
    // Replaces the Value copied above by the statistic over the copied points and flags, before
    // the border and thresholds are set again.
    copy->Recalculate();
    copy->SetWellBorder(source.Border);
    copy->ApplyThresholds(source.Thresholds);
    return copy;
}

// Centres the grid on the well. With spacing 1, three columns lie at -1, 0 and 1; four have no
// middle column, so half a spacing is added and they lie at -1.5, -0.5, 0.5 and 1.5. Points beyond
// the end of a short layout are not present, except in user-defined mode, where the layout is not
// consulted.
void TWellScanningValue::BuildMatrix()
{
    const int32_t n = MatrixDim;
    Grid.assign(size_t(n), TWellRow(size_t(n)));
    const bool odd = n % 2 == 1;
    const double centre = odd ? (n - 1) / 2.0 : n / 2.0;
    const double offset = odd ? 0 : PointSpacing / 2;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            SetUsedFlag(r, c, true);
            TScanPoint& p = Grid[r][c];
            p.X = (c - centre) * PointSpacing + offset;
            p.Y = (r - centre) * PointSpacing + offset;
            const size_t k = size_t(n) * size_t(r) + size_t(c);
            p.Present = ScanMode == gtUserDefined || (k < Layout.size() && Layout[k]);
        }
    ScanMin = ScanMax = kNaN;
}

// Checks the grid's real size besides MatrixDim, because both are public and could be changed
// separately.
bool TWellScanningValue::Inside(int32_t row, int32_t col) const
{
    return row >= 0 && col >= 0 && row < MatrixDim && col < MatrixDim && size_t(row) < Grid.size()
        && size_t(col) < Grid[row].size();
}

void TWellScanningValue::ReportRangeError(int32_t row, int32_t col) const
{
    qDebug().noquote() << QStringLiteral("Range error: idx1: %1 idx2: %2 MatrixDim: %3 Size 1/2: %4")
                              .arg(row)
                              .arg(col)
                              .arg(MatrixDim)
                              .arg(Grid.size());
}

// Returns a copy, so changing the result does not change the matrix.
TScanPoint TWellScanningValue::GetScanPoint(int32_t row, int32_t col) const
{
    if (!Inside(row, col)) {
        ReportRangeError(row, col);
        return {};
    }
    return Grid[row][col];
}

// The edge counts as inside. With diameter 6 in a round well, (2,2) is inside because 8 <= 9,
// while (3,1) is outside because 10 > 9; a square well accepts both. Squared distances avoid the
// root.
bool TWellScanningValue::IsInsideWellBorder(int32_t row, int32_t col, double diameter) const
{
    if (diameter == 0 || std::isnan(diameter) || !Inside(row, col))
        return false;
    const TScanPoint& p = Grid[row][col];
    const double r = diameter / 2;
    if (SquareWell)
        return std::abs(p.X) <= r && std::abs(p.Y) <= r;
    return p.X * p.X + p.Y * p.Y <= r * r;
}

void TWellScanningValue::SetUsedFlag(int32_t row, int32_t col, bool used)
{
    if (!Inside(row, col)) {
        ReportRangeError(row, col);
        return;
    }
    TScanPoint& p = Grid[row][col];
    p.UsedFlag = used;
    // A point without a value still has index 0, which is the well's first scan value.
    if (Reference && p.Assigned)
        Reference->SetScanPointUsed(p.Index, used);
}

void TWellScanningValue::SetPointUsed(int32_t row, int32_t col, bool used)
{
    if (!Inside(row, col))
        return;
    // With a reduced border, points outside it are left alone in both directions. At the full
    // border the distance test is skipped, so corner points of a round well can be switched too.
    if (ScanMode != gtMatrix || Border == MaxBorder || IsInsideWellBorder(row, col, Border))
        SetUsedFlag(row, col, used);
}

void TWellScanningValue::UseAllPoints()
{
    for (int32_t r = 0; r < MatrixDim; ++r)
        for (int32_t c = 0; c < MatrixDim; ++c)
            SetPointUsed(r, c, true);
}

// Compares the old border, still in Border, with the new one. Going from 6 to 4 switches off a
// point at distance 2.5; going back to 6 switches it on again, because it lay outside 4. A point
// at distance 1 that is off was inside the old border, so something else switched it off and it
// stays off.
void TWellScanningValue::SetWellBorder(double diameter)
{
    if (ScanMode != gtMatrix) {
        MaxBorder = Border = WellWidth;
        return;
    }
    // A negative diameter asks for the whole well: a border of 0 would leave no point inside it.
    const bool full = diameter < 0;
    const double border = full || diameter > MaxBorder ? MaxBorder : diameter;
    for (int32_t r = 0; r < MatrixDim; ++r)
        for (int32_t c = 0; c < MatrixDim; ++c) {
            const TScanPoint& p = Grid[r][c];
            const bool offByBorder = !p.UsedFlag && Border > 0 && !IsInsideWellBorder(r, c, Border);
            if (!p.UsedFlag && !offByBorder)
                continue; // switched off by hand or by a threshold
            const bool used = full || border >= MaxBorder || IsInsideWellBorder(r, c, border);
            if (used != p.UsedFlag)
                SetUsedFlag(r, c, used);
        }
    // Stored only after the loop, which needs the old border to tell why a point is off.
    Border = border;
}

// The limits themselves are kept: with a between range of 10 to 20, the value 15 is excluded, but
// 10 and 20 are not.
bool TWellScanningValue::ExcludedBy(const TWellScanThresholds& t, double v) const
{
    if (t.UseBelow && !std::isnan(t.Below) && v < t.Below)
        return true;
    if (t.UseAbove && !std::isnan(t.Above) && v > t.Above)
        return true;
    return t.UseBetween && !std::isnan(t.BetweenStart) && !std::isnan(t.BetweenStop) && t.BetweenStart < v
        && v < t.BetweenStop;
}

// Tests each value against both the new limits and the old ones in the member. If the lower limit
// drops from 100 to 50, a point with 70 comes back, while one with 200 that is off stays off
// because the old limits did not exclude it. Points without a value are skipped.
void TWellScanningValue::ApplyThresholds(const TWellScanThresholds& thresholds)
{
    for (int32_t r = 0; r < MatrixDim; ++r)
        for (int32_t c = 0; c < MatrixDim; ++c) {
            const TScanPoint& p = Grid[r][c];
            if (std::isnan(p.Value))
                continue;
            if (ExcludedBy(thresholds, p.Value) || !IsInsideWellBorder(r, c, Border))
                SetUsedFlag(r, c, false);
            else if (!p.UsedFlag && ExcludedBy(Thresholds, p.Value))
                SetUsedFlag(r, c, true); // only the previous thresholds had excluded it
        }
    // Must come last, as the loop still needs the previous limits.
    Thresholds = thresholds;
}

void TWellScanningValue::SetStatistic(TStatCalc statistic)
{
    if (statistic == Statistic)
        return;
    Statistic = statistic;
    Recalculate();
}

// In a full 3 x 3 matrix, values 0 to 2 fill the first row from the left and value 3 lands at the
// right end of the second. The range covers all values passed, even those that find no point. For
// other reading directions only the range is set. Value is not recalculated here.
void TWellScanningValue::AssignScanValues(const TDArray& values)
{
    ScanMin = ArrayMin(values);
    ScanMax = ArrayMax(values);
    if (Direction != dBiLeftHorTop && Direction != dUndefined)
        return;
    size_t next = 0;
    bool leftToRight = true;
    for (int32_t r = 0; r < MatrixDim && next < values.size(); ++r) {
        TWellRow& row = Grid[r];
        // A row without present points does not turn the direction, so the next row that has some
        // continues the alternation.
        if (std::none_of(row.begin(), row.end(), [](const TScanPoint& p) { return p.Present; }))
            continue;
        for (int32_t i = 0; i < MatrixDim && next < values.size(); ++i) {
            TScanPoint& p = row[leftToRight ? i : MatrixDim - 1 - i];
            if (!p.Present)
                continue;
            p.Value = values[next];
            // This index is what SetUsedFlag later hands to the reference, so it must match the
            // position in the value list.
            p.Index = int32_t(next);
            p.Assigned = true;
            ++next;
        }
        leftToRight = !leftToRight;
    }
}

// Passes on the current value but not the flags already set. The reference must outlive the
// binding; a null pointer ends it.
void TWellScanningValue::BindReference(IWellScanValueReference* reference)
{
    Reference = reference;
    if (Reference)
        Reference->SetValue(Value.toDouble());
}

// Does not filter NaN, so a present, used point that was given no value reaches the calculator as
// NaN.
TDArray TWellScanningValue::GetUsedValues() const
{
    TDArray used;
    for (const TWellRow& row : Grid)
        for (const TScanPoint& p : row)
            if (p.Present && p.UsedFlag)
                used.push_back(p.Value);
    return used;
}

// Value becomes NaN when there is no calculator for the statistic.
void TWellScanningValue::Recalculate()
{
    const std::unique_ptr<TCalculator> calculator = CreateStatCalculator(Statistic);
    const TDArray used = GetUsedValues();
    double value = kNaN;
    if (calculator)
        value = Statistic == CALCID_MEDIAN ? calculator->CalcArrayValue(used, 50) : calculator->CalcArray(used);
    Value = value;
    if (Reference)
        Reference->SetValue(value);
}

double TWellScanningValue::GetPointValue(int32_t row, int32_t col) const
{
    return Inside(row, col) ? Grid[row][col].Value : kNaN;
}

// Positions outside the largest border count as used whatever their flag, so corners of a round
// well are not reported as unused.
bool TWellScanningValue::GetPointExportUsed(int32_t row, int32_t col) const
{
    if (!Inside(row, col) || !IsInsideWellBorder(row, col, MaxBorder))
        return true;
    return Grid[row][col].UsedFlag;
}

void TWellScanningValue::ExportToExcel(const QString& sheetName)
{
    // Declared before the exporter, which gets its address, so that it is destroyed after it.
    TWellScanPlateInfo block(0, 0);
    block.Caption = Caption;
    block.SetSize(MatrixDim, MatrixDim);
    const std::unique_ptr<IExcelPlateExporter> exporter = GetOutputFactory()->CreateExcelPlateExporter(&block);
    if (!exporter || !exporter->AddSheet(sheetName, false))
        return;
    exporter->WriteWellScan(*this);
    if (exporter->HasUnusedValues()) {
        // WriteRow takes the distance from the exporter's current row, so the absolute row is
        // converted.
        const int32_t noteRow = block.Row + block.RowCount + 3;
        exporter->WriteRow(
            {0}, {QStringLiteral("Gray fields contain unused values")}, noteRow - exporter->CurrentRow(), false);
    }
}

// For a 2 x 2 matrix the header line is ",1,2", its first field empty above the row numbers. A
// point without a value leaves its field empty, so the columns stay aligned.
QString TWellScanningValue::ScanValuesText() const
{
    static const QString crlf = QStringLiteral("\r\n");
    const QChar decimal = CurrentDecimalSeparator();
    QString text = Caption + crlf + crlf;
    for (int32_t c = 1; c <= MatrixDim; ++c)
        text += QLatin1Char(',') + QString::number(c);
    text += crlf;
    for (int32_t r = 0; r < MatrixDim; ++r) {
        text += QString::number(r + 1);
        for (int32_t c = 0; c < MatrixDim; ++c) {
            text += QLatin1Char(',');
            const double v = Grid[r][c].Value;
            if (!std::isnan(v))
                text += GeneralFloatText(v, kTextExportDigits, kTextExportDigits, decimal);
        }
        text += crlf;
    }
    return text;
}

QString TWellScanningValue::ScanValuesFilePath(QString* error) const
{
    const QString folder = SystemDir + QStringLiteral("External\\");
    if (!ForceDirectory(folder)) {
        if (error)
            *error = QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be created.");
        return QString();
    }
    return NativePath(folder + QStringLiteral("ScanValuesRow%1Col%2.txt").arg(Row).arg(Col), error);
}

// Either step can fail and fills the same error text, so one report covers both; without a path no
// write is attempted.
bool TWellScanningValue::ExportToTextFile() const
{
    QString error;
    const QString path = ScanValuesFilePath(&error);
    if (!path.isEmpty() && WriteFileAtomically(path, ScanValuesText().toUtf8(), &error))
        return true;
    const QString text = QStringLiteral("The scan values could not be written: ") + error;
    ReportHandledError(
        QStringLiteral("TWellScanningValue"), text, HandledKind(), text, QStringLiteral("ExportToTextFile"), true);
    return false;
}

} // namespace kivo
