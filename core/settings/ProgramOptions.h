#pragma once
// The program-wide option values that the option dialogs edit and the views, charts and exports read: row and
// menu options, the comment font, the spectrum display and the Excel export. The settings groups of the main window
// store them (settings/); the values here are the ones before stored settings are applied. The file export values
// stay with the paths (core/GlobalPaths.h). Views read them on any thread, so readers take a copy (cheap: the
// strings are shared).

#include "core/boxes/MessageBoxes.h"

#include <QString>

#include <cstdint>

namespace kivo {

struct TProgramOptions {
    bool WorkflowAppendMode = false; // new workflow nodes take the next free row
    int32_t NumRows = 5; // data rows of the plate and table views
    int32_t NumMRUListEntries = 5; // length of the list of last opened test runs
    bool Office2007RibbonMenu = true; // ribbon, else the classic menu
    QString ColorScheme = QStringLiteral("Blue");
    int32_t ClassicMenuStyle = 0; // bar style of the classic menu: 0 Office 11, 1 flat, 2 XP
    bool ShowQuickCaptions = true; // texts under the quick start (template) buttons
    // "DefaultEntryFontName", "DefaultEntryFontStyle" (regular) and "DefaultEntryFontSize": the font of comment
    // windows; size 0 until the settings give one.
    TFontRec DefaultEntryFont {QStringLiteral("Tahoma"), 0};
    bool ShowSpectrumBar = true;
    bool ChromaticLinesColored = true;
    bool ShowSpectrumBackground = false;
    double SpectrumBackgroundPaleFactor = 1.333333;
    int32_t ExcelExportHeaderPos = 1; // 0 no header block, 1 above the data, 2 below
    bool ExcelExportCycleInOneSheet = true;

    friend bool operator==(const TProgramOptions&, const TProgramOptions&) = default;
};

// A copy of the current values.
TProgramOptions GetProgramOptions();
void SetProgramOptions(const TProgramOptions& options);
// Back to the values above (start-up, a user change, tests).
void ResetProgramOptions();

} // namespace kivo
