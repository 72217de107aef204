#include "engine/RawDataProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "data/rules/ParameterList.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "model/Calculators.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

// The unit kind of temperature values (°C).
constexpr uint8_t TemperatureUnit = 10;

bool isAbsorbance(TMessTypID measType)
{
    return measType == MESSID_ABSORP || measType == MESSID_SPECTRO;
}

// An integer wavelength as the chromatic texts show it ("405 nm").
QString wavelengthText(double wavelength)
{
    return QString::number(std::trunc(wavelength), 'f', 0) + QStringLiteral(" nm");
}

// The values of a temperature curve in one group, and for each the cycle index it belongs to.
struct TTemperatureValues {
    std::unique_ptr<TSingleDataList> Values = std::make_unique<TSingleDataList>();
    std::vector<int> Cycles;

    void Add(double temperature, int cycle)
    {
        // Only a number above 0 is a measured temperature.
        if (!(temperature > 0))
            return;
        Values->Add(temperature, TemperatureUnit);
        Cycles.push_back(cycle);
    }

    // Appends the group to the curve; false when there is no value.
    bool AppendTo(TEvaluationData& curve, TWell* well)
    {
        if (Values->Count() == 0)
            return false;
        TSingleDataList* list = Values.get();
        curve.AddDataGroup(well ? TDataGroupWells {well} : TDataGroupWells {}, std::move(Values), kNaN, kNaN);
        // Values after a skipped cycle keep the cycle they were measured in.
        if (auto* cycles = dynamic_cast<TEvaluationCycleData*>(&curve))
            for (int i = 0; i < list->Count(); ++i)
                if (Cycles[size_t(i)] != i)
                    list->GetItem(i).SetCycle(&cycles->KineticWindows(), Cycles[size_t(i)]);
        return true;
    }
};

} // namespace

uint8_t RawDataUnitKind(TMessTypID measType, TDisplaySettings display)
{
    if (measType < 0 || measType > MESSID_UNDEF)
        return 0;
    if (isAbsorbance(measType)) {
        if (display == dsAbsAsmOD)
            return 3;
        if (display == dsAbsAsTrans)
            return 4;
    }
    return RawDataUnitOfMessType[measType];
}

// ---- opening the run

TRawDataProcess::TRawDataProcess(TProcessChain* chain, int32_t testRunID)
    : TEvaluationProcess(chain, tpRawData)
    , m_testRunID(testRunID)
{
    Load();
    // The run's path length correction, as far as the values carry it.
    if (const TParameterList* parameters = m_chain ? m_chain->GetParameters() : nullptr) {
        parameters->GetBoolValue(SP_ABSPLCUsed, 0, m_plcApplied);
        double factor = 1.0;
        parameters->GetDoubleValue(SP_ABSPLCFact, 0, factor);
        // A factor that could not be undone counts as none.
        m_plcFactor = std::isfinite(factor) && factor > 0 ? factor : 1.0;
    }
}

TRawDataProcess::TRawDataProcess(pugi::xml_node node, TProcessChain* chain)
    : TRawDataProcess(chain, ReadXMLNodeInt(node, QStringLiteral("TestRunID"), -1, false))
{ }

TRawDataProcess::~TRawDataProcess() = default;

void TRawDataProcess::Load()
{
    ITestRunManager* manager = GetTestRunManager();
    if (!manager) {
        m_testRunID = NoData;
        return;
    }
    std::unique_ptr<TParameterList> parameters;
    std::unique_ptr<TPlateManager> plates;
    TMeasuredData data;
    bool declined = false;
    try {
        if (!manager->TestRunExists(m_testRunID)) {
            m_testRunID = NoSuchTestRun;
            return;
        }
        m_infoText.clear();
        SetCurrentMapVersion(QString());
        QString mapVersion;
        data = manager->OpenTestRun(m_testRunID, parameters, plates, m_infoText, mapVersion, declined, m_spectra);
        SetCurrentMapVersion(mapVersion);
    } catch (const std::exception& e) {
        // A failure of the data layer is a run that did not load.
        GetErrorManager()->HandleError(SenderName(), e);
        m_spectra.reset();
        m_testRunID = NoData;
        return;
    }
    std::erase(data, nullptr);
    if ((data.empty() && !m_spectra) || !m_chain || !parameters || !plates || declined) {
        m_spectra.reset();
        m_testRunID = declined ? Declined : NoData;
        return;
    }
    m_chain->SetPlateManager(std::move(plates));
    m_chain->SetParameterList(std::move(parameters));
    m_measType = m_chain->GetMeasurementType();
    TakeMeasuredData(std::move(data));
    TakeSpectra();
    TMessMode mode = mmUnknown;
    m_chain->GetParameters()->GetMessModeValue(SP_MessMode, 0, mode);
    BuildTemperatureData(mode);
}

