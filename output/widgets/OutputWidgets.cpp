#include "output/widgets/OutputWidgets.h"

#include "output/excel/ExcelOutputFactory.h"
#include "output/widgets/KivoPrintDialog.h"
#include "output/widgets/PrintPartSink.h"
#include "output/widgets/PrintWindows.h"
#include "output/widgets/QtPrinterDevice.h"

#include <QApplication>

namespace kivo {

namespace {

// The print options window behind the output contract's print settings dialog.
class TPrintSettingsDialog : public IOptionsDialog {
public:
    void ShowModalDialog(std::function<void()> onClose) override
    {
        TPrintSettingsForm form(QApplication::activeWindow());
        form.Controller().OnCloseDlg = std::move(onClose);
        form.exec();
    }
};

class TOutputWidgetsFactory : public TExcelOutputFactory {
public:
    std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() override
    {
        return std::make_unique<TPrintSettingsDialog>();
    }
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
