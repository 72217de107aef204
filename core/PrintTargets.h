#pragma once
// The output targets of printing and the answers of placing a print part, shared by the printer layer's face
// (core/widgets/PrinterLayer.h) and the print job's pages and page setup (output/).

namespace kivo {

// Output targets; any other value counts as the screen.
enum TPrintTarget : int { ptPrinter = 0, ptScreen = 1, ptHTML = 2, ptPDF = 3 };

// The answers of TZEPPrinter::AddPrintPart, also given by the routines that print through it.
enum TPrintPartResult : int {
    prPlaced = 0,
    prPageLimit = 1, // the part would need page 81; nothing was placed and printing stops
    prNothingToPrint = 2, // no bitmap
};
inline constexpr int MaxPrintPages = 80;

} // namespace kivo
