#pragma once
// Printing and export of the program run without widgets (and of tests that need no windows): no workbook is
// written, a print run on a main window that answers the generator runs the generator (any other prints nothing),
// a settings dialog closes as soon as it is shown. The Excel export's factory builds on this one.

#include "output/OutputFactory.h"

namespace kivo {

class THeadlessExcelPlateExporter : public IExcelPlateExporter {
public:
    bool AddSheet(const QString&, bool) override { return false; }
    bool WriteHeaderBlock(const THeaderInfo&) override { return false; }
    void WriteRow(const std::vector<int32_t>&, const std::vector<QVariant>&, int32_t, bool) override { }
    int32_t CurrentRow() const override { return 0; }
    void SetCurrentRow(int32_t) override { }
    bool WritePlate() override { return false; }
    bool WriteWellScan(const IWellScanCell&) override { return false; }
    bool NextBlock() override { return false; }
    void StartNewBand() override { }
    bool HasUnusedValues() const override { return false; }
};

class THeadlessPrintRun : public IPrintRun {
public:
    void Execute() override { }
};

class THeadlessOptionsDialog : public IOptionsDialog {
public:
    void ShowModalDialog(std::function<void()> onClose) override
    {
        if (onClose)
            onClose();
    }
};

class THeadlessOutputFactory : public IOutputFactory {
public:
    std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo*) override;
    std::unique_ptr<IPrintRun> CreatePrintRun(QObject*) override;
    std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() override;
    std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() override;
};

} // namespace kivo
