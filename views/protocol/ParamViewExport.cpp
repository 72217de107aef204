/*
 * Picks where the parameter pages' export goes and supplies the workbook target.
 * CreateParamExportSink asks the registry's factory first; without one it builds a sink that
 * forwards its calls to an Excel exporter. The kind picks only the exporter class, and both
 * classes get the sink's own copy of the header.
 */
#include "views/protocol/ParamViewExport.h"

#include "output/excel/ExcelExporters.h"

namespace kivo {

namespace {

// The header stays with the sink: the exporter keeps a pointer to it.
class TWorkbookParamSink : public IParamViewExportSink {
public:
    TWorkbookParamSink(TParamExportKind kind, const THeaderInfo& header)
        : m_header(header)
        , m_exporter(kind == TParamExportKind::Technical ? std::make_unique<TExcelTechParamViewExporter>(&m_header)
                                                         : std::make_unique<TExcelParamViewExporter>(&m_header))
    { }
    bool AddSheet(const QString& name) override { return m_exporter->AddSheet(name, false); }
    void WriteHeaderBlock() override { m_exporter->WriteHeaderBlock(m_header); }
    void WriteTitle(const TInfo& block, const QString& title) override { m_exporter->WriteTitle(block, title); }
    void WriteLine(const TInfo& block, const QString& text) override { m_exporter->WriteLine(block, text); }
    void WriteParamTable(TParamListInfo& block) override { m_exporter->WriteParamTable(block); }
    void WriteParamList(TParamListInfo& block) override { m_exporter->WriteParamList(block); }

private:
    // Must stay declared above m_exporter: members are initialised in this order and destroyed in
    // reverse, so the header exists before its address is passed on and outlives the exporter.
    THeaderInfo m_header;
    std::unique_ptr<TExcelParamViewExporter> m_exporter;
};

} // namespace

std::unique_ptr<IParamViewExportSink> CreateParamExportSink(TParamExportKind kind, const THeaderInfo& header)
{
    if (const TParamExportSinkFactory& factory = Gui().ParamExportSink)
        return factory(kind, header);
    return std::make_unique<TWorkbookParamSink>(kind, header);
}

} // namespace kivo
