#pragma once
// A printing-and-export subsystem for tests, installed while it lives: its plate exporters answer from a script
// and record what they were asked, one line per call ("AddSheet Name", "WriteWellScan 3", "WriteRow 7 0:text").

#include "output/OutputFactory.h"

#include <QStringList>

namespace kivo::test {

class RecordingOutputFactory : public IOutputFactory {
public:
    struct Script {
        bool AddSheet = true; // false: the workbook cannot be written
        bool UnusedValues = false; // a written block held unused cells
        int32_t RowAfterBlock = 0; // the current row after a block was written
    };

    Script Answers;
    QStringList Calls;
    // The block of the last exporter made, and the cells it was given (row-major "value/used").
    TPlateInfo* LastBlock = nullptr;
    QStringList WrittenCells;

    std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo* block) override;
    std::unique_ptr<IPrintRun> CreatePrintRun(QObject* mainForm) override;
    std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() override;
    std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() override;

private:
    TScopedGuiSlot<IOutputFactory> m_install {Gui().Output, this};
};

} // namespace kivo::test
