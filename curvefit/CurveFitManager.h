#pragma once
// The library's manager: hands out a new fitter per call and stores fit results with a process chain.

#include "model/CurveFitInterface.h"

namespace kivo::cf {

class TCurveFitManager : public ICurveFitManager {
public:
    explicit TCurveFitManager(const CurveFitConfig& config)
        : m_config(config)
    { }

    QString GetVersion() const override;
    QString GetMathLibVersion() const override;
    int GetFitterCount() const override;
    std::unique_ptr<ICurveFitter> GetFitter(int index) const override;
    // The fit method name or the enumerator name ("ftLinReg"), exact and with case.
    std::unique_ptr<ICurveFitter> GetFitterByName(const QString& name) const override;
    bool SaveResults(const TResultRecChromArray& results, pugi::xml_node parent) const override;
    // All or nothing: on any error the records stay as they were.
    bool LoadResults(pugi::xml_node node, TResultRecChromArray& results) const override;

private:
    CurveFitConfig m_config;
};

// Limits of a stored document.
inline constexpr int kMaxStoredChroms = 64;
inline constexpr int kMaxStoredGroups = 1536;
inline constexpr int kMaxStoredPoints = 4096;
inline constexpr int kMaxStoredKnots = 4096;

} // namespace kivo::cf
