// A layout assigned to a run that did not measure every well the layout uses: the main window opens the run, the
// assignment is refused with its box and dropped from the run's settings, and the run keeps its own layout.

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/XMLDocument.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "model/PlateLayout.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QDir>
#include <QFile>

using namespace kivo;
using namespace kivo::test;

TEST(LayoutAssignmentEndToEnd, ALayoutUsingUnmeasuredWellsIsRefusedOnOpeningAndTheRunKeepsItsOwn)
{
    MainWindowOnRun window(std::vector<int32_t> {});
    ASSERT_TRUE(window.started && window.exposed);
    InMemoryTestRunManager runs;
    runs.Add(103,
        TestRunBuilder(96)
            .Content(QStringLiteral("A"), QStringLiteral("B"), {QStringLiteral("A01")})
            .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("A02"), QStringLiteral("A03")})
            .Unmeasured({QStringLiteral("H11"), QStringLiteral("H12")})
            .Build());

    // The assignment stored while the run was closed: a standard in A01 and a sample in the unmeasured H12.
    const QString folder = NativePath(GetDALInterface()->GetDirPath(QStringLiteral("TestrunSettings")));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/TestrunProp103.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<SettingsClass><AssignLayout/><Layout><ConcUnit>ng</ConcUnit><Wells>"
                   "<Well ContentName=\"S1\"><Row>0</Row><Column>0</Column><ContentID>CONTID_STANDARD</ContentID>"
                   "<Group>A</Group><DilutionFactor>1</DilutionFactor><Concentration>5</Concentration><SampleID/>"
                   "</Well><Well ContentName=\"X9\"><Row>7</Row><Column>11</Column><ContentID>CONTID_SAMPLE"
                   "</ContentID><Group>A</Group><DilutionFactor>1</DilutionFactor><Concentration>NAN</Concentration>"
                   "<SampleID/></Well></Wells></Layout></SettingsClass>");
    }

    const size_t boxes = window.program.Boxes.Records().size();
    ASSERT_EQ(window.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {103}, false).Loaded, 1);
    QApplication::processEvents();
    ASSERT_NE(window.Chain(), nullptr);
    QStringList shown;
    for (size_t i = boxes; i < window.program.Boxes.Records().size(); ++i)
        shown << window.program.Boxes.Records()[i].Text;
    EXPECT_TRUE(shown.contains(QStringLiteral(
        "The assigned layout is not totaly part of the measured wells!\rResetting to the original layout!")))
        << shown.join(u'|').toStdString();

    // The plate is the run's own: the blank and the samples where they were, no standard.
    const TPlate* plate = window.Chain()->PlateManager()->GetPlate(0);
    ASSERT_TRUE(plate->GetWellAt(1, 1)->Content());
    EXPECT_EQ(plate->GetWellAt(1, 1)->Content()->ContentId(), CONTID_BLANK);
    EXPECT_EQ(plate->GetWellAt(1, 2)->Content()->Name(), QStringLiteral("X1"));
    EXPECT_FALSE(plate->HasContentType(CONTID_STANDARD));
    EXPECT_FALSE(window.Chain()->IsUserLayout());
    EXPECT_FALSE(GetBusinessLayer()->ReadAuditTrail(103).contains(QStringLiteral("User defined layout assigned!")));

    // The assignment is gone from the run's settings.
    TXMLDocument stored(path);
    ASSERT_TRUE(stored.LoadFromFile());
    EXPECT_FALSE(stored.DocumentElement().child("AssignLayout"));
    EXPECT_FALSE(stored.DocumentElement().child("Layout"));

    window.form->Controller().Closer().CloseAllTestRuns(false);
}
