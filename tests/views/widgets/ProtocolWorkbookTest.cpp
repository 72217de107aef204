// The protocol and hidden-parameter pages of runs of the generated installation exported into workbooks, saved
// and read back by another reader (skipped visibly without it).
#include "engine/ProcessChain.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/widgets/ProtocolViewController.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

// Both pages share one loop: a run's parameters are built into the page, the page is exported, and
// the one book it yields is saved and read back. What is expected in the sheet is the only part
// that differs by page.
TEST(ProtocolWorkbooks, ProtocolAndHiddenParametersReadBack)
{
    ScopedRecordingErrors errors;
    GeneratedRunAccess access;
    ScopedProcessManager manager;
    // Each call loads the run into a new chain, so the two pages do not share a parameter list. A
    // chain that cannot be found gives null, which the loop reports with the run number.
    const auto parameters = [&manager](int run) -> TParameterList* {
        const int32_t chainId = manager.NewChain();
        int32_t id = -1;
        manager.CreateRawDataProcess(run, id, chainId);
        TProcessChain* chain = manager.GetChain(chainId);
        return chain ? chain->GetParameters() : nullptr;
    };
    auto copies = std::make_shared<TParamDisplayCopy>();
    TProtocolViewController protocol(copies);
    TTechParamViewController tech(copies);
    THeaderInfo header;
    header.TestName = QStringLiteral("Generated");
    header.TestRunNo = 2;
    TempDir dir;
    // Run 2 has no hidden parameters; run 5 has.
    struct Page {
        TViewController* controller;
        int run;
        QString sheet;
    };
    for (const Page& page : {Page {&protocol, 2, "Protocol Information"}, Page {&tech, 5, "Hidden Parameters"}}) {
        TParameterList* list = parameters(page.run);
        ASSERT_NE(list, nullptr) << page.run;
        // The layout makes the page's box a child of this window, which deletes it at the end of
        // the pass. The controller's tables therefore have to be read before the pass ends.
        QWidget window;
        window.resize(900, 1400);
        (new QVBoxLayout(&window))->addWidget(page.controller->Box());
        window.show();
        page.controller->Build(list, false);
        QApplication::processEvents();
        // It has to exist before the export to catch the book, and being new for each page it
        // holds that page's book alone.
        KeptBooks kept;
        page.controller->ExportToExcel(header);
        ASSERT_EQ(kept.Books.size(), 1u) << page.sheet.toStdString();
        ReadBook book;
        // A reader that is absent gives a reason and skips the rest of the test, the second page
        // included; a failure without a reason is an error.
        if (!ReadBackWorkbook(*kept.Books[0], dir.FilePath(page.sheet + ".xlsx"), book)) {
            if (!book.Skipped.isEmpty())
                GTEST_SKIP() << book.Skipped.toStdString();
            FAIL();
        }
        ASSERT_EQ(book.Names(), QStringList {page.sheet});
        const ReadBook::Sheet& sheet = book.Sheets[0];
        EXPECT_TRUE(sheet.Holds(QStringLiteral("Test Name: Generated"))) << "the header block";
        // The protocol's tables are titled; the hidden optic table has its captions and a row of numbers.
        QStringList texts;
        if (page.controller == &protocol) {
            for (TParamTable* table : page.controller->Tables())
                if (!table->IsEmpty())
                    texts << table->title();
        } else {
            texts = QStringList {"No.", "Gain", "0 % reference", "100 % reference"};
            const int captions = sheet.RowOf(0, QStringLiteral("No."));
            ASSERT_GE(captions, 0);
            // The numbers start two rows below the captions: with "No." in row 5, the cells
            // checked are "7,0" and "7,1", and the second must be stored as a number, not as text.
            EXPECT_EQ(sheet.Text(captions + 2, 0), "1");
            EXPECT_TRUE(sheet.Cells.value(QStringLiteral("%1,1").arg(captions + 2)).isDouble());
        }
        for (const QString& text : texts)
            EXPECT_TRUE(sheet.Holds(text)) << page.sheet.toStdString() << ": " << text.toStdString();
    }
}
