#pragma once
// Turns one test run of the reader databases into the data model: the parameter list, the plate manager (built by
// the layout factory) and either the evaluation data of the measured values or, for a spectral run, one spectra
// data group. Every value comes through the run's semantic map; only the spectra columns ("WAVELENGTH", "M1",
// "M2", ...) are read by fixed name. One mapper serves one opening of a run: create it, run both checks, load,
// take the results.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/SemaIds.h"
#include "core/boxes/ProgressBoxes.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivo {

class TChannel;
class TChromatic;
class TDataGroup;
class TEvalSMMap;
class TEvaluationCycleData;
class TEvaluationDataList;
class TKineticWindow;
class TParameterList;
class TPlateManager;
class TSemaMap;
class TSpectraDataGroup;
class TWell;
template <class T> class TItemList;

class TDataMapper {
public:
    // Opens the run's map over the rule document "DbMap" and reads the run's parameters. Without the document the
    // mapper has neither map nor parameters, and both checks fail. A run whose tables cannot be opened has no map
    // (the map reports why); the checks then judge the document alone and the loads answer nil.
    explicit TDataMapper(int testRunNo);
    ~TDataMapper();
    TDataMapper(const TDataMapper&) = delete;
    TDataMapper& operator=(const TDataMapper&) = delete;

    // The document's target reader equals the letters of the chosen reader's short id.
    bool IsMapForReader() const;
    // The reader control software's version is an entry of the lookup table "SP_Version".
    bool IsReaderVersionSupported() const;
    QString GetMapVersion() const;

    // Reads the cycle times and builds the plate manager; false when it cannot be built.
    bool CreateLayout();
    // Nil when the layout or the values cannot be read; the plate manager and the parameters are handed out as
    // soon as the layout stands. The list does not own its entries: the caller frees them (TakeEvaluationData).
    std::unique_ptr<TEvaluationDataList> LoadMeasurementData(
        std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters);
    std::unique_ptr<TSpectraDataGroup> LoadSpectraData(
        std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters);

    bool HasMap() const { return m_map != nullptr; }
    bool IsSpectral() const { return m_spectral; }
    bool IsPlateMode() const { return m_plateMode; }
    bool UsesKFactor() const { return m_kFactorUsed; }
    bool IsWellScan() const { return m_wellScan; }
    int NumberOfCycles() const { return m_cycles; }
    TMessTypID MeasurementType() const { return m_measType; }
    const TDArray& CycleTimes() const { return m_cycleTimes; }
    const TDArray& SecondValues() const { return m_secondValues; }
    // The window of each cycle (0-based), from the cycle counts of the windows.
    int KineticWindowOfCycle(int cycle) const;

    // Loads show a progress box above this many values.
    static constexpr int64_t ProgressThreshold = 10000;

private:
    // The map's document items; the program-wide map's when the run's map could not be opened.
    TSemaMap* DocumentMap() const;
    void ReadCycleTimes();
    void ReadSecondValues();
    QStringList ReadWellNames();
    // The map's values of the current record; channel B of a polarisation run multiplied by the K factor. Fields
    // the engine cannot read are NaN, each reported once.
    TDArray ReadValues(TSemaId id, int count, int index);
    // Windows numbered from 0 up to the last cycle's window, each holding its cycles.
    std::unique_ptr<TItemList<TKineticWindow>> CreateCycles();
    void CreateSingleData(TDataGroup& group, const TDArray& values);
    double GetMeasTime();
    double GetMeasTemp();
    TWell* FindWell(const QString& name) const;
    QString GetChannelLetter(int channel) const;
    std::unique_ptr<TChannel> CreateChannel(int channel) const;
    std::unique_ptr<TChromatic> CreateChromatic(int chromatic, int channel) const;
    bool ReadLambdaRange(double& start, double& end, double& step) const;
    // Hands plate manager and parameters to the caller; the plate manager.
    TPlateManager* HandOut(std::unique_ptr<TPlateManager>& plates, std::unique_ptr<TParameterList>& parameters);
    // A box with a bar over the values when there are more than ProgressThreshold.
    void ShowLoadingBox(const QString& text, int64_t values);
    void StepProgress();
    void ReportUnreadable(const std::vector<int>& positions, const QString& field);

    int m_testRunNo;
    bool m_hasDocument = false;
    std::unique_ptr<TEvalSMMap> m_map;
    std::unique_ptr<TPlateManager> m_plates;
    std::unique_ptr<TParameterList> m_parameters;
    TParameterList* m_params = nullptr; // also once handed out
    TPlateManager* m_plateManager = nullptr; // likewise
    bool m_plateMode = false;
    bool m_kFactorUsed = false;
    bool m_wellScan = false;
    bool m_spectral = false;
    TMessTypID m_measType = MESSID_FLUO1;
    int32_t m_channels = 0;
    int32_t m_cycles = 0;
    QString m_channelName;
    TDArray m_cycleTimes;
    TDArray m_secondValues;
    std::vector<int> m_windowOfCycle;
    double m_kFactor = 1.0;
    TProgressBoxPtr m_progress;
    int32_t m_progressPosition = 0;
    std::vector<int> m_unreadable;
};

} // namespace kivo
