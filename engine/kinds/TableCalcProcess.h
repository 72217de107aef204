#pragma once
// The results of two processes combined value by value: first minus, divided by (optionally scaled), plus or times
// second. Each source can be narrowed to one channel and one chromatic; wells are matched by identity, values by
// cycle index.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <QStringList>

#include <pugixml.hpp>

namespace kivo {

class TCalculator;

class TTableCalcProcess : public TBasedOnProcess {
public:
    // Computes at once.
    TTableCalcProcess(
        TProcessChain* chain, int32_t basedOnProcID, int32_t basedOnProc2ID, const TTableCalcObj& settings);
    // From the stored "Process" element.
    TTableCalcProcess(pugi::xml_node node, TProcessChain* chain);

    // "minus", "divided by", "plus", "multiplied by".
    static QStringList GetCalcNames();
    // Both processes exist in the chain (the current one of the process manager) and give items for their
    // channel name and chromatic (index + 1; any for a negative index), as many of them when equalCounts, and the
    // first data groups of their first items hold as many values.
    static bool SourcesMatch(int32_t firstId, int32_t secondId, const QString& channel1, const QString& channel2,
        int32_t chrom1, int32_t chrom2, bool equalCounts);
    static bool SourcesMatch(const TProcessChain& chain, int32_t firstId, int32_t secondId, const QString& channel1,
        const QString& channel2, int32_t chrom1, int32_t chrom2, bool equalCounts);

    int32_t BasedOnProc2ID() const { return m_basedOnProc2ID; }
    TRangeCalc GetCalcType() const { return m_settings.TableCalcTypeID; }
    const QString& GetChannel1Filter() const { return m_settings.Channel1Filter; }
    const QString& GetChannel2Filter() const { return m_settings.Channel2Filter; }
    int32_t GetChrom1Filter() const { return m_settings.Chrom1Filter; }
    int32_t GetChrom2Filter() const { return m_settings.Chrom2Filter; }
    double GetRatioFactor() const { return m_settings.RatioFactor; }
    // Nothing for nil; a factor of 0 resets the factor to 1. Recalculates when the settings differ.
    void ChangeSettings(const TTableCalcObj* settings);

    // Without the second source, or with lists of different lengths, there are no results; the process keeps
    // observing both sources and computes again when either changes.
    void Calculate() override;
    // #/#A#A#0#0#1: symbol, channels, chromatics, factor.
    QString GetSettingsText() const override;
    TIArray GetBasedOnIDs() const override { return {m_basedOnProcID, m_basedOnProc2ID}; }
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    // Adds a result item for each pair of items that yields data groups.
    void Combine(const TEvaluationDataList& firsts, const TEvaluationDataList& seconds, const TCalculator& calculator,
        bool asChannelA);

    int32_t m_basedOnProc2ID = -1;
    TTableCalcObj m_settings;
};

} // namespace kivo
