// A print run of the generator into a PDF through the real print job: the dialog's list of a plate, a table, the
// protocol, a standard curve, its fit results and a comment, each entry drawn by its routine, then the pages with
// the default header and footer written as PDF and read back with poppler.

#include "core/widgets/GuiRegistry.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "output/KivoPrintGenerator.h"
#include "output/PageSetup.h"
#include "output/widgets/PrintJob.h"
#include "tests/support/RecordingPrintMainForm.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/ScopedPrinterPartSink.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace kivo {
namespace {

using namespace kivo::test;

// The row colour of the first display row, as the plate draws it.
const QColor PlateColour(0x00, 0xE0, 0x40);

// A window whose plate, table, panels and fit results draw a part each on the printer.
class DrawingMainForm : public RecordingPrintMainForm {
public:
    // The base class runs first with the same arguments, and its result is dropped. The status
    // that goes back to the caller is the one from placing the part, so a refused part shows up in
    // the run.
    int PrintPlateView(TZEPPrinter* printer, const TPlatePrintArgs& args, TPrintObjSize& size) override
    {
        RecordingPrintMainForm::PrintPlateView(printer, args, size);
        return Part(printer, args.Target, args.ClosePage, QStringLiteral("Microplate View"), PlateColour);
    }
    int PrintTableView(TZEPPrinter* printer, int target, bool closePage) override
    {
        RecordingPrintMainForm::PrintTableView(printer, target, closePage);
        return Part(printer, target, closePage, QStringLiteral("Table View"), QColor());
    }
    // The title given by the caller becomes both the text in the part and the name it is placed
    // under, so panels and fit results can be told apart. The invalid colour leaves the box out.
    int PrintPanel(TZEPPrinter* printer, TPrintPanel panel, bool blackWhite, int target, const QString& title,
        bool closePage) override
    {
        RecordingPrintMainForm::PrintPanel(printer, panel, blackWhite, target, title, closePage);
        return Part(printer, target, closePage, title, QColor());
    }
    int PrintFitResults(TZEPPrinter* printer, bool enzymeKinetics, const std::vector<TEvaluationProcess*>& processes,
        const QString& title, bool closePage, int target) override
    {
        RecordingPrintMainForm::PrintFitResults(printer, enzymeKinetics, processes, title, closePage, target);
        return Part(printer, target, closePage, title, QColor());
    }

private:
    static int Part(TZEPPrinter* printer, int target, bool closePage, const QString& title, QColor colour)
    {
        // The bitmap is created with the same height of 300 that is later reported as used.
        // Without a bitmap the entry returns prNothingToPrint, which the script's check for
        // prPlaced reports as a failure.
        std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(printer, 300, target);
        if (!part)
            return prNothingToPrint;
        {
            // The painter lives in its own block because it must have ended before the bitmap is
            // moved into the printer.
            QPainter painter(part.get());
            // A default QColor is invalid, so only the plate gets a box. Finding its colour on a
            // page therefore points to the plate's part.
            if (colour.isValid())
                painter.fillRect(QRect(20, 20, 400, 200), colour);
            // The box ends at 20 + 200 = 220 and the text takes 240 to 290, so both fit into the
            // height of 300.
            painter.drawText(QRect(20, 240, 1000, 50), Qt::AlignLeft, title + QStringLiteral(" part"));
        }
        int position = 0, page = 0;
        return printer->AddPrintPart(std::move(part), title, position, page, 1, closePage, 300);
    }
};

TEST(KivoPrintGenerator, AStandardsRunPrintsIntoOnePdf)
{
    // The tools are looked up before anything is changed, because a skip leaves the test at once.
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdftoppm.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdftoppm or pdftotext is missing (Debian's poppler-utils)";
    ScopedPageSetup pageSetup;
    // The flags are shared beyond this test, so a copy is kept and put back after the run.
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(600);
    // The fake is in its slot before the physical area is read. It is declared before the slot
    // guard and so outlives it.
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;
    const QString file = dir.Path() + QStringLiteral("/report.pdf");

    ScopedProcessManager manager;
    TestRunBuilder builder(96);
    builder.FillPlate().Text(SP_TestName, {QStringLiteral("Standards Assay")});
    TProcessChain& chain = manager.OpenRun(builder.Build(), 1);
    TStdCalcObj standards;
    AddProcess<CopyProcess>(chain, chain.GetRawDataProcessID(), tpStandardsCalculation, TProcessSettings(&standards));

    DrawingMainForm form;
    form.Page = TPageIndex::Standards;
    form.Standards.Series = true;
    // Blue against the plate's green: the two differ by 160 in both the green and the blue channel
    // (224 against 64), so one is not taken for the other on the rendered pages.
    form.Standards.Colour = QColor(0x20, 0x40, 0xE0);
    form.Crosshairs[pcStandards]
        = {QStringLiteral("Concentration [ng/ml]"), QStringLiteral("Absorbance 450 nm"), QString(), QString(), false};

    // Both are filled from inside the script and read after the run. An ASSERT in the script
    // leaves only the lambda, so rendered stays false and stops the test later.
    QString error;
    bool rendered = false;
    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        // The outer lambda only hands over the script. Both capture by reference, which holds
        // because the run ends before these locals go.
        dialog.Script = [&](ScriptedPrintDialog& d) {
            // The preselection gave the standard curve and its fit results; the others join them.
            const TPrintObjSettings& kinds = *d.Args.Kinds;
            ASSERT_EQ(d.Texts(),
                QStringList({QStringLiteral("Standard Fit Curve(s)"), QStringLiteral("Std. Fit Result(s)")}));
            // The settings are passed by address and stay alive until the script has drawn every
            // entry and rendered the file.
            TCommentSettings comment;
            comment.Text = QStringLiteral("Reviewed against the reference plate");
            d.AddPrintObject(kinds[pkMicroplateView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            d.AddPrintObject(kinds[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            d.AddPrintObject(kinds[pkProtocol].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            d.AddPrintObject(kinds[pkComment].get(), QString(), -1, -1, -1, -1, -1, &comment);
            TZEPPrintJob job(QStringLiteral("Standards Assay"), d.Header(), d.Footer());
            // The loop takes the preselected entries along with the added ones, all into one job,
            // so they share its pages, header and footer.
            for (int i = 0; i < d.EntryCount(); ++i) {
                TPrintObj* entry = d.Entry(i);
                ASSERT_TRUE(entry && entry->OnPrint) << d.EntryText(i).toStdString();
                // Entries that are not sizeable keep the default size.
                TPrintObjSize size;
                if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(entry))
                    sizeable->GetSize(size);
                // An EXPECT lets the remaining entries be drawn after a failure, and the message
                // names the entry that failed.
                EXPECT_EQ(entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex), prPlaced)
                    << d.EntryText(i).toStdString();
            }
            // Rendering waits until all parts are placed, since the page total in "Page: 1 of " is
            // not settled before.
            rendered = job.RenderPDF(file, nullptr, &error);
        };
    });
    TKivoPrinter printer(&form);
    printer.Execute();
    // Restored ahead of the first ASSERT after the run, as a failing one would return and leave
    // the changed flags to later tests.
    PrintGeneratorFlags() = savedFlags;
    ASSERT_TRUE(rendered) << error.toStdString();
    // Rendering the PDF is already behind this check, so drawing and writing together may render
    // the chart just once.
    EXPECT_EQ(form.Standards.Renderings, 1);

    // The final "-" sends the text to standard output, where it can be read back. Text that was
    // painted into a bitmap would not be found this way.
    const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Test Name: Standards Assay"))) << text.toStdString();
    // The total is left open, so the check does not depend on how the parts spread over pages.
    EXPECT_TRUE(text.contains(QStringLiteral("Page: 1 of "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Concentration [ng/ml]"))) << "the chart's axis texts stay vectors";
    EXPECT_TRUE(text.contains(QStringLiteral("Absorbance 450 nm")));

    RunTool(pdftoppm,
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), file, dir.Path() + QStringLiteral("/p")});
    bool plateSeen = false, curveSeen = false;
    // pdftoppm adds a page number to the prefix, hence the pattern. The results add up over the
    // pages because plate and curve may lie on different ones; with no pictures both stay false
    // and the checks fail.
    for (const QString& name : QDir(dir.Path()).entryList({QStringLiteral("p-*.png")})) {
        const QImage page(dir.Path() + QLatin1Char('/') + name);
        plateSeen = plateSeen || !ColourBox(page, PlateColour, 40).isEmpty();
        curveSeen = curveSeen || !ColourBox(page, form.Standards.Colour, 40).isEmpty();
    }
    EXPECT_TRUE(plateSeen);
    EXPECT_TRUE(curveSeen);
}

} // namespace
} // namespace kivo
