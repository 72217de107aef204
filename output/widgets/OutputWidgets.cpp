#include "output/widgets/OutputWidgets.h"

#include "output/excel/ExcelOutputFactory.h"
#include "output/widgets/PrintPartSink.h"
#include "output/widgets/QtPrinterDevice.h"

namespace kivo {

void InstallOutputWidgets()
{
    InstallQtPrinterDevice();
    InstallPrinterPartSink();
    // Built parts set their factory here; the Excel export's writes workbooks.
    OutputFactoryInstance().SetFactory([] { return std::make_unique<TExcelOutputFactory>(); });
}

} // namespace kivo
