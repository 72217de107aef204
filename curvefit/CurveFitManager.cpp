/*
 * Creates fitters by index or by name, each a new TCurveFitter owned by the caller and built with
 * the manager's configuration; an unknown index or name gives nullptr.
 */
#include "curvefit/CurveFitManager.h"

#include "curvefit/CurveFitter.h"

#include "KivoVersion.h"

#include <Eigen/Core>

namespace kivo::cf {

QString TCurveFitManager::GetVersion() const
{
    return QStringLiteral("CurveFitPackage 1.0.0 (%1)").arg(QString::fromUtf8(KIVO_GIT_DESCRIBE));
}

QString TCurveFitManager::GetMathLibVersion() const
{
    return QStringLiteral("Eigen %1.%2.%3").arg(EIGEN_WORLD_VERSION).arg(EIGEN_MAJOR_VERSION).arg(EIGEN_MINOR_VERSION);
}

int TCurveFitManager::GetFitterCount() const
{
    // Index 0 means enumerator value 1, so value 0 cannot be reached by index.
    return FitTypeCount - 1;
}

std::unique_ptr<ICurveFitter> TCurveFitManager::GetFitter(int index) const
{
    if (index < 0 || index >= GetFitterCount())
        return nullptr;
    return std::make_unique<TCurveFitter>(TFitType(index + 1), m_config);
}

std::unique_ptr<ICurveFitter> TCurveFitManager::GetFitterByName(const QString& name) const
{
    TFitType type = FitTypeFromName(name);
    // The enumerator name is tried only when no method name matches.
    if (type == ftUndef)
        type = FitTypeFromEnumName(name);
    if (type == ftUndef)
        return nullptr;
    return std::make_unique<TCurveFitter>(type, m_config);
}

} // namespace kivo::cf
