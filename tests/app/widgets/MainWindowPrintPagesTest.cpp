// Whole reports of generated runs through the main window's Print command and the real print pages dialog: every
// kind the run offers added by its add button, a comment, saved as a PDF and read back with poppler. The words of
// every page are checked for overlaps and for leaving the page; with KIVO_SHOTS_DIR set the pages are kept as
// pictures to look at.

#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/KivoMainWindow.h"
#include "charts/ChartsFactory.h"
#include "core/ProgramServices.h"
#include "core/SemaIds.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "data/rules/ParameterList.h"
#include "output/PageSetup.h"
#include "output/widgets/KivoPrintDialog.h"
#include "tests/app/widgets/endtoend/PrintDialogDriving.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

struct TWord {
    QRectF Box;
    QString Text;
};
struct TPdfPage {
    QSizeF Size;
    std::vector<TWord> Words;
};

// The words of each page with their boxes (pdftotext -bbox), in points.
std::vector<TPdfPage> PdfWords(const QString& pdftotext, const QString& file)
{
    const QString html = RunTool(pdftotext, {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    std::vector<TPdfPage> pages;
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" "
                       "xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.empty()) {
            const QPointF from(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF to(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.back().Words.push_back({QRectF(from, to), m.captured(7)});
        }
    }
    return pages;
}

// "page n: 'a' over 'b'" for words whose boxes overlap by more than a third of the smaller one, and for words
// reaching out of the page.
QStringList Overlaps(const std::vector<TPdfPage>& pages)
{
    QStringList found;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<TWord>& words = pages[p].Words;
        const QRectF page(QPointF(0, 0), pages[p].Size);
        for (size_t i = 0; i < words.size(); ++i) {
            if (!page.contains(words[i].Box))
                found << QStringLiteral("page %1: '%2' leaves the page").arg(p + 1).arg(words[i].Text);
            for (size_t j = i + 1; j < words.size(); ++j) {
                const QRectF common = words[i].Box.intersected(words[j].Box);
                const double smaller = std::min(
                    words[i].Box.width() * words[i].Box.height(), words[j].Box.width() * words[j].Box.height());
                if (!common.isEmpty() && common.width() * common.height() > smaller / 3)
                    found << QStringLiteral("page %1: '%2' over '%3'").arg(p + 1).arg(words[i].Text, words[j].Text);
            }
        }
    }
    return found;
}

struct PrintPages : PrintDialogFixture {

    // Print on the window: the list emptied, one entry of every kind and sub-kind whose add button is on (of the
    // kinds chosen, every kind unless given), a comment, the orientation; saved as PDF into the file. The entries'
    // texts; PageCount the count the dialog's preview shows.
    QStringList PrintAll(
        MainWindowOnRun& f, const QString& file, bool landscape, const std::function<bool(int kind)>& chosen = {})
    {
        InstallKivoPrintDialog();
        ReadPrinterPhysicalArea();
        QStringList texts;
        const bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
            ClearPrintList(dialog);
            if (landscape)
                QTest::mouseClick(dialog.findChild<QRadioButton*>(QStringLiteral("RBLandscape")), Qt::LeftButton);
            TPrintObjSetting* commentKind = nullptr;
            for (const TAddRow& row : dialog.AddRows().Rows()) {
                if (row.Kind->ObjType == pkComment) {
                    commentKind = chosen ? nullptr : row.Kind;
                    continue;
                }
                if (chosen && !chosen(row.Kind->ObjType))
                    continue;
                auto* button = dialog.findChild<QToolButton*>(row.ButtonName());
                if (button && button->isEnabled() && button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            if (commentKind) {
                TCommentSettings comment;
                comment.Text = QStringLiteral(
                    "Checked against the reference plate of the week; the blank wells were read twice and the "
                    "second reading is the one shown.\nSigned off by the lab lead.");
                dialog.AddPrintObject(commentKind, QString(), -1, -1, -1, -1, -1, &comment);
            }
            for (int i = 0; i < dialog.EntryCount(); ++i)
                texts << dialog.EntryText(i);
            if (const auto* count = dialog.findChild<QLabel*>(QStringLiteral("LPageCount")))
                PageCount = count->text();
            f.program.Files.EnqueueFile(file);
            MainWindowOnRun::Activate(&dialog);
            QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Opened.contains(file) || f.program.Boxes.Count() > 0; }, 20000));
        });
        EXPECT_TRUE(ran);
        return texts;
    }

    // The file's pages as pictures in KIVO_SHOTS_DIR, named after the file.
    static void KeepPictures(const QString& pdftoppm, const QString& file)
    {
        const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QFile::copy(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
        RunTool(pdftoppm,
            {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), file,
                folder + QLatin1Char('/') + QFileInfo(file).completeBaseName()});
    }

    QString PageCount;
};