void TRawDataProcess::TakeMeasuredData(TMeasuredData data)
{
    const uint8_t unit = UnitKindOfRun(false);
    for (std::unique_ptr<TEvaluationData>& item : data) {
        item->UnitKind = unit;
        item->NumberFormat = GetResultNumberFormat(this, item.get(), vRawData);
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            TSingleDataList& values = item->GetAllDataGroup(g)->SingleData();
            values.SetUnitKind(unit);
            values.SetTransformer(m_transformer.get());
        }
        AddData(std::move(item));
    }
}

void TRawDataProcess::TakeSpectra()
{
    if (!m_spectra)
        return;
    m_spectra->SetUnitKind(UnitKindOfRun(false));
    m_spectra->SetNumberFormat(GetResultNumberFormat(this, nullptr, vRawData));
    m_spectra->SetTransformer(m_transformer.get());
    RebuildBlankCorrectedSpectra();
}

void TRawDataProcess::BuildTemperatureData(TMessMode mode)
{
    const bool plateMode = mode != mmWellmode;
    std::unique_ptr<TEvaluationData> curve;
    int groups = 0;
    if (const TEvaluationData* first = GetData(0)) {
        curve = first->CreateEmptyCopy(true);
        for (int g = 0; g < first->AllDataGroupCount(); ++g) {
            const TDataGroup* group = first->GetAllDataGroup(g);
            TTemperatureValues values;
            for (int i = 0; i < group->DataCount(); ++i) {
                // A value's position in cycle data is the index of its cycle.
                const TCycle* cycle = plateMode ? group->GetSingleData(i).Cycle() : nullptr;
                values.Add(plateMode ? (cycle ? cycle->SecondValue() : kNaN) : group->Temperature(), i);
            }
            groups += values.AppendTo(*curve, group->GetWell(0)) ? 1 : 0;
        }
    } else if (m_spectra) {
        auto windows = std::make_unique<TKineticWindowList>();
        if (const TKineticWindowList* source = m_spectra->Windows())
            for (int w = 0; w < source->Count(); ++w)
                windows->Add(TKineticWindow::CreateCopy(*source->GetItem(w)).release());
        curve = std::make_unique<TEvaluationCycleData>(std::move(windows));
        for (int row = 1; row <= m_spectra->RowCount(); ++row)
            for (int column = 1; column <= m_spectra->ColumnCount(); ++column) {
                const TWellSpectrum* cell = m_spectra->WellSpectrumRef(row, column);
                if (!cell || !cell->Well)
                    continue;
                TTemperatureValues values;
                for (int c = 0; c < m_spectra->CycleCount(); ++c)
                    values.Add(plateMode ? m_spectra->GetCycle(c)->SecondValue() : cell->Temperature, c);
                groups += values.AppendTo(*curve, cell->Well) ? 1 : 0;
            }
    }
    if (groups == 0)
        return;
    m_hasTemperature = true;
    curve->UnitKind = TemperatureUnit;
    curve->NumberFormat = InitNumberFormat(vTemp, tpUnknown);
    m_temperatureData = std::move(curve);
}

// ---- units and display

bool TRawDataProcess::IsAbsorbanceRun() const
{
    return isAbsorbance(m_measType);
}

uint8_t TRawDataProcess::UnitKindOfRun(bool withDisplay) const
{
    return RawDataUnitKind(m_measType, withDisplay ? m_absDispType : dsEqual);
}

void TRawDataProcess::Calculate()
{
    if (!IsChainReady(m_chain) || !m_results)
        return;
    m_ready = true;
    const uint8_t unit = UnitKindOfRun(true);
    for (TEvaluationData* item : *m_results)
        item->UnitKind = unit;
    for (TSpectraDataGroup* group : {m_spectra.get(), m_blankCorrectedSpectra.get()})
        if (group)
            group->SetUnitKind(unit);
    // A ratio of two cycles has no absorbance unit: it is neither shown in mOD nor as transmission.
    if (m_absDispType != dsAbsAsTrans)
        for (const auto& calc : m_specCalcs)
            if (calc->CalcType() == scDifference)
                calc->SetUnitKind(unit);
    AdoptValueTransformer(-1);
    m_ready = false;
}

