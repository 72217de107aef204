// The real main window's print pages: run 2 of the generated installation opened in it, printed through the
// window's own generator (Print in the shell commands) with a scripted pages dialog into a PDF read back with
// poppler; a second print finds the header and footer of the first.
#include "app/mainwindow/ShellCommands.h"
#include "app/widgets/KivoMainForm.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "output/PageSetup.h"
#include "output/widgets/PrintJob.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/output/PrintGeneratorFakes.h"
#include "tests/output/PrintTestSupport.h"
#include "tests/output/widgets/ScopedPrinterPartSink.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/FakePrinterDevice.h"
#include "views/ViewsFactory.h"
#include "views/widgets/ViewPages.h"
#include "views/widgets/ViewsWidgets.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(MainWindowPrint, Run2PrintsItsPlateTableAndProtocolIntoOnePdf)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdftotext is missing (Debian's poppler-utils)";
    InstallViewsWidgets();
    // Factories an earlier test in this process created stay until released.
    ViewsFactoryInstance().Release();
    ViewPagesInstance().Release();
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(600);
    TScopedInstall<IPrinterDevice> installed(PrinterDeviceInstance(), &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;
    const QString file = dir.Path() + QStringLiteral("/run2.pdf");

    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    auto form = std::make_unique<TKivoForm>();
    form->resize(1200, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FirstShow();
    ASSERT_GT(form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 0);
    QApplication::processEvents();

    QString error;
    bool rendered = false;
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
            d.Items.clear();
            d.AddPrintObject(kinds[pkMicroplateView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            d.AddPrintObject(kinds[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            d.AddPrintObject(kinds[pkProtocol].get(), QString(), -1, -1, -1, -1, -1, nullptr);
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
    IPrintRun* kept = &form->PrintRun();
    form->Shell().PrintClick();
    PrintGeneratorFlags() = savedFlags;
    ASSERT_TRUE(rendered) << error.toStdString();
    EXPECT_EQ(answers, (std::vector<int> {prPlaced, prPlaced, prPlaced}));

    const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
    // The run's header and footer on each page; each view's part under its title.
    for (const char* expected : {"Test Name: FL Kinetic", "Test run: 2 (FL Kinetic)", "Page: 1 of ", "Microplate View",
             "Table View - part 1", "Protocol Information"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();

    // The window keeps its generator: the second print starts from the header the first one left.
    form->Shell().PrintClick();
    PrintGeneratorFlags() = savedFlags;
    EXPECT_EQ(&form->PrintRun(), kept);
    EXPECT_EQ(runs, 2);
    ASSERT_NE(firstHeader, nullptr);
    EXPECT_EQ(firstHeader, secondHeader);
    form.reset();
}
