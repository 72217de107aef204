/*
 * Answers with placeholder labels where chart pages are asked for, and keeps the one shared
 * IChartPages instance that GetChartPages reads.
 */
#include "charts/widgets/ChartPages.h"

#include "views/widgets/ViewPages.h"

namespace kivo {

QWidget* TNullChartPages::CreateChartPage(ICurvePlotController&, const QString& title, QWidget* parent)
{
    // The label's object name is the title without spaces plus a suffix, so "Standard Curve" gives
    // "StandardCurvePlaceholder"; the shown title keeps its spaces.
    QString name = title;
    name.remove(QLatin1Char(' '));
    return CreatePlaceholderLabel(title, name + QStringLiteral("Placeholder"), parent);
}

QWidget* TNullChartPages::CreateEnzymeKineticPage(const std::vector<ISaturationCurveController*>&, QWidget* parent)
{
    return CreatePlaceholderLabel(
        QStringLiteral("Enzyme Kinetic Fit(s)"), QStringLiteral("EnzymeKineticPlaceholder"), parent);
}

TManagerInstance<IChartPages>& ChartPagesInstance()
{
    static TManagerInstance<IChartPages> instance([] { return std::make_unique<TNullChartPages>(); });
    return instance;
}

IChartPages* GetChartPages()
{
    return ChartPagesInstance().Get();
}

} // namespace kivo