void TRawDataProcess::CopyValueTransformer(std::unique_ptr<TValueTransformer>& transformer, int32_t sourceId) const
{
    if (!IsAbsorbanceRun()) {
        TEvaluationProcess::CopyValueTransformer(transformer, sourceId);
        return;
    }
    transformer = CreateValueTransformer(m_absDispType);
    if (m_absDispType == dsAbsAsmOD)
        transformer->SetParameters({TValueTransformer::DefaultmODFactor});
}

void TRawDataProcess::AdoptValueTransformer(int32_t sourceId)
{
    TEvaluationProcess::AdoptValueTransformer(sourceId);
    TValueTransformer* transformer = m_transformer.get();
    // Through nil, so the cached extremes go even when the transformer object is the same.
    for (TSpectraDataGroup* group : {m_spectra.get(), m_blankCorrectedSpectra.get()})
        if (group) {
            group->SetTransformer(nullptr);
            group->SetTransformer(transformer);
        }
    for (const auto& calc : m_specCalcs) {
        calc->SetTransformer(nullptr);
        if (transformer && transformer->Kind() != dsAbsAsTrans)
            calc->SetTransformer(transformer);
    }
}

void TRawDataProcess::SetAbsDisplayType(TDisplaySettings type)
{
    SetAbsorbanceDisplayMode(type);
    if (type == m_absDispType)
        return;
    m_absDispType = type;
    for (TSpectraDataGroup* group : {m_spectra.get(), m_blankCorrectedSpectra.get()})
        if (group)
            group->ResetMinMax();
    Recalculate();
}

void TRawDataProcess::DataChanged()
{
    if (!m_spectra)
        return;
    for (int i = 0; i < GetDataCount(); ++i)
        GetData(i)->SetChromaticIndex(i);
}

std::unique_ptr<TEvaluationDataList> TRawDataProcess::GetTemperatureData() const
{
    if (!m_temperatureData)
        return nullptr;
    auto list = std::make_unique<TEvaluationDataList>();
    list->Temperature = true;
    list->Add(m_temperatureData.get());
    return list;
}

// ---- wavelengths of spectra

int TRawDataProcess::FindWavelengthData(double wavelength) const
{
    const QString wanted = QString::number(std::nearbyint(wavelength), 'f', 0);
    const QChar separator = CurrentDecimalSeparator();
    for (int i = 0; i < GetDataCount(); ++i) {
        const TChromatic* chromatic = GetData(i)->Chromatic();
        if (chromatic && ExtractNumericText(chromatic->ExcitationFilter(), true, separator) == wanted)
            return i;
    }
    return -1;
}

int TRawDataProcess::AddSpectrumWavelength(double wavelength)
{
    if (!m_spectra || !std::isfinite(wavelength))
        return -1;
    const int position = m_spectra->WavelengthIndexOf(wavelength);
    const double exact = m_spectra->WavelengthAt(position);
    if (FindWavelengthData(exact) >= 0)
        return -2;

    auto windows = std::make_unique<TKineticWindowList>();
    if (const TKineticWindowList* source = m_spectra->Windows())
        for (int w = 0; w < source->Count(); ++w)
            windows->Add(TKineticWindow::CreateCopy(*source->GetItem(w)).release());
    auto item = std::make_unique<TEvaluationCycleData>(std::move(windows),
        std::make_unique<TChromatic>(GetDataCount(), wavelengthText(exact), QString()),
        std::make_unique<TChannel>(QStringLiteral("A")), false);
    item->UnitKind = m_spectra->UnitKind();
    item->NumberFormat = m_spectra->GetNumberFormat();
    const int cycles = m_spectra->CycleCount();
    for (int row = 1; row <= m_spectra->RowCount(); ++row)
        for (int column = 1; column <= m_spectra->ColumnCount(); ++column) {
            const TWellSpectrum* cell = m_spectra->WellSpectrumRef(row, column);
            if (!cell || !cell->Well)
                continue;
            auto values = std::make_unique<TSingleDataList>();
            values->Reserve(cycles);
            for (int c = 0; c < cycles; ++c)
                values->Add(m_spectra->GetValue(row, column, c, position), item->UnitKind, m_spectra->Transformer());
            if (item->AddDataGroup({cell->Well}, std::move(values), cell->Time, cell->Temperature))
                item->SetGroupUsed(item->AllDataGroupCount() - 1, cell->Well->State() == 0);
        }
    AddData(std::move(item));
    const int index = GetDataCount() - 1;
    Recalculate();
    return index;
}

bool TRawDataProcess::RemoveSpectrumWavelength(const TEvaluationData* item)
{
    if (!m_spectra || !item || !item->IsSpectrumSlice() || !HasData(item))
        return false;
    TEvaluationData* owned = const_cast<TEvaluationData*>(item);
    m_results->Remove(owned);
    delete owned;
    for (int i = 0; i < GetDataCount(); ++i)
        GetData(i)->ResultIndex = i;
    DataChanged();
    UpdateValueLimits(false);
    Recalculate();
    return true;
}

