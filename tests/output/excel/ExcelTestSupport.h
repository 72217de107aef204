#pragma once
// What the Excel export's tests share: a workbook sink that keeps the workbooks controllers hand over, a node
// describer, and the cells of a sheet as short texts.

#include "output/OutputContracts.h"
#include "output/excel/WorkbookSink.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace kivo::test {

// Installed while it lives.
class KeptWorkbooks : public IWorkbookSink {
public:
    void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString& testName) override;

    std::vector<std::unique_ptr<Workbook>> Books;
    QStringList TestNames;

private:
    TScopedInstall<IWorkbookSink> m_install {WorkbookSinkInstance(), this};
};

// A node describer that writes its lines for every node and records the plain mode switches ("on", "off");
// installed while it lives.
class LineDescriber : public IProcessNodeDescriber {
public:
    void DescribeNode(IInfoObject*, IDisplayInfo& target) override;
    void SetPlainDescriptionMode(bool on) override { Modes << (on ? "on" : "off"); }

    QStringList Lines;
    QStringList Modes;

private:
    TScopedInstall<IProcessNodeDescriber> m_install {ProcessNodeDescriberInstance(), this};
};

// The tab names in order.
QStringList SheetNames(const Workbook& book);
// A cell as text: "" for an empty cell, numbers in general format ("1.5", "12").
QString CellText(const Workbook& book, int sheet, int row, int col);
// Every cell with a value, row by row: "r,c=text".
QStringList FilledCells(const Workbook& book, int sheet);
// The columns of a row that hold a value.
int FilledColumns(const Workbook& book, int sheet, int row);

} // namespace kivo::test
