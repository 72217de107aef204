#pragma once
// What the start and about windows draw into their pictures, and the steps of their fades; the windows
// (app/widgets) only paint and time them.

#include "core/SystemUtils.h"

#include <QString>

namespace kivo {

// The program's version information.
struct TProgramVersion {
    bool Available = false;
    QString Text; // with the "Build:" line after a tab when asked for
    bool Preliminary = false;
};
TProgramVersion ReadProgramVersion(bool withBuild);

struct TStartImageTexts {
    QString Version; // "Program version: " and the version
    bool Preliminary = false; // "Preliminary!" is drawn too
};
TStartImageTexts MakeStartImageTexts(const TProgramVersion& version);

inline constexpr const char* PreliminaryText = "Preliminary!";

struct TAboutTexts {
    QString Version; // up to the first line break
    QString BuildNumber; // the last point-separated part after the last tab
    bool Preliminary = false;
    QString ReaderName; // the reader display name
    QString MapVersion; // "unknown" until a test run was opened
    QString CurveFitVersion;
    QString MathLibVersion;
};
TAboutTexts MakeAboutTexts(const TProgramVersion& version, const QString& readerName, const QString& mapVersion,
    const QString& curveFitVersion, const QString& mathLibVersion);
// From the program's version, the chosen reader, the last opened run's mapping and the process manager's
// curve-fit library, when there is one.
TAboutTexts ReadAboutTexts();

// An opacity fade in steps on the scale 0 to 255: from the start value, one step at a time while the value is on
// the near side of the limit.
class TOpacityFade {
public:
    TOpacityFade(int start, int step, int limit);
    int Value() const { return m_value; }
    double Opacity() const { return m_value / 255.0; }
    // One step; false, changing nothing, once the limit is passed.
    bool Step();
    bool Done() const;

private:
    int m_value;
    int m_step;
    int m_limit;
};

// The start window: from 15 up by 10 every 40 ms while below 246.
inline constexpr int StartFadeIntervalMs = 40;
TOpacityFade StartWindowFade();
// The about window: in from 1 by 1; out from 255 down by 10 to 20.
TOpacityFade AboutFadeIn();
TOpacityFade AboutFadeOut();

} // namespace kivo
