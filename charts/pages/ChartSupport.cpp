/*
 * Asks where a chart image should go and has the active page's controller create it, decides what
 * a click on the filter tree does, and switches the display of fit groups along a process chain.
 * Pages and tree are reached through callbacks and plain hit data. The only state kept between
 * calls is the re-entry flag of TContentFilterClick.
 */
#include "charts/pages/ChartSupport.h"

#include "core/boxes/FileDialogs.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

namespace kivo {

namespace {
// The values follow the order of the texts in BitmapButtons, counted from 1, and must change
// together with it.
enum BitmapButton : int { FileButton = 1, ClipboardButton = 2, BothButton = 3 };
// The image area of a node and the check box left of it.
constexpr int32_t ImageWidth = 15;
constexpr int32_t CheckAreaWidth = 18;
} // namespace

TBitmapOutcome CreateChartBitmap(int32_t tag, const std::function<TBitmapSource()>& activePage)
{
    TBitmapOutcome outcome;
    const int answer = AskChoice(QString::fromLatin1(ChartSupportText::BitmapQuestion),
        QString::fromLatin1(ChartSupportText::BitmapCaption),
        QString::fromLatin1(ChartSupportText::BitmapButtons).split(QLatin1Char('#')));
    if (answer != FileButton && answer != ClipboardButton && answer != BothButton)
        return outcome;
    outcome.ToFile = answer == FileButton || answer == BothButton;
    outcome.ToClipboard = answer == ClipboardButton || answer == BothButton;
    if (outcome.ToFile) {
        TFileDialogRequest request;
        request.Save = true;
        request.Title = QString::fromLatin1(ChartSupportText::BitmapTitle);
        request.Filters = {QString::fromLatin1(ChartSupportText::BitmapFilter)};
        if (!ZEPChooseFile(request, outcome.FileName))
            outcome.FileName.clear();
    }
    // The page is asked for only after the dialogs have closed, so the controller is that of the
    // page active then.
    const TBitmapSource source = activePage ? activePage() : TBitmapSource();
    if (!source.Controller)
        return outcome;
    outcome.HighResolution = tag == 1;
    // A file dialog that was cancelled writes no file; the clipboard copy still happens.
    const bool toFile = outcome.ToFile && !outcome.FileName.isEmpty();
    if (toFile || outcome.ToClipboard) {
        // One call serves both destinations; an empty name stands for a copy to the clipboard
        // alone.
        source.Controller->SaveChartImage(toFile ? outcome.FileName : QString(), source.XText, source.YText,
            outcome.HighResolution, outcome.ToClipboard);
        outcome.Created = true;
    }
    // Runs even when no image was asked for, as after File was chosen and its dialog cancelled.
    if (source.Spectrum)
        if (auto* spectrum = dynamic_cast<ISpectrumCurveController*>(source.Controller))
            spectrum->DrawSpectrumBackground(true, true);
    return outcome;
}

QString StandardsBitmapXText(const QString& xText, bool ecFieldVisible, const QString& ecText)
{
    return ecFieldVisible ? xText + QStringLiteral(" (EC/IC: ") + ecText + QLatin1Char(')') : xText;
}

double PercentBetween(double percent, double bottom, double top)
{
    // Not limited to the range: between 10 and 30, 50 percent gives 20 and 120 percent gives 34.
    return bottom + (top - bottom) * percent / 100.0;
}

bool SetGroupDisplayed(TProcessChain* chain, bool enzymePage, const QString& groupText, bool displayed)
{
    bool ok = false;
    const int group = groupText.trimmed().toInt(&ok);
    if (!chain || !ok)
        return false;
    bool changed = false;
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        // The cast to the shared base gives both branches of the conditional one type; a process
        // of the other kind becomes nullptr and is skipped below.
        TFitCalcProcess* fit = enzymePage ? static_cast<TFitCalcProcess*>(dynamic_cast<TEnzymKinProcess*>(process))
                                          : dynamic_cast<TStandardsCalcProcess*>(process);
        if (!fit || group < 0 || group >= fit->GetGroupCount())
            continue;
        // Only a flag that differs is written, so the result stays false when every matching
        // process already had the wanted state.
        if (fit->IsGroupDisplayed(group) != displayed) {
            fit->SetGroupDisplayed(group, displayed);
            changed = true;
        }
    }
    return changed;
}

bool TContentFilterClick::Click(int32_t x, const TFilterTreeHit& hit, const TFilterTreeActions& actions)
{
    // The callbacks run while the flag is set, so a click that one of them brings about on this
    // object is turned away.
    if (m_inClick)
        return false;
    m_inClick = true;
    if (hit.OnNode) {
        const int32_t imageRight = hit.NodeLeft + (hit.HasImage ? ImageWidth : 0);
        // With NodeLeft 50 and an image, x from 32 to 49 hits the check box, 50 to 64 the image,
        // which does nothing, and from 65 on a well node selects its curve.
        if (hit.HasCheckBox && x < hit.NodeLeft && x >= hit.NodeLeft - CheckAreaWidth) {
            // The check state has to flip before the refill, which would otherwise run with the
            // old one.
            if (actions.ToggleCheck)
                actions.ToggleCheck();
            if (actions.RefillCharts)
                actions.RefillCharts();
        } else if (hit.WellNode && x >= imageRight && actions.SelectWellCurve) {
            actions.SelectWellCurve(hit.WellCol, hit.WellRow);
        }
    } else if (hit.OnHeader && actions.ToggleSplitter) {
        actions.ToggleSplitter();
    }
    m_inClick = false;
    // True also when the click hit nothing that acts; false means only that it was turned away.
    return true;
}

TFilterCellStyle FilterCellStyle(int32_t code)
{
    switch (code) {
    case 126:
        return TFilterCellStyle::SelectedCategory;
    case 127:
        return TFilterCellStyle::SelectedRow;
    case 128:
        return TFilterCellStyle::UnselectedCategory;
    default:
        // Zero, negative codes and codes above 128 end up as None.
        return code >= 1 && code <= 125 ? TFilterCellStyle::Content : TFilterCellStyle::None;
    }
}

} // namespace kivo
