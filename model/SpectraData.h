#pragma once
// The spectra of a spectral test run: for every well of the plate one spectrum (a value per wavelength) in each
// cycle, over a common wavelength axis and common cycles, and two forms derived from them: the blank-corrected
// spectra and the difference or ratio of two cycles.
//
// Storage: a plate of spectra holds millions of values, so no value is an object of its own. A well's spectrum is
// one block of wavelengths x cycles doubles, wavelength by wavelength; copies of a spectrum share the block, as the
// cells of a group and the records handed out of it do.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/formats/NumberFormats.h"
#include "model/EvaluationData.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kivo {

class TValueTransformer;
class TWell;

// The settings of one difference or ratio spectrum of two cycles.
struct TSpecCalcObj {
    int32_t Cycle1 = 0; // 0-based cycle positions
    int32_t Cycle2 = 0;
    TSpectrumDataCalcType Method = scDifference;
    bool BlankCorrected = false; // computed from the blank-corrected spectra
    bool AsPercentage = false; // a ratio in percent
};

// One wavelength of a well spectrum: its values, one per cycle.
struct TSingleSpectrumData {
    std::span<const double> Values;
    double Wavelength = SharedNaN;
};

// The spectrum of one well: wavelengths x cycles values in one block.
class TSpectrumData {
public:
    TSpectrumData() = default;
    // Wavelengths and values start NaN.
    TSpectrumData(int wavelengthCount, int cycleCount);

    int Count() const { return int(m_wavelengths.size()); } // wavelengths
    bool IsEmpty() const { return m_wavelengths.empty(); }
    int CycleCount() const { return m_cycles; }

    double Wavelength(int index) const; // NaN out of range
    void SetWavelength(int index, double wavelength); // nothing out of range
    double Value(int index, int cycle) const; // NaN out of range
    void SetValue(int index, int cycle, double value); // nothing out of range
    // The values of one wavelength, one per cycle; empty out of range.
    std::span<const double> Values(int index) const;
    std::span<double> Values(int index);
    TSingleSpectrumData operator[](int index) const { return {Values(index), Wavelength(index)}; }

    // Every value, wavelength by wavelength.
    std::span<const double> AllValues() const;
    // True when both share one block of values.
    bool SharesValues(const TSpectrumData& other) const { return m_values && m_values == other.m_values; }
    // The same wavelengths over the same block (a cell takes a spectrum this way).
    TSpectrumData ShareValues() const { return *this; }

private:
    TDArray m_wavelengths;
    std::shared_ptr<TDArray> m_values;
    int m_cycles = 0;
};

// The spectrum of one cell of the plate. An empty cell has no well, is not used and has no data.
struct TWellSpectrum {
    TWell* Well = nullptr; // not owned
    double Time = 0;
    bool Used = false;
    double Temperature = 0;
    TSpectrumData SpectrumData;
};

// The spectra of the wells laid out like the plate, over one wavelength axis and the cycles of the kinetic windows.
class TSpectraDataGroup {
public:
    // An empty matrix of rows x columns cells. The windows are owned; their cycles, each once, in window and cycle
    // order, are the cycles of the group.
    TSpectraDataGroup(
        int rows, double start, double end, double step, int columns, std::unique_ptr<TKineticWindowList> windows);
    TSpectraDataGroup(const TSpectraDataGroup&) = delete;
    TSpectraDataGroup& operator=(const TSpectraDataGroup&) = delete;
    virtual ~TSpectraDataGroup();

    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    int CycleCount() const { return int(m_cycles.size()); }
    TCycle* GetCycle(int position) const; // nil out of range
    const TKineticWindowList* Windows() const { return m_windows; }
    // The windows belong to another group (set for the blank-corrected spectra).
    bool IsBorrowed() const { return m_borrowed; }

    double StartWavelength() const { return m_start; }
    double EndWavelength() const { return m_end; }
    double WavelengthStep() const { return m_step; }
    // round((end - start) / step) + 1, halves to even; 1 for a step of 0 (every wavelength has index 0 then).
    int WavelengthCount() const;
    double WavelengthAt(int position) const; // NaN outside the axis
    // 0 below the start or for a step of 0, the last position above the end, else the nearest position.
    int WavelengthIndexOf(double wavelength) const;

    // Row and column 1-based; the cycle position is clamped to the cycles. NaN without cycles, outside the matrix,
    // for an empty cell and for a wavelength or cycle that the cell's spectrum lacks.
    double GetValue(int row, int column, int cycle, int wavelength) const;
    // Passed through the transformer for the absorbance unit kinds 2 to 4 only.
    double GetTransformedValue(int row, int column, int cycle, int wavelength) const;

    // A copy of the cell (sharing its values); an empty record outside the matrix.
    TWellSpectrum GetWellSpectrumAt(int row, int column) const;
    // The cell itself, for reading without a copy; nil outside the matrix.
    const TWellSpectrum* WellSpectrumRef(int row, int column) const { return Cell(row, column); }
    // The well's cell when it holds this well (spectrum data, time and used flag); else an empty record with the
    // well.
    TWellSpectrum GetWellSpectrum(TWell* well) const;
    // Stores the spectrum, used, in the cell of its well's row and column, sharing its values; nothing without well,
    // without spectrum data or for a well outside the matrix.
    void SetWellSpectrum(const TWellSpectrum& spectrum);
    // Only when the cell of the well's position holds this well.
    void SetWellSpectrumUsed(TWell* well, bool used);

