#pragma once
// The print job as part makers and print dialogs use it: the printer layer's face (TZEPPrinter) over the job's
// pages (output/PrintJobPages.h), printing on the program's printer, and the base of print dialogs.
//
// Calling order: create the job; for each print object GetPrintableAreaSize and CreatePrintPartBitmap for the
// target, draw, AddPrintPart (or AddPrintPicture), stopping at prPageLimit; then exactly one of PrintPages,
// RenderPreviewPages, RenderPDF and RenderHTML, each of which frees the pages; free the job.

#include "core/widgets/PrinterLayer.h"
#include "output/PrintJobPages.h"

#include <QDialog>

namespace kivo {

class TProgressBox;

class TZEPPrintJob : public TZEPPrinter, public TPrintJobPages {
public:
    // The tables are borrowed and never freed by the job.
    TZEPPrintJob(const QString& jobName, const THeaderFooterTable* header, const THeaderFooterTable* footer);
    ~TZEPPrintJob() override;

    // The face. A refused part is freed.
    int AddPrintPart(std::unique_ptr<TZEPBitmap> bitmap, const QString& title, int& position, int& pageIndex,
        double scale, bool closePage, int usedHeight) override;
    int AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int& position, int& pageIndex,
        double scale, bool closePage, int usedHeight) override;
    int TargetPixelsPerInch(int target) const override;
    std::unique_ptr<TZEPBitmap> NewPrintPartBitmap(int neededHeight, int target) override;
    int GetCurrentPageY() const override { return TPrintJobPages::GetCurrentPageY(); }
    void GetPrintableAreaSize(int target, int& width, int& height) override;

    // Prints every page on the program's printer (titled JobName + " print job"), then frees the pages; false
    // with *error when the printer refused. Nothing without pages.
    bool PrintPages(TProgressBox* waitWindow, QString* error = nullptr);
    // Every page as a screen bitmap of the printer's printable page; frees the pages. The array is not touched
    // without pages.
    void RenderPreviewPages(TZepBmpArray& bitmaps);

    using TPrintJobPages::RenderPreviewPages;
};

// The base of print dialogs: a print preview that a dialog opened calls FreeDlg when it closes (the dialog forgets
// it there) and Print for its Print button (the dialog prints its current selection).
class TZEPPrintDialog : public QDialog {
public:
    using QDialog::QDialog;
    virtual void FreeDlg(QObject* sender) = 0;
    virtual void Print(QObject* sender) = 0;
};

} // namespace kivo