struct RunCase {
    int32_t Run;
    bool Landscape;
    const char* Calculation; // a standard curve made through the calculation dialog first; nullptr for none
    QStringList Expected; // entries the print must offer
};

} // namespace

TEST(MainWindowPrintPages, GeneratedRunsPrintEveryOfferedKindWithoutOverlaps)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "SKIPPED: poppler-utils are missing";
    const std::vector<RunCase> cases {
        {1, false, CalcCommand::StandardsCurveCalc,
            {QStringLiteral("Standard Fit Curve(s)"), QStringLiteral("Std. Fit Result(s)")}},
        {1, true, CalcCommand::StandardsCurveCalc, {QStringLiteral("Standard Fit Curve(s)")}},
        {2, false, nullptr, {QStringLiteral("Signal Curve(s)")}},
        {3, false, nullptr, {QStringLiteral("Signal Curve(s)")}},
        {4, false, nullptr, {QStringLiteral("Spectrum Curve(s)")}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("run %1%2").arg(c.Run).arg(c.Landscape ? " landscape" : "").toStdString());
        PrintPages p;
        MainWindowOnRun f({c.Run});
        ASSERT_TRUE(f.Ready());
        TEvaluationProcess* made = nullptr;
        if (c.Calculation) {
            ASSERT_TRUE(f.Open(f.Raw(), c.Calculation));
            QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
            made = f.LastOf(tpStandardsCalculation);
            ASSERT_NE(made, nullptr) << f.LastBox();
            ASSERT_TRUE(f.CloseDialog());
        }
        // What the user chose to see: two wells and the data's node for the signal curves (spectra show the
        // checked wells of the content filter), the new calculation's node.
        if (c.Run != 4)
            f.ChooseSignalCurves();
        f.form->Controller().ContentFilter().CheckWell(1, 1);
        f.form->Controller().ContentFilter().CheckWell(1, 2);
        // Ticked as on the standard curve page, whose check boxes the tree does not offer on the plate page.
        if (TWorkflowNode* node = f.NodeOf(made))
            node->Checked = true;
        const QString file
            = p.dir.FilePath(QStringLiteral("run%1%2.pdf").arg(c.Run).arg(c.Landscape ? "_landscape" : ""));
        const QStringList texts = p.PrintAll(f, file, c.Landscape);
        ASSERT_TRUE(QFile::exists(file)) << f.LastBox();
        for (const QString& expected : c.Expected)
            EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << "\n"
                                                  << texts.join(QLatin1Char('|')).toStdString();
        PrintPages::KeepPictures(pdftoppm, file);

        // The dialog's preview counts the pages the file has.
        const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
        if (!pdfinfo.isEmpty()) {
            EXPECT_EQ(p.PageCount, PdfInfoValue(RunTool(pdfinfo, {file}), "Pages"));
        }

        const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
        QString name;
        ASSERT_TRUE(f.Chain()->GetParameters());
        f.Chain()->GetParameters()->GetStringValue(SP_TestName, 0, name);
        for (const QString& expected : {QStringLiteral("Test Name: ") + name, QStringLiteral("Page: 1 of "),
                 QStringLiteral("Microplate View"), QStringLiteral("Protocol Information")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
        const QStringList overlaps = Overlaps(PdfWords(pdftotext, file));
        EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QLatin1Char('\n')).toStdString();
    }
}

// The fit results window loses its pages when another run becomes current, while the standards chart keeps its
// curves: "Std. Fit Result(s)" chosen alone still prints the run's fit results.
TEST(MainWindowPrintPages, FitResultsPrintAfterTheirWindowWasClosed)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdftotext is missing (Debian's poppler-utils)";
    PrintPages p;
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::StandardsCurveCalc));
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_NE(f.LastOf(tpStandardsCalculation), nullptr) << f.LastBox();
    ASSERT_TRUE(f.CloseDialog());
    f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Standards));
    QApplication::processEvents();
    CloseFitResultWindows();

    const QString file = p.dir.FilePath(QStringLiteral("fit.pdf"));
    const QStringList texts = p.PrintAll(f, file, false, [](int kind) { return kind == pkStandardFitResults; });
    EXPECT_EQ(texts, QStringList {QStringLiteral("Std. Fit Result(s)")});
    ASSERT_TRUE(QFile::exists(file)) << f.LastBox();
    EXPECT_EQ(p.PageCount, QStringLiteral("1"));
    const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Fit Results"))) << text.toStdString();
}