bool TRawDataProcess::WavelengthChanged(double oldWavelength, double newWavelength)
{
    TEvaluationProcess::WavelengthChanged(oldWavelength, newWavelength);
    const int index = FindWavelengthData(oldWavelength);
    // Only a wavelength cut out of spectra can be moved.
    if (index < 0 || !m_spectra || !std::isfinite(newWavelength))
        return false;
    TEvaluationData* item = GetData(index);
    item->SetExcitationFilter(wavelengthText(newWavelength));
    const int position = m_spectra->WavelengthIndexOf(newWavelength);
    for (int g = 0; g < item->AllDataGroupCount(); ++g) {
        TDataGroup* group = item->GetAllDataGroup(g);
        const TWell* well = group->GetWell(0);
        if (!well)
            continue;
        for (int c = 0; c < group->DataCount(); ++c)
            group->GetSingleData(c).SetRawValue(m_spectra->GetValue(well->Row(), well->Column(), c, position));
    }
    item->ResetMinMax();
    Recalculate();
    return true;
}

// ---- spectral kinetic calculations

bool TRawDataProcess::AddSpectrumKineticCalc(const TSpecCalcObj& settings, int& index)
{
    index = -1;
    if (!m_spectra || m_spectra->CycleCount() < 2
        || !TKinCalcSpectraDataGroup::AreCyclesValid(m_spectra.get(), settings.Cycle1, settings.Cycle2))
        return false;
    TSpecCalcObj wanted = settings;
    // Without blank-corrected spectra the calculation is made from the spectra and says so.
    wanted.BlankCorrected = wanted.BlankCorrected && m_blankCorrectedSpectra;
    for (size_t i = 0; i < m_specCalcs.size(); ++i)
        if (m_specCalcs[i]->HasSettings(wanted)) {
            index = int(i);
            return false;
        }
    const TSpectraDataGroup* source = wanted.BlankCorrected ? m_blankCorrectedSpectra.get() : m_spectra.get();
    auto calc = std::make_unique<TKinCalcSpectraDataGroup>(
        source, wanted.Cycle1, wanted.Cycle2, wanted.Method, wanted.AsPercentage);
    if (!calc->IsValid())
        return false;
    m_specCalcs.push_back(std::move(calc));
    index = int(m_specCalcs.size()) - 1;
    Recalculate();
    return true;
}

bool TRawDataProcess::DeleteSpectrumKineticCalc(const TKinCalcSpectraDataGroup* calc)
{
    for (size_t i = 0; i < m_specCalcs.size(); ++i) {
        if (m_specCalcs[i].get() != calc)
            continue;
        m_specCalcs.erase(m_specCalcs.begin() + std::ptrdiff_t(i));
        if (m_selectedSpecCalc == int32_t(i))
            m_selectedSpecCalc = -1;
        else if (m_selectedSpecCalc > int32_t(i))
            --m_selectedSpecCalc;
        Recalculate();
        return true;
    }
    return false;
}

void TRawDataProcess::TruncateSpectrumKineticCalcs(int count)
{
    if (count < 0 || count >= GetSpectrumKineticCalcCount())
        return;
    m_specCalcs.resize(size_t(count));
    if (m_selectedSpecCalc >= count)
        m_selectedSpecCalc = -1;
}

void TRawDataProcess::LoadSpectrumKineticCalcs(pugi::xml_node node)
{
    SetAbsDisplayType(ReadXMLNodeEnum(node, QStringLiteral("AbsDispType"), TDisplaySettingsNames, dsEqual, false));
    const int lastCycle = m_spectra ? m_spectra->CycleCount() - 1 : 0;
    for (pugi::xml_node stored : node.child("SpectrumKineticCalculations").children("KineticCalculation")) {
        TSpecCalcObj settings;
        settings.Method
            = ReadXMLNodeEnum(stored, QStringLiteral("Method"), TSpectrumDataCalcTypeNames, scDifference, false);
        settings.Cycle1 = ReadXMLNodeInt(stored, QStringLiteral("Cycle1"), 0, false);
        settings.Cycle2 = ReadXMLNodeInt(stored, QStringLiteral("Cycle2"), lastCycle, false);
        settings.BlankCorrected
            = m_blankCorrectedSpectra && ReadXMLNodeBool(stored, QStringLiteral("BlankCorrected"), false, false);
        settings.AsPercentage = ReadXMLNodeBool(stored, QStringLiteral("AsPercentage"), false, false);
        int index = -1;
        AddSpectrumKineticCalc(settings, index);
    }
}

