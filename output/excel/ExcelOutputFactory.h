#pragma once
// The output factory whose plate exporters write workbooks (TExcelPlateExporter behind the contract's
// IExcelPlateExporter); its other products are the headless factory's. The widgets' factory holds one.

#include "output/HeadlessOutput.h"

namespace kivo {

class TExcelOutputFactory : public THeadlessOutputFactory {
public:
    std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo* block) override;
};

} // namespace kivo
