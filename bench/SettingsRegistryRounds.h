#pragma once
// The two measured rounds of a run's settings: collect and save, and register again on the open chain.

#include "settings/KivoMainSettings.h"
#include "tests/settings/RecordingFormHost.h"

#include <benchmark/benchmark.h>

namespace kivo::bench {

// Each round changes a stored control, so that every save writes.
inline void CollectAndSaveRounds(benchmark::State& state, TKivoFormSettings& registry, test::RecordingFormHost& host)
{
    int flip = 0;
    for (auto _ : state) {
        host.Controls.ViewMode = ++flip % 3;
        registry.CollectTestRunSettings();
        registry.SaveTestRunSettings(QStringLiteral("no"));
    }
}

// The settings saved once; each round closes the run's scope untimed and registers its settings again.
inline void RegisterAgainRounds(benchmark::State& state, TKivoFormSettings& registry)
{
    registry.CollectTestRunSettings();
    registry.SaveTestRunSettings(QStringLiteral("no"));
    for (auto _ : state) {
        state.PauseTiming();
        registry.CollectTestRunSettings();
        registry.CloseTestRunScope(2, QString());
        state.ResumeTiming();
        registry.RegisterTestRunSettings(QStringLiteral("9"), false);
    }
}

} // namespace kivo::bench
