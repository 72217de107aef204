#pragma once
// The printout of the data table: parts drawn from the table view's columns, display rows and cell styles as
// the grid shows them (not a picture of the grid), cut by TTablePrintPaginator and handed to the printer layer.

#include <QString>

namespace kivo {

class ITableViewController;
class TTableViewController;
class TZEPPrinter;

inline const QString DeactivatedWellsNote = QStringLiteral("Grey fields contain deactivated wells");

// The answer of the last part handed over: prPlaced, prPageLimit (printing stopped there), prNothingToPrint
// without printer, columns or printable area. A table without columns is built first.
int PrintTableView(
    TTableViewController& controller, TZEPPrinter* printer, bool newPage, int target, bool blackAndWhite);
// The table as the main window holds it: prNothingToPrint unless it is the table view's controller.
int PrintTableView(
    ITableViewController& controller, TZEPPrinter* printer, bool newPage, int target, bool blackAndWhite);

} // namespace kivo
