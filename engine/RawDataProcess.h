#pragma once
// The root of every chain: the measured data of one test run as the test-run manager delivers them (one cycle data
// item per channel and chromatic), or the spectra of every well of a spectral run with the wavelengths the user
// cut out of them and the difference or ratio spectra of two cycles, plus the run's temperature curve. It is
// loaded once, when the run is opened, and never read from the database again: its calculation only re-applies the
// display unit and the absorbance display (OD, mOD, % transmission) to the stored values. Main thread only.

#include "data/testruns/TestRun.h"
#include "engine/EvaluationProcess.h"
#include "model/SpectraData.h"

#include <QString>

#include <memory>

namespace kivo {

class TRawDataProcess : public TEvaluationProcess {
public:
    // The outcomes of opening, in TestRunID.
    static constexpr int32_t NoData = -1; // no data, an incomplete delivery or a failed opening
    static constexpr int32_t Declined = -2; // the user or a check of the test-run manager declined it
    static constexpr int32_t NoSuchTestRun = -3;

    // Opens the test run through the test-run manager; TestRunID tells the outcome. On success the chain holds the
    // run's plates and parameters; the caller adds the process only when TestRunID is above 0.
    TRawDataProcess(TProcessChain* chain, int32_t testRunID);
    // The run of the stored "TestRunID" (default -1).
    TRawDataProcess(pugi::xml_node node, TProcessChain* chain);
    ~TRawDataProcess() override;

    int32_t TestRunID() const { return m_testRunID; }
    int32_t GetTestRunID() const override { return m_testRunID; }
    // What the test-run manager delivered beside the data.
    const QString& InfoText() const { return m_infoText; }
    // The temperature curve (unit °C); nil when the run has none.
    TEvaluationData* TemperatureData() const { return m_temperatureData.get(); }
    // The values carry the path length correction by PLCFactor.
    bool PLCApplied() const { return m_plcApplied; }
    double PLCFactor() const { return m_plcFactor; }
    TDisplaySettings AbsDispType() const { return m_absDispType; }

    // Unit kinds and the display transformer again; the stored values stay.
    void Calculate() override;
    QString GetSettingsText() const override { return QStringLiteral("RD"); }
    // The base operation, then the spectra and the spectral kinetic calculations follow the transformer (those
    // calculations not while it shows transmission).
    void AdoptValueTransformer(int32_t sourceId) override;
    // An absorbance run takes a new transformer of its display type (mOD by 1000); other runs keep theirs.
    void CopyValueTransformer(std::unique_ptr<TValueTransformer>& transformer, int32_t sourceId) const override;
    // With spectra, each item's chromatic takes the item's position as its index.
    void DataChanged() override;
    // The item that shows the old wavelength shows the new one; false when there is none.
    bool WavelengthChanged(double oldWavelength, double newWavelength) override;
    // A new list holding the temperature curve, marked as temperatures; nil without one.
    std::unique_ptr<TEvaluationDataList> GetTemperatureData() const override;
    // "MeasureMode" and "Method" (ready chain only), "TestRunID", "AbsDispType", the spectral kinetic calculations,
    // then "ProcessType".
    bool SaveToXML(pugi::xml_node node) const override;

    // Sets the engine-wide display mode; a new type is stored and recalculated, the same one changes nothing.
    void SetAbsDisplayType(TDisplaySettings type);

    // Cuts the wavelength (the nearest one of the spectra's axis) out of the spectra as a new result item; its
    // index, -1 without spectra, -2 when that wavelength has an item already.
    int AddSpectrumWavelength(double wavelength);
    // The first item whose excitation text reads as the wavelength rounded to an integer; -1 when none.
    int FindWavelengthData(double wavelength) const;
    // False when refused (no spectra, fewer than 2 cycles, cycles out of range or equal, a calculation that is not
    // valid) and when one with these settings exists (index: its position). index: the new position.
    bool AddSpectrumKineticCalc(const TSpecCalcObj& settings, int& index);
    // Drops a wavelength that AddSpectrumWavelength cut out of the spectra and recalculates; false, and nothing
    // done, for any other item.
    bool RemoveSpectrumWavelength(const TEvaluationData* item);
    // False, and nothing done, when the calculation is not held.
    bool DeleteSpectrumKineticCalc(const TKinCalcSpectraDataGroup* calc);
    // The stored display type and spectral kinetic calculations of the raw-data element.
    void LoadSpectrumKineticCalcs(pugi::xml_node node);
    // Rebuilds the blank-corrected spectra; true (and recalculated) only when there were none before.
    bool UpdateBlankCorrectedSpectra();
    // Frees the blank-corrected spectra; true (and recalculated) when there were some.
    bool DropBlankCorrectedSpectra();
    // Applies, changes or removes the factor by which absorbance values are corrected for the path length. Only a
    // finite factor above 0 is taken: a refused one changes nothing and answers false.
    bool SetPathLengthCorrection(bool apply, bool recalculate, double factor);

    // Drops the spectral kinetic calculations from that position on (a load that is undone).
    void TruncateSpectrumKineticCalcs(int count);

private:
    void Load();
    void TakeMeasuredData(TMeasuredData data);
    void TakeSpectra();
    void BuildTemperatureData(TMessMode mode);
    // The unit kind of the raw values of the run; with display the absorbance display's.
    uint8_t UnitKindOfRun(bool withDisplay) const;
    bool IsAbsorbanceRun() const;
    // Every value, scan point and spectrum value multiplied (divide: divided) by the factor.
    void ScaleAllValues(double factor, bool divide);

    int32_t m_testRunID;
    QString m_infoText;
    std::unique_ptr<TEvaluationData> m_temperatureData;
    bool m_plcApplied = false;
    double m_plcFactor = 1.0;
    TDisplaySettings m_absDispType = dsEqual;
    TMessTypID m_measType = MESSID_UNDEF;
};

// The kind of the measured data of a run.
uint8_t RawDataUnitKind(TMessTypID measType, TDisplaySettings display);

} // namespace kivo
