/*
 * Gathers what a description needs from a workflow tree node and connects it to the places that
 * ask for one. The info panel, the describer interface and the hint hook all pass through
 * DescribedNode and WriteNodeDescription, so they build on the same data. TNodeDescriptionInstall
 * sets the hooks when it is made and puts the previous ones back when it is destroyed, so several
 * installs must nest: the last one made goes first.
 */
#include "app/mainwindow/pages/NodeDescriptions.h"

#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "calcdialogs/FormulaPictures.h"
#include "engine/ProcessChain.h"

#include <QImage>

namespace kivo {

// Conversion to 32-bit ARGB lets a scan line be read as one quint32 per pixel. The rows are
// appended top to bottom without padding, so pixel (x, y) ends up at Pixels[y * Width + x].
TDisplayGraphic FormulaPicture(TFitType fitType, bool logX, bool logY)
{
    QImage image;
    FormulaBmpProvider().GetFitFormulaBitmap(fitType, logX, logY, image, false, true, 3, false, false);
    TDisplayGraphic graphic;
    if (image.isNull())
        return graphic;
    image = image.convertToFormat(QImage::Format_ARGB32);
    graphic.Width = image.width();
    graphic.Height = image.height();
    graphic.Pixels.reserve(size_t(graphic.Width) * size_t(graphic.Height));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        graphic.Pixels.insert(graphic.Pixels.end(), row, row + image.width());
    }
    return graphic;
}

TDescribedNode DescribedNode(const TWorkflowNode& node)
{
    TDescribedNode described;
    described.Caption = node.Caption;
    described.PlateManager = node.PlateManagerData();
    described.DataList = node.DataList();
    described.Spectra = node.SpectraData();
    // A process group describes nothing; neither does a data node without process.
    if (!node.GroupData())
        described.Process = node.NodeProcess;
    return described;
}

void ShowProcessInfo(const std::vector<TWorkflowNode*>& selected, IDisplayInfo& panel)
{
    // Cleared first: a group node, a data node without process or a calculation still running describes nothing
    // and must not leave the last node's description standing.
    panel.Clear();
    if (selected.size() == 1 && selected.front())
        WriteNodeDescription(DescribedNode(*selected.front()), panel);
}

void TNodeDescriber::DescribeNode(IInfoObject* node, IDisplayInfo& target)
{
    // An object that is no workflow node fails the cast and leaves the target as it was; unlike
    // ShowProcessInfo, nothing is cleared here.
    if (const auto* workflowNode = dynamic_cast<const TWorkflowNode*>(node))
        WriteNodeDescription(DescribedNode(*workflowNode), target);
}

void TNodeDescriber::SetPlainDescriptionMode(bool on)
{
    kivo::SetPlainDescriptionMode(on);
}

// The exclusions hook keeps source as a plain pointer, so the data source must outlive this
// object.
TNodeDescriptionInstall::TNodeDescriptionInstall(const TWorkflowTreeDataSource* source)
    : m_install(ProcessNodeDescriberInstance(), &m_describer)
    , m_ownExclusions(source != nullptr)
{
    // Without a source of its own, the workflow data source answers the exclusions (it installs that hook).
    if (source)
        m_previousExclusions = SetScanExclusionsHook([source](const TProcessChain* chain) {
            return chain ? std::optional<TWellScanThresholds>(source->GetScanThresholds(chain->GetChainID()))
                         : std::nullopt;
        });
    m_previousPictures = SetFormulaPictureHook(FormulaPicture);
    m_previousHook = SetNodeDescriptionHook([](TWorkflowNode& node, QString& text) {
        // Must stay in scope until the text has been written, since hints are plain text.
        TPlainDescriptionGuard plain;
        TTextInfo info;
        WriteNodeDescription(DescribedNode(node), info);
        text = info.GetText();
        if (text.isEmpty())
            text = node.Caption;
    });
}

// The hooks go back first; m_install is released after this body, and m_describer, declared before
// it, is still alive then.
TNodeDescriptionInstall::~TNodeDescriptionInstall()
{
    SetNodeDescriptionHook(std::move(m_previousHook));
    SetFormulaPictureHook(std::move(m_previousPictures));
    if (m_ownExclusions)
        SetScanExclusionsHook(std::move(m_previousExclusions));
}

} // namespace kivo
