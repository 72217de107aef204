/*
 * Turns the workflow nodes shown in the display rows into legend texts and a plate title.
 * BuildLegendEntries drives the flow: it makes one TLegendLabel per row that has a node, lets
 * LegendTexts number and trim them as a group, writes the texts back into the rows, and asks
 * PlateTitle whether the same labels share one title. LegendLabel keeps unit, process and note
 * beside the finished label, because the later steps need them separately. Missing processes, data
 * or parameters lead to shorter or empty texts.
 */
#include "app/mainwindow/LegendLabels.h"

#include "app/mainwindow/pages/DisplayControls.h"
#include "app/trees/WorkflowNodes.h"
#include "core/GlobalGui.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"
#include "views/ProcessPresentation.h"

#include <variant>

namespace kivo {

namespace {

QString concentrationUnit(const TEvaluationProcess* process)
{
    // Stays empty when the process, its chain or the parameters are missing; callers then leave
    // out the " in " part.
    QString unit;
    if (process && process->Chain() && process->Chain()->GetParameters())
        process->Chain()->GetParameters()->GetStringValue(SP_ConcUnit, 0, unit);
    return unit;
}

const TFormulaObject* formulaOf(const TEvaluationProcess* process)
{
    const TProcessSettings settings = process->GetSettings();
    // get_if gives null when the settings variant holds another kind of settings. The variant is a
    // local copy, so the pointer stored in it is returned, not an address inside it.
    const TFormulaObject* const* found = std::get_if<const TFormulaObject*>(&settings);
    return found ? *found : nullptr;
}

QString wavelengthSuffix(const TEvaluationProcess* process, const TEvaluationData& item, TMessTypID measType)
{
    // With two channels in a polarisation run the entry is named by its channel, as is an item
    // without a wavelength. The same test catches a null process, so the code below can use it
    // freely.
    const bool polarisationPair = measType == MESSID_POLAR1 && process && process->GetChannelCount() == 2;
    if (!item.Chromatic() || polarisationPair || !process) {
        const int32_t channel = item.Channel() ? std::max(0, item.Channel()->Index()) : 0;
        return QStringLiteral(" (") + PolarisationChannelName(channel) + QLatin1Char(')');
    }
    QString text;
    bool open = false;
    const QString filter = process->GetChromaticFilterText(item.GetChannelName(), item.Chromatic()->Index());
    // These two texts stand for no filter, so they open no bracket.
    if (filter != QLatin1String("-") && filter != QLatin1String("-, -")) {
        text = QStringLiteral(" (") + filter;
        open = true;
    }
    // The first part opens the bracket and later ones follow after a space: filter "485", second
    // wavelength and channel "A" give " (485 2 A)"; without a filter the same item gives " (2 A)".
    const auto part = [&](const QString& value) {
        text += (open ? QStringLiteral(" ") : QStringLiteral(" (")) + value;
        open = true;
    };
    if (process->GetChromaticCount() > 1 && measType != MESSID_SPECTRO)
        part(QString::number(item.Chromatic()->Index() + 1));
    if (process->GetChannelCount() >= 2)
        part(item.GetChannelName());
    if (open)
        text += QLatin1Char(')');
    return text;
}

} // namespace

TLegendLabel LegendLabel(const TWorkflowNode& node, TMessTypID measType)
{
    TLegendLabel label;
    label.Process = node.NodeProcess;
    // A node with plate manager data is named by its caption alone and returns before unit and
    // wavelength are looked at; Mixed tells PlateTitle to use this label as it is.
    if (node.PlateManagerData()) {
        label.Label = node.Caption;
        label.Mixed = true;
        return label;
    }
    const TEvaluationProcess* process = node.NodeProcess;
    if (!process)
        return label;
    label.Label = node.Caption == QLatin1String("Temperature") ? node.Caption : GetProcessCaption(process, true);
    const TEvaluationDataList* list = node.DataList();
    // The first data item speaks for the whole node; with no list or an empty one the label gets
    // neither unit nor suffix.
    const TEvaluationData* first = list && list->Count() > 0 ? list->GetData(0) : nullptr;
    if (first && first->Chromatic()) {
        if (process->GetProcessType() == tpStandardsCalculation) {
            label.Unit = concentrationUnit(process);
            if (!label.Unit.isEmpty())
                label.Label += QStringLiteral(" in ") + label.Unit;
        } else if (const TFormulaObject* formula
            = process->GetProcessType() == tpFormula ? formulaOf(process) : nullptr) {
            const TIArray sources = process->GetBasedOnIDs();
            // A formula may rest on several processes; the note names the first one.
            const TEvaluationProcess* source
                = sources.empty() ? nullptr : process->Chain()->GetProcessByID(sources.front());
            label.BasedOnNote = GetBasedOnSuffix(source);
            label.Unit = formula->UnitString;
            if (!label.Unit.isEmpty())
                label.Label += QStringLiteral(" in ") + label.Unit;
        }
    }
    // Added after the unit, so a label reads name, " in " unit, then the bracket.
    if (first)
        label.Label += wavelengthSuffix(process, *first, measType);
    return label;
}

std::vector<TLegendTexts> LegendTexts(const std::vector<TLegendLabel>& labels)
{
    std::vector<TLegendTexts> texts;
    // A single entry goes without a number; of two, the first reads "1. " and its name. Title
    // stays free of the number in both cases.
    const bool numbered = labels.size() > 1;
    for (size_t i = 0; i < labels.size(); ++i) {
        const TLegendLabel& l = labels[i];
        TLegendTexts t;
        t.Title = l.Label.trimmed();
        QString label = t.Title;
        if (label == QLatin1String("Standard Concentrations") && !l.Unit.isEmpty())
            label += QStringLiteral(" in ") + l.Unit;
        if (numbered)
            label = QString::number(i + 1) + QStringLiteral(". ") + label;
        t.Caption = label;
        t.ExtendedCaption = label + l.BasedOnNote;
        t.HiddenInTable = label.contains(QLatin1String("Layout"));
        texts.push_back(t);
    }
    return texts;
}

QString PlateTitle(const std::vector<TLegendLabel>& labels, bool wellScanDisplay)
{
    if (labels.empty() || wellScanDisplay)
        return {};
    const TEvaluationProcess* process = labels.front().Process;
    // Several entries share a title when they are, say, two wavelengths of one process; a single
    // test-settings entry or a second process makes this false.
    const bool oneProcess = process && std::all_of(labels.begin(), labels.end(), [process](const TLegendLabel& l) {
        return l.Process == process && !l.Mixed;
    });
    if (labels.size() != 1 && !oneProcess)
        return {};
    const TLegendLabel& first = labels.front();
    if (first.Mixed) {
        QString text = first.Label.trimmed();
        if (text == QLatin1String("Standard Concentrations") && !first.Unit.isEmpty())
            text += QStringLiteral(" in ") + first.Unit;
        return text;
    }
    if (!process)
        return {};
    // The label may carry a channel or wavelength bracket after "Temperature", hence the test on
    // its beginning; the title drops the bracket.
    if (process->GetProcessType() == tpRawData && labels.size() == 1)
        return first.Label.startsWith(QLatin1String("Temperature")) ? QStringLiteral("Temperature")
                                                                    : GetProcessCaption(process, true);
    QString text = GetProcessCaption(process, true);
    if (!first.Unit.isEmpty())
        text += QStringLiteral(" in ") + first.Unit;
    return text;
}

TLegendEntries BuildLegendEntries(TRows& rows, TMessTypID measType, bool wellScanDisplay)
{
    TLegendEntries entries;
    std::vector<TLegendLabel> labels;
    // Rows, Colors and labels grow together, so one index fits them in the loop below; a skipped
    // row takes no number.
    for (int index : rows.GetDisplayOrder(true)) {
        // Rows without a workflow node make no entry.
        const auto* node = dynamic_cast<const TWorkflowNode*>(rows.InfoObject(index));
        if (!node)
            continue;
        labels.push_back(LegendLabel(*node, measType));
        entries.Rows.push_back(index);
        entries.Colors.push_back(rows.Color(index));
    }
    entries.Texts = LegendTexts(labels);
    // A second pass is needed because the numbering depends on how many entries there are, known
    // after the first.
    for (size_t i = 0; i < entries.Rows.size(); ++i) {
        rows.SetTitle(entries.Rows[i], entries.Texts[i].Title);
        rows.SetCaption(entries.Rows[i], entries.Texts[i].Caption);
        rows.SetExtendedCaption(entries.Rows[i], entries.Texts[i].ExtendedCaption);
    }
    entries.PlateTitle = PlateTitle(labels, wellScanDisplay);
    return entries;
}

} // namespace kivo