    // The largest (smallest) transformed value at that cycle position over all cells and wavelengths; a negative
    // position takes every cycle. 4.5 (0) when there is no value at all. Cached per cycle position until
    // ResetMinMax, a new transformer or new data. Thread-safe among themselves: concurrent queries compute a
    // missing slot once, under the group's lock; changes of the group must not run at the same time.
    double GetMaximum(int cycle) const;
    double GetMinimum(int cycle) const;
    double GetMaximumAll() const { return GetMaximum(-1); }
    double GetMinimumAll() const { return GetMinimum(-1); }
    void ResetMinMax();

    TValueTransformer* Transformer() const { return m_transformer; }
    // Not owned; a different transformer resets the extremes.
    void SetTransformer(TValueTransformer* transformer);
    uint8_t UnitKind() const { return m_unitKind; }
    void SetUnitKind(uint8_t unitKind) { m_unitKind = unitKind; }
    TNumberFormatRec GetNumberFormat() const { return m_numberFormat; }
    void SetNumberFormat(const TNumberFormatRec& format) { m_numberFormat = format; }

    // Every non-blank well's spectrum minus the mean of the used blanks of its group at each wavelength and cycle;
    // wells of a group without used blanks keep their values, blank wells and wells without content are left
    // out. The new group shares this group's windows, which must outlive it. Nil when no cell holds a blank.
    std::unique_ptr<TSpectraDataGroup> CreateBlankCorrected() const;
    // Multiplies (divide: divides) every stored value by the factor, each block of values once however many cells
    // share it, and forgets the extremes.
    void ScaleValues(double factor, bool divide = false);

protected:
    // An empty group: no matrix, no windows.
    TSpectraDataGroup();
    void Init(int rows, double start, double end, double step, int columns, TKineticWindowList* windows,
        std::unique_ptr<TKineticWindowList> ownedWindows);
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }
    const TWellSpectrum* Cell(int row, int column) const; // 1-based; nil outside
    TWellSpectrum* Cell(int row, int column);
    // Copies well, time, used and temperature, and shares the values.
    void StoreWellSpectrum(TWellSpectrum& cell, const TWellSpectrum& spectrum);

private:
    // Fills both extremes of the slot; the caller holds m_extremesMutex.
    void ComputeExtremes(int cycleSlot) const;
    int CacheSlot(int cycle) const;
    // The extreme of the slot (computing it when missing), under the lock.
    double CachedExtreme(int cycle, const std::vector<double>& cache) const;

    std::unique_ptr<TKineticWindowList> m_ownedWindows;
    TKineticWindowList* m_windows = nullptr;
    double m_start = 0;
    double m_end = 0;
    double m_step = 0;
    // Slot 0 for every cycle, slot c + 1 for cycle position c; NaN while not computed.
    mutable std::mutex m_extremesMutex;
    mutable std::vector<double> m_minimum;
    mutable std::vector<double> m_maximum;
    std::vector<TWellSpectrum> m_cells; // row by row
    int m_rows = 0;
    int m_columns = 0;
    uint8_t m_unitKind = 0;
    TNumberFormatRec m_numberFormat;
    TValueTransformer* m_transformer = nullptr;
    bool m_borrowed = false;
    std::vector<TCycle*> m_cycles;
};

// The difference or ratio of the spectra at two cycles of a source group, as one spectrum per well (one cycle).
class TKinCalcSpectraDataGroup : public TSpectraDataGroup {
public:
    // Cycle positions 0-based. With cycles that are not valid for the source the group stays empty and not valid.
    TKinCalcSpectraDataGroup(
        const TSpectraDataGroup* source, int firstCycle, int secondCycle, TSpectrumDataCalcType type, bool percent);

    // Both positions 0 or more, different and below the source's cycle count.
    static bool AreCyclesValid(const TSpectraDataGroup* source, int firstCycle, int secondCycle);

    const QString& Title() const { return m_title; }
    const TSpectraDataGroup* Source() const { return m_source; }
    int GetFirstCycle() const { return m_firstCycle + 1; } // cycle numbers
    int GetSecondCycle() const { return m_secondCycle + 1; }
    TSpectrumDataCalcType CalcType() const { return m_calcType; }
    bool IsValid() const { return m_valid; }
    bool IsPercent() const { return m_percent; }
    bool IsBlankCorrected() const { return IsBorrowed(); }

    // Takes the settings and recalculates; nil makes the group not valid.
    void ApplySettings(const TSpecCalcObj* settings);
    // Recalculates from another source of the same layout (the source was rebuilt or its values changed); nil makes
    // the group not valid and keeps its settings.
    void SetSource(const TSpectraDataGroup* source);
    bool HasSettings(const TSpecCalcObj& settings) const;
    // Type ordinal, first and second cycle position, then "B" for blank-corrected and "P" for percent: "025P".
    QString GetSettingsKey() const;

private:
    bool Calculate();

    QString m_title;
    const TSpectraDataGroup* m_source = nullptr; // not owned
    int32_t m_firstCycle = 0;
    int32_t m_secondCycle = 0;
    TSpectrumDataCalcType m_calcType = scDifference;
    bool m_valid = false;
    bool m_percent = false;
};

} // namespace kivo