bool TRawDataProcess::UpdateBlankCorrectedSpectra()
{
    if (!m_spectra)
        return false;
    const bool had = m_blankCorrectedSpectra != nullptr;
    RebuildBlankCorrectedSpectra();
    if (had || !m_blankCorrectedSpectra)
        return false;
    Recalculate();
    return true;
}

bool TRawDataProcess::DropBlankCorrectedSpectra()
{
    if (!m_blankCorrectedSpectra)
        return false;
    m_blankCorrectedSpectra.reset();
    RefreshSpectrumKineticCalcs();
    Recalculate();
    return true;
}

// ---- path length correction

void TRawDataProcess::ScaleAllValues(double factor, bool divide)
{
    for (TSpectraDataGroup* group : {m_spectra.get(), m_blankCorrectedSpectra.get()})
        if (group)
            group->ScaleValues(factor, divide);
    if (m_results)
        for (TEvaluationData* item : *m_results) {
            for (int g = 0; g < item->AllDataGroupCount(); ++g)
                item->GetAllDataGroup(g)->SingleData().ScaleValues(factor, divide);
            item->ResetMinMax();
        }
    UpdateValueLimits(false);
    // Difference spectra follow the values they are made of.
    RefreshSpectrumKineticCalcs();
}

bool TRawDataProcess::SetPathLengthCorrection(bool apply, bool recalculate, double factor)
{
    if (apply && !(std::isfinite(factor) && factor > 0)) {
        ReportHandledError(SenderName(), QStringLiteral("Path length correction refused!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("A path length factor of %1 would destroy the measured values; the values stay as they are.")
                .arg(factor),
            QStringLiteral("TRawDataProcess.SetPathLengthCorrection"), false);
        return false;
    }
    auto remove = [this] {
        if (m_plcApplied && m_plcFactor != 1.0)
            ScaleAllValues(m_plcFactor, true);
        m_plcApplied = false;
        m_plcFactor = 1.0;
    };
    bool changed = false;
    if (!m_plcApplied || apply) {
        if (m_plcApplied && m_plcFactor != factor) {
            remove();
            changed = true;
        } else {
            changed = !m_plcApplied;
        }
        if (apply && changed && factor != 1.0) {
            ScaleAllValues(factor, false);
            m_plcApplied = true;
            m_plcFactor = factor;
        }
    } else {
        remove();
        changed = true;
    }
    if (recalculate && changed)
        Recalculate();
    return true;
}

// ---- XML

bool TRawDataProcess::SaveToXML(pugi::xml_node node) const
{
    if (!node)
        return false;
    if (IsChainReady(m_chain)) {
        TMessMode mode = mmUnknown;
        m_chain->GetParameters()->GetMessModeValue(SP_MessMode, 0, mode);
        WriteXMLNodeEnum(node, QStringLiteral("MeasureMode"), TMessModeNames, mode, false);
        WriteXMLNodeEnum(node, QStringLiteral("Method"), TMessTypIDNames, m_chain->GetMeasurementType(), false);
    }
    WriteXMLNodeInt(node, QStringLiteral("TestRunID"), m_testRunID, false);
    WriteXMLNodeEnum(node, QStringLiteral("AbsDispType"), TDisplaySettingsNames, m_absDispType, false);
    if (!m_specCalcs.empty()) {
        pugi::xml_node list = node.append_child("SpectrumKineticCalculations");
        for (size_t i = 0; i < m_specCalcs.size(); ++i) {
            const TKinCalcSpectraDataGroup& calc = *m_specCalcs[i];
            pugi::xml_node stored = list.append_child("KineticCalculation");
            WriteXMLNodeInt(stored, QStringLiteral("Index"), int(i), true);
            WriteXMLNodeEnum(stored, QStringLiteral("Method"), TSpectrumDataCalcTypeNames, calc.CalcType(), false);
            WriteXMLNodeInt(stored, QStringLiteral("Cycle1"), calc.GetFirstCycle() - 1, false);
            WriteXMLNodeInt(stored, QStringLiteral("Cycle2"), calc.GetSecondCycle() - 1, false);
            WriteXMLNodeBool(stored, QStringLiteral("BlankCorrected"), calc.IsBlankCorrected(), false);
            WriteXMLNodeBool(stored, QStringLiteral("AsPercentage"), calc.IsPercent(), false);
        }
    }
    return TEvaluationProcess::SaveToXML(node);
}

} // namespace kivo
