#include "output/widgets/OutputWidgets.h"

#include "core/widgets/GuiHelpers.h"
#include "output/excel/ExcelOutputFactory.h"
#include "output/widgets/KivoPrintDialog.h"
#include "output/widgets/PrintPartSink.h"
#include "output/widgets/PrintWindows.h"
#include "output/widgets/QtPrinterDevice.h"

#include <QApplication>

namespace kivo {

namespace {

// The print options window behind the output contract's print settings dialog.
class TPrintOptionsDialog : public IOptionsDialog {
public:
    void ShowModalDialog(std::function<void()> onClose) override
    {
        auto* form = new TPrintSettingsDialog(QApplication::activeWindow());
        form->Controller().OnCloseDlg = std::move(onClose);
        ExecAndDelete(form);
    }
};

// The Excel factory's exporters, print run and Excel options, with the print options window.
class TOutputWidgetsFactory : public IOutputFactory {
public:
    std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo* block) override
    {
        return m_excel.CreateExcelPlateExporter(block);
    }
    std::unique_ptr<IPrintRun> CreatePrintRun(QObject* mainForm) override { return m_excel.CreatePrintRun(mainForm); }
    std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() override
    {
        return std::make_unique<TPrintOptionsDialog>();
    }
    std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() override { return m_excel.CreateExcelSettingsDialog(); }

private:
    TExcelOutputFactory m_excel;
};

} // namespace

void InstallOutputWidgets()
{
    InstallQtPrinterDevice();
    InstallPrinterPartSink();
    InstallKivoPrintDialog();
    // The Excel export's factory writes workbooks; the print options show their window.
    Gui().Output.Fill<TOutputWidgetsFactory>();
}

} // namespace kivo
