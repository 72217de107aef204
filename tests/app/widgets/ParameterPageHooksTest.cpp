// The parameter pages on the real window, offscreen: a shown protocol page takes the keyboard into its scroll box,
// and its Excel export carries the current run's header, without the absorbance note, under the hourglass.
#include "app/mainwindow/pages/ParameterPages.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/protocol/ParamViewExport.h"

#include <QScrollArea>
#include <QTabWidget>

using namespace kivo;
using namespace kivo::test;

namespace {

struct ExportSeen {
    TParamExportKind Kind;
    THeaderInfo Header;
    bool Hourglass;
};

// Records the header of every export; writes nothing.
class HeaderSink : public IParamViewExportSink {
public:
    bool AddSheet(const QString&) override { return false; }
    void WriteHeaderBlock() override { }
    void WriteTitle(const TInfo&, const QString&) override { }
    void WriteLine(const TInfo&, const QString&) override { }
    void WriteParamTable(TParamListInfo&) override { }
    void WriteParamList(TParamListInfo&) override { }
};

struct ScopedHeaderSinks {
    std::vector<ExportSeen> Seen;
    TScopedGuiMaker<TParamExportSinkFactory> Slot {
        Gui().ParamExportSink, [this](TParamExportKind kind, const THeaderInfo& header) {
            Seen.push_back({kind, header, QApplication::overrideCursor() != nullptr});
            return std::make_unique<HeaderSink>();
        }};
};

TEST(ParameterPageHooks, ProtocolPageTakesTheKeyboardAndExportsWithTheCurrentRunsHeader)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    QTabWidget& pages = *f.form->WorkingPages();
    auto* box = pages.widget(int(TPageIndex::Protocol))->findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr) << "the protocol page shows its scroll box";
    pages.setCurrentIndex(int(TPageIndex::Protocol));
    EXPECT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));
    EXPECT_EQ(f.form->ActivePage(), TPageIndex::Protocol);
    EXPECT_EQ(QApplication::activeWindow(), f.form.get());

    ScopedHeaderSinks sinks;
    f.form->ParameterPages().ExportProtocol();
    ASSERT_EQ(sinks.Seen.size(), 1u);
    EXPECT_EQ(sinks.Seen[0].Kind, TParamExportKind::Protocol);
    for (const ExportSeen& seen : sinks.Seen) {
        EXPECT_EQ(seen.Header.TestRunNo, 2);
        EXPECT_FALSE(seen.Header.TestName.isEmpty());
        EXPECT_TRUE(seen.Header.DisplayModeNote.isEmpty());
        EXPECT_TRUE(seen.Hourglass);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass ends with the export";

    // Leaving the page and coming back gives the box the keyboard again.
    pages.setCurrentIndex(int(TPageIndex::Table));
    f.form->TablePage()->setFocus();
    pages.setCurrentIndex(int(TPageIndex::Protocol));
    EXPECT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));
}

} // namespace
