// The real main window's print pages: run 2 of the generated installation opened in it, printed through the
// window's own generator (Print in the shell commands) with a scripted pages dialog into a PDF read back with
// poppler; a second print finds the header and footer of the first.
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "charts/ChartContracts.h"
#include "core/widgets/GuiRegistry.h"
#include "output/PageSetup.h"
#include "output/widgets/PrintJob.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/ScopedPrinterPartSink.h"
#include "tools/harness/TempDir.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(MainWindowPrint, Run2PrintsItsPlateTableProtocolAndSignalCurvesIntoOnePdf)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdftotext is missing (Debian's poppler-utils)";
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(600);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;
    const QString file = dir.Path() + QStringLiteral("/run2.pdf");

    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    f.ChooseSignalCurves();
    ICurvePlotController* signal = f.form->PageChart(TPageIndex::Signal);
    ASSERT_NE(signal, nullptr);
    ASSERT_EQ(f.form->ActivePage(), TPageIndex::Plate);
    ASSERT_FALSE(signal->HasSeries());

    QString error;
    bool rendered = false;
    bool signalOffered = false;
    std::vector<int> answers;
    THeaderFooterTable* firstHeader = nullptr;
    THeaderFooterTable* secondHeader = nullptr;
    int runs = 0;
    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        dialog.Script = [&](ScriptedPrintDialog& d) {
            ++runs;
            (runs == 1 ? firstHeader : secondHeader) = d.Header();
            if (runs > 1)
                return;
            const TPrintObjSettings& kinds = *d.Args.Kinds;
            signalOffered = kinds[pkSignalCurves]->Available && kinds[pkSignalCurves]->Enabled;
            d.Items.clear();
            for (int kind : {pkMicroplateView, pkTableView, pkProtocol, pkSignalCurves})
                d.AddPrintObject(kinds[kind].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            TZEPPrintJob job(QStringLiteral("Run 2"), d.Header(), d.Footer());
            for (int i = 0; i < d.EntryCount(); ++i) {
                TPrintObj* entry = d.Entry(i);
                ASSERT_TRUE(entry && entry->OnPrint) << d.EntryText(i).toStdString();
                TPrintObjSize size;
                if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(entry))
                    sizeable->GetSize(size);
                answers.push_back(entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex));
            }
            rendered = job.RenderPDF(file, nullptr, &error);
        };
    });
    IPrintRun* kept = &f.form->PrintRun();
    f.form->Shell().PrintClick();
    PrintGeneratorFlags() = savedFlags;
    // The print filled the signal chart although its page never showed.
    EXPECT_TRUE(signalOffered);
    EXPECT_TRUE(signal->HasSeries());
    ASSERT_TRUE(rendered) << error.toStdString();
    EXPECT_EQ(answers, (std::vector<int> {prPlaced, prPlaced, prPlaced, prPlaced}));
    // The plate prints its legend: the box holds the checked node's entry as a square and a caption.
    const QWidget* legend = f.form->PrintForm().PlateLegend();
    ASSERT_NE(legend, nullptr);
    EXPECT_FALSE(legend->isHidden());
    EXPECT_FALSE(legend->findChildren<QLabel*>().isEmpty());

    const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
    // The run's header and footer on each page; each view's part under its title; the protocol page's tables
    // as pictures; the signal chart as vectors, its axis titles as text.
    for (const char* expected : {"Test Name: FL Kinetic", "Test run: 2 (FL Kinetic)", "Page: 1 of ", "Microplate View",
             "Table View - part 1", "Protocol Information", "Time in minutes", "Fluorescence\nin\nRFU"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();

    // The window keeps its generator: the second print starts from the header the first one left.
    f.form->Shell().PrintClick();
    PrintGeneratorFlags() = savedFlags;
    EXPECT_EQ(&f.form->PrintRun(), kept);
    EXPECT_EQ(runs, 2);
    ASSERT_NE(firstHeader, nullptr);
    EXPECT_EQ(firstHeader, secondHeader);
}
