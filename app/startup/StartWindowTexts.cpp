/*
 * Turns version data into the texts of the start and about windows and computes their opacity
 * fades. ReadProgramVersion supplies the data; the Make functions work only on their arguments,
 * while ReadAboutTexts gathers the current values for them. A fade is a small counter that its
 * owner advances with Step until that returns false.
 */
#include "app/startup/StartWindowTexts.h"

#include "core/SystemUtils.h"
#include "data/testruns/ViewNames.h"
#include "engine/EngineState.h"
#include "engine/ProcessManager.h"

#include <QRegularExpression>

#include <algorithm>

namespace kivo {

TProgramVersion ReadProgramVersion(bool withBuild)
{
    TProgramVersion version;
    version.Available = GetVersionText(QString(), version.Text, version.Preliminary, withBuild);
    return version;
}

TStartImageTexts MakeStartImageTexts(const TProgramVersion& version)
{
    TStartImageTexts texts;
    texts.Version = version.Available ? QStringLiteral("Program version: ") + version.Text
                                      : QString::fromLatin1(NoVersionInfoText);
    texts.Preliminary = version.Available && version.Preliminary;
    return texts;
}

TAboutTexts MakeAboutTexts(const TProgramVersion& version, const QString& readerName, const QString& mapVersion,
    const QString& curveFitVersion, const QString& mathLibVersion)
{
    TAboutTexts texts;
    if (version.Available) {
        // Either character ends the line, so a "\r\n" break leaves no stray "\r" behind.
        const qsizetype lineBreak = version.Text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        texts.Version = lineBreak < 0 ? version.Text : version.Text.left(lineBreak);
        const QString build = version.Text.mid(version.Text.lastIndexOf(QLatin1Char('\t')) + 1);
        texts.BuildNumber = build.mid(build.lastIndexOf(QLatin1Char('.')) + 1).trimmed();
        texts.Preliminary = version.Preliminary;
    } else {
        texts.BuildNumber = QString::fromLatin1(NoVersionInfoText);
    }
    texts.ReaderName = readerName;
    texts.MapVersion = mapVersion.isEmpty() ? QStringLiteral("unknown") : mapVersion;
    texts.CurveFitVersion = curveFitVersion;
    texts.MathLibVersion = mathLibVersion;
    return texts;
}

TAboutTexts ReadAboutTexts()
{
    // Only an existing manager: the about window never starts the curve-fit loader.
    const IEngineProcessManager* processes = EngineProcessManagerInstance().Peek();
    return MakeAboutTexts(ReadProgramVersion(true), ReaderDisplayName, CurrentMapVersion(),
        processes ? processes->GetCurveFitVersion() : QString(),
        processes ? processes->GetMathLibVersion() : QString());
}

TOpacityFade::TOpacityFade(int start, int step, int limit)
    : m_value(start)
    , m_step(step)
    , m_limit(limit)
{ }

bool TOpacityFade::Done() const
{
    // The sign of the step decides from which side the limit is approached.
    return m_step > 0 ? m_value >= m_limit : m_value <= m_limit;
}

bool TOpacityFade::Step()
{
    if (Done())
        return false;
    // A step may overshoot the limit, so the value is held within 0 to 255.
    m_value = std::clamp(m_value + m_step, 0, 255);
    return true;
}

TOpacityFade StartWindowFade()
{
    // The value 245 is still below the limit, so a 24th step ends the fade at 255, fully opaque.
    return TOpacityFade(15, 10, 246);
}

TOpacityFade AboutFadeIn()
{
    return TOpacityFade(1, 1, 255);
}

TOpacityFade AboutFadeOut()
{
    // Ends at 15 rather than 20: 25 is still above the limit and takes one more step.
    return TOpacityFade(255, -10, 20);
}

} // namespace kivo
