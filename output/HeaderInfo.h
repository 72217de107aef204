#pragma once
// The test-run information of the header block of exported and printed results. The main window fills it for
// the current test run; the table view adds its ranges note; the exporters and print pages only read it.

#include "output/ExcelBlocks.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kivo {

class THeaderInfo : public TInfo {
public:
    // The block's top-left cell (0-based).
    explicit THeaderInfo(int32_t col = 0, int32_t row = 0)
        : TInfo(col, row)
    { }

    int32_t TestRunNo = -1; // not set
    QStringList IDs; // the run's ID texts; an empty one takes no row
    QString TestName;
    QString Date;
    QString Time;
    QString MeasurementType; // the measurement type's name
    QString User; // the user's name
    QString Path; // the user's data path
    // For absorbance runs: "Absorbance values are displayed as OD", "... as mOD" or "... as transmission in %".
    QString DisplayModeNote;
    QString ConcentrationUnit;
    QString RangesNote; // "Used range(s): " and the ranges, set by the table export
};

// The header of a spectrum table: the spectrum line besides the run's information.
class TSpectrumHeaderInfo : public THeaderInfo {
public:
    using THeaderInfo::THeaderInfo;
    void SetSpectrumCaption(const QString& caption) { SpectrumCaption = caption; }

    QString SpectrumCaption;
};

} // namespace kivo
