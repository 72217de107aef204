#pragma once
// The page tests' fixture with the real calculation dialog: its controls found by object name, Apply clicked.

#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/widgets/GuiRegistry.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"

#include <QPushButton>
#include <QTest>

namespace kivo::test {

class CalcPageWidgetFixture : public CalcPageFixture {
protected:
    void MakeDialog(const RecordingRequests& events) { MakeController(events, CalcDialogsViewMakers().Calculations); }
    TCalculationsDialog& Form() { return dynamic_cast<TCalculationsDialog&>(controller->Form()); }
    template <class W> W* Find(const QString& name) { return Form().findChild<W*>(name); }
    void ClickApply() { QTest::mouseClick(Find<QPushButton>(QStringLiteral("BApply")), Qt::LeftButton); }

    // The page makers a test registers go back to what they were for the tests that follow.
    TScopedGuiMaker<std::array<TPageMaker, CalculationPageCount>> pageMakers {
        Gui().CalculationPages, Gui().CalculationPages};
};

} // namespace kivo::test
