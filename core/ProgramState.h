#pragma once
// What the views, captions and commands read of the current test run, written by the main window when a run is
// loaded, activated or closed, and the start values of the command line, written once at start-up; main thread
// only. The run's signature flag, the start flags and the spectrum selection list keep their own homes
// (data/testruns/TestRun.h, core/GlobalPaths.h, data/testruns/ViewNames.h); the word for a cycle is CycleWord()
// (core/GlobalGui.h).

#include "core/Enumerations.h"

#include <QString>

#include <cstdint>

namespace kivo {

// SelectedSpectrumIndex values besides the index of a spectral kinetic calculation (0 and above).
inline constexpr int32_t SpectrumIndexPlain = -1;
inline constexpr int32_t SpectrumIndexBlankCorrected = -2;
inline constexpr int32_t SpectrumIndexSelectedData = -3;

struct TProgramState {
    TMessTypID CurrentMeasType = MESSID_UNDEF; // the empty state; the channel calculations' group caption reads it
    bool IsKineticRun = false; // the run has more than one cycle
    bool CurrentAdvancedMode = false;
    int32_t CurrentKineticTime = 5; // seconds of the last cycle; 5 when not kinetic
    int32_t CurrentNoOfWells = 0;
    bool CurrentUsesInjectors = false;
    bool NoUserParameters = false; // the database has no audit-trail data
    int32_t SelectedSpectrumIndex = SpectrumIndexPlain;
    bool HasSpectra = false; // the raw data of the active run holds spectra
    bool ClosingTestRun = false;
    bool ShowKmAndVmax = true;

    // The command line's start values; empty when not given.
    QString StartReaderId; // reader short id
    QString StartUserName; // upper case
    QString StartUserPath;
    QString StartTestRunText; // the fourth parameter as given
    int32_t StartTestRunNo = 0; // the fourth parameter when it converts to an integer, else 0

    friend bool operator==(const TProgramState&, const TProgramState&) = default;
};

TProgramState& ProgramState();
// Back to the start values (start-up, tests).
void ResetProgramState();

} // namespace kivo
