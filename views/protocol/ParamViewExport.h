#pragma once
// Where the protocol and hidden-parameter pages write their Excel sheets: the page hands its blocks, in page
// order, to a sink; the program's sink is the workbook exporter of output/excel, tests install a recording one.

#include "core/widgets/GuiRegistry.h"
#include "output/ExcelBlocks.h"
#include "output/HeaderInfo.h"

#include <QString>

#include <memory>

namespace kivo {

class IParamViewExportSink {
public:
    virtual ~IParamViewExportSink() = default;
    // A new sheet; false when it could not be added.
    virtual bool AddSheet(const QString& name) = 0;
    virtual void WriteHeaderBlock() = 0;
    virtual void WriteTitle(const TInfo& block, const QString& title) = 0;
    virtual void WriteLine(const TInfo& block, const QString& text) = 0;
    // The grid writer and the list writer.
    virtual void WriteParamTable(TParamListInfo& block) = 0;
    virtual void WriteParamList(TParamListInfo& block) = 0;
};

enum class TParamExportKind { Protocol, Technical };

// The sink of an export: the registry's ParamExportSink, else the workbook exporters.
std::unique_ptr<IParamViewExportSink> CreateParamExportSink(TParamExportKind kind, const THeaderInfo& header);

} // namespace kivo
