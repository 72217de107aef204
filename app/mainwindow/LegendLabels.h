#pragma once
// The labels of the plate and table legends: what each display row's node is called there, with its unit and
// wavelength, the numbering of several entries, and the plate title the entries make.

#include "core/Enumerations.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kivo {

class TEvaluationProcess;
class TRows;
class TWorkflowNode;

struct TLegendLabel {
    QString Label; // with unit and wavelength
    QString BasedOnNote; // a formula's " based on " its source, for the extended caption
    QString Unit; // the unit a standards calculation or a formula names
    const TEvaluationProcess* Process = nullptr;
    bool Mixed = false; // a test-settings node
};

// The label of a display row's node in a run of that measurement type.
TLegendLabel LegendLabel(const TWorkflowNode& node, TMessTypID measType);

// The entries' texts as the rows keep them: trimmed, numbered when there are several ("1. ").
struct TLegendTexts {
    QString Title;
    QString Caption;
    QString ExtendedCaption;
    bool HiddenInTable = false; // a "Layout" entry
};
std::vector<TLegendTexts> LegendTexts(const std::vector<TLegendLabel>& labels);

// The plate title of the plate legend's entries: one entry or one process, and no well-scan display.
QString PlateTitle(const std::vector<TLegendLabel>& labels, bool wellScanDisplay);

// A legend's entries from the visible display rows in display order: each row takes its title, caption and
// extended caption; the plate title comes with them (empty when the entries do not make one).
struct TLegendEntries {
    std::vector<int32_t> Rows; // the display rows' indexes, in display order
    std::vector<TLegendTexts> Texts;
    std::vector<quint32> Colors;
    QString PlateTitle;
};
TLegendEntries BuildLegendEntries(TRows& rows, TMessTypID measType, bool wellScanDisplay);

} // namespace kivo
