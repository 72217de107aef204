#pragma once
// A main window as the print pages generator sees it: pages, run flags and charts set by the test, chart fills that
// give a chart its series when the test allows it, and every print call recorded with its arguments.

#include "core/PrintTargets.h"
#include "output/PrintContracts.h"

#include <QColor>
#include <QPainter>
#include <QStringList>

#include <array>
#include <vector>

namespace kivo::test {

// A chart that draws a filled rectangle in its colour with a frame and counts its renderings.
class FakePrintableChart : public IPrintableChart {
public:
    explicit FakePrintableChart(QString title = QStringLiteral("Chart"), QColor colour = Qt::red)
        : Title(std::move(title))
        , Colour(colour)
    { }

    bool Series = false;
    // A fill gives the chart series.
    bool FillGivesSeries = true;
    QString Title;
    QColor Colour;
    int Height = 400;
    int Renderings = 0;
    QSize LastSize;
    QString LastX, LastY;
    double LastScale = 0;

    bool HasSeries() const override { return Series; }
    QString CopyToBitmap(QImage& bitmap, const QString& xText, const QString& yText, double scale) override
    {
        QPainter painter(&bitmap);
        Draw(painter, bitmap.size(), xText, yText, scale);
        return Title;
    }
    QString CopyToPicture(
        QPicture& picture, QSize size, const QString& xText, const QString& yText, double scale) override
    {
        QPainter painter(&picture);
        Draw(painter, size, xText, yText, scale);
        return Title;
    }
    int ScreenHeight() const override { return Height; }

private:
    void Draw(QPainter& painter, QSize size, const QString& xText, const QString& yText, double scale)
    {
        ++Renderings;
        LastSize = size;
        LastX = xText;
        LastY = yText;
        LastScale = scale;
        painter.fillRect(QRect(QPoint(0, 0), size), Colour);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, size.height() / 2, size.width(), size.height() / 2), Qt::AlignCenter, xText);
        painter.drawText(QRect(0, 0, size.width(), size.height() / 2), Qt::AlignCenter, yText);
    }
};

class RecordingPrintMainForm : public IPrintMainForm {
public:
    TPageIndex Page = TPageIndex::Plate;
    bool HiddenShown = false;
    bool Kinetic = true;
    bool Spectra = false;
    FakePrintableChart Signal {QStringLiteral("Signal"), Qt::red};
    FakePrintableChart Spectrum {QStringLiteral("Spectrum"), Qt::green};
    FakePrintableChart Standards {QStringLiteral("Standard Curve"), Qt::blue};
    std::array<FakePrintableChart, 5> Enzyme;
    int ActiveEnzyme = -1;
    std::array<TCrosshairTexts, 4> Crosshairs;
    TCycleSelectorState Cycles;
    int DisplayMode = 0;
    bool WellScan = false;
    int DataRows = 1;
    int Wells = 96;
    QImage LogoImage;
    int PlateResult = prPlaced;

    QStringList Calls;
    std::vector<TPlatePrintArgs> PlatePrints;
    std::vector<std::vector<TEvaluationProcess*>> FitPrints;

    TPageIndex ActivePage() const override { return Page; }
    bool HiddenParametersPageShown() const override { return HiddenShown; }
    bool RunIsKinetic() const override { return Kinetic; }
    bool RunHasSpectra() const override { return Spectra; }
    IPrintableChart* SignalChart() override { return &Signal; }
    IPrintableChart* SpectrumChart() override { return &Spectrum; }
    IPrintableChart* StandardsChart() override { return &Standards; }
    IPrintableChart* EnzymeChart(int equation) override { return &Enzyme[size_t(equation)]; }
    void ShowSignalCurves() override { Fill(QStringLiteral("ShowSignalCurves"), Signal); }
    void ShowSpectrumCurves() override { Fill(QStringLiteral("ShowSpectrumCurves"), Spectrum); }
    void ShowStandardCurves() override { Fill(QStringLiteral("ShowStandardCurves"), Standards); }
    void ShowEnzymeKineticFits() override
    {
        if (ActiveEnzyme >= 0)
            Fill(QStringLiteral("ShowEnzymeKineticFits %1").arg(ActiveEnzyme), Enzyme[size_t(ActiveEnzyme)]);
    }
    int ActiveEnzymeChart() const override { return ActiveEnzyme; }
    void SetActiveEnzymeChart(int equation) override
    {
        ActiveEnzyme = equation;
        Calls << QStringLiteral("SetActiveEnzymeChart %1").arg(equation);
    }
    TCrosshairTexts CrosshairTexts(TPrintChartKind chart) const override { return Crosshairs[size_t(chart)]; }
    void RedrawSpectrumBackground() override { Calls << QStringLiteral("RedrawSpectrumBackground"); }
    TCycleSelectorState CycleSelector() const override { return Cycles; }
    int PlateDisplayMode() const override { return DisplayMode; }
    bool WellScanDisplay() const override { return WellScan; }
    int VisibleDataRows() const override { return DataRows; }
    int PlateWells() const override { return Wells; }
    void SetPlateRowColorsInLegend(bool on) override { Calls << QStringLiteral("SetRowColorsInLegend %1").arg(on); }
    int PrintPlateView(TZEPPrinter*, const TPlatePrintArgs& args, TPrintObjSize&) override
    {
        PlatePrints.push_back(args);
        Calls << QStringLiteral("PrintPlateView");
        return PlateResult;
    }
    int PrintTableView(TZEPPrinter*, int target, bool closePage) override
    {
        Calls << QStringLiteral("PrintTableView %1 %2").arg(target).arg(closePage);
        return prPlaced;
    }
    int PrintPanel(
        TZEPPrinter*, TPrintPanel panel, bool blackWhite, int target, const QString& title, bool closePage) override
    {
        Calls << QStringLiteral("PrintPanel %1 %2 %3 %4 %5")
                     .arg(panel)
                     .arg(blackWhite)
                     .arg(target)
                     .arg(title)
                     .arg(closePage);
        return prPlaced;
    }
    int PrintFitResults(TZEPPrinter*, bool enzymeKinetics, const std::vector<TEvaluationProcess*>& processes,
        const QString& title, bool closePage, int target) override
    {
        FitPrints.push_back(processes);
        Calls
            << QStringLiteral("PrintFitResults %1 %2 %3 %4").arg(enzymeKinetics).arg(title).arg(closePage).arg(target);
        return prPlaced;
    }
    void SetProtocolLayoutSuspended(bool suspended) override
    {
        Calls << QStringLiteral("SetProtocolLayoutSuspended %1").arg(suspended);
    }
    void RelayoutProtocol() override { Calls << QStringLiteral("RelayoutProtocol"); }
    QImage Logo() const override { return LogoImage; }

private:
    void Fill(const QString& call, FakePrintableChart& chart)
    {
        Calls << call;
        if (chart.FillGivesSeries)
            chart.Series = true;
    }
};

} // namespace kivo::test
