#pragma once
// The output factory whose plate exporters write workbooks (TExcelPlateExporter behind the contract's
// IExcelPlateExporter); the other products stay those of the null factory until they are built. The widgets
// library installs it at start-up.

#include "output/NullOutput.h"

namespace kivo {

class TExcelOutputFactory : public TNullOutputFactory {
public:
    std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo* block) override;
};

} // namespace kivo
