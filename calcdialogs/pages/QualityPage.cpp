/*
 * Drives the page for quality measures: an input, a measure and one or two references, which are
 * contents of the input or, for the percent ratio, possibly typed numbers. Changes of input,
 * measure or group handling lead to RefreshBases, which fills both reference boxes from
 * m_contents, so a box index is also an index into that list. Apply turns the boxes into names or
 * numbers and hands them to the request handler; EditQuality does the reverse. ShowPage has to run
 * before EditQuality, because it builds the measures searched there.
 */
#include "calcdialogs/pages/QualityPage.h"

#include "calcdialogs/pages/SharedEntries.h"
#include "core/boxes/UserMessages.h"
#include "engine/EvaluationProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "model/PlateLayout.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const char* const Message100 = "Please insert a valid 100% value or select a content that defines the 100% value!";
const char* const Message0 = "Please insert a valid 0% value or select a content that defines the 0% value!";

void SetupPercentRule(TNumberEntryRule& rule)
{
    rule.SetAllowFloat(false);
    rule.SetMinimumValue(0);
    rule.SetMaximumValue(999);
    rule.SetValue(100);
}

} // namespace

TQualityPageController::TQualityPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    SetupPercentRule(m_p100);
    SetupPercentRule(m_p0);
    // The texts are kept apart from the rules, so they have to start at the same 100 that
    // SetupPercentRule sets.
    m_p100Text = m_p0Text = QStringLiteral("100");
}

void TQualityPageController::FillInputList(TProcessCaptionList list)
{
    // Returning here leaves the box and its selection untouched. With a new list the first entry
    // is selected, not the last as in the base class, and the reference boxes wait for ShowPage or
    // InputSelected to rebuild them.
    if (list.empty())
        return;
    TakeInputList(FInputList, FInput1, std::move(list), true);
    m_inputBox.Items.clear();
    for (const auto& entry : *FInputList)
        m_inputBox.Items << entry.first;
    m_inputBox.Index = 0;
    Changed();
}

void TQualityPageController::ShowPage()
{
    if (m_measures.empty()) {
        const QStringList names = TQualityProcess::GetCalcNames();
        for (int i = 0; i < names.size(); ++i) {
            TQualityCalcObj measure;
            measure.Caption = names[i];
            // The position of a name becomes the measure's id, so GetCalcNames has to list the
            // names in the order of the TQualityCalc values.
            measure.QCalcTypeID = TQualityCalc(i);
            // NaN stands for "no fixed value"; the reference is then given by a content name.
            measure.Fix100Val = NaN;
            measure.Fix0Val = NaN;
            measure.EachGroup = true;
            m_measures.push_back(measure);
            m_methodBox.Items << names[i];
        }
    }
    m_methodBox.Index = m_measures.empty() ? -1 : 0;
    // m_selected points into m_measures, so it is set after the list is complete; adding measures
    // later could leave it dangling.
    m_selected = m_measures.empty() ? nullptr : &m_measures.front();
    if (FInput1)
        SelectHeldInput();
    else if (!m_inputBox.Items.isEmpty())
        m_inputBox.Index = 0;
    InputChange();
    RefreshBases();
    // In change mode the input is fixed, and InputSelected also refuses a choice while the box is
    // disabled.
    m_inputBox.Enabled = !(FController && FController->IsChangeMode());
    Changed();
}

void TQualityPageController::InputSelected(int index)
{
    if (!m_inputBox.Enabled || index < 0 || index >= m_inputBox.Items.size())
        return;
    m_inputBox.Index = index;
    InputChange();
    FormDataChanged(FInput1);
}

QString TQualityPageController::ContentName(const TReferenceBox& box) const
{
    if (!box.Box.HasSelection() || size_t(box.Box.Index) >= m_contents.size())
        return {};
    const TContentObj& entry = m_contents[size_t(box.Box.Index)];
    return entry.Content ? entry.Content->Name() : entry.Name();
}

void TQualityPageController::InputChange()
{
    // FInput1 already is the new input here, but m_contents still belongs to the old one until
    // RefreshBases runs, so both names must be read before that call.
    FInput1 = SelectedInput();
    // The references follow the input by their content names.
    const QString name1 = ContentName(m_base1);
    const QString name2 = ContentName(m_base2);
    RefreshBases();
    for (auto [box, name] : {std::pair {&m_base1, name1}, std::pair {&m_base2, name2}}) {
        if (name.isEmpty())
            continue;
        for (size_t i = 0; i < m_contents.size(); ++i)
            if (m_contents[i].Content && m_contents[i].Content->Name() == name) {
                box->Select(int(i));
                break;
            }
    }
    Changed();
}

void TQualityPageController::ClearBaseLists()
{
    m_contents.clear();
    for (TReferenceBox* box : {&m_base1, &m_base2}) {
        box->Box.Items.clear();
        box->Box.Index = -1;
        box->EditText.clear();
    }
}

void TQualityPageController::RefreshBases()
{
    // Only the text of a selected entry is remembered. It has to be read before ClearBaseLists,
    // which empties the boxes.
    const QString remembered1 = m_base1.Box.Text();
    const QString remembered2 = m_base2.Box.Text();
    ClearBaseLists();
    // GetContentList raises this flag but does not lower it, so it is reset for each new list.
    m_severalGroups = false;
    m_contents = GetContentList(FInput1, m_groupHandling > 0, m_severalGroups);
    m_firstPosControl = m_firstNegControl = m_firstBlank = -1;
    for (size_t i = 0; i < m_contents.size(); ++i) {
        const TContentObj& entry = m_contents[i];
        m_base1.Box.Items << entry.Name();
        // An entry without a content counts as a sample and so cannot become a default control or
        // blank.
        const TContentID id = entry.Content ? entry.Content->ContentId() : CONTID_SAMPLE;
        int* first = id == CONTID_POSCONTROL ? &m_firstPosControl
            : id == CONTID_NEGCONTROL        ? &m_firstNegControl
            : id == CONTID_BLANK             ? &m_firstBlank
                                             : nullptr;
        if (first && *first < 0)
            *first = int(i);
    }
    m_base2.Box.Items = m_base1.Box.Items;
    if (m_selected) {
        const TQualityCalc type = m_selected->QCalcTypeID;
        m_base1.Editable = m_base2.Editable = type == QCCALCID_PERCENTRATIO;
        ShowPercentFields(false);
        m_base2.Box.Visible = type == QCCALCID_ZPRIME || type == QCCALCID_PERCENTRATIO;
        switch (type) {
        case QCCALCID_ZPRIME:
            m_base1Caption = QStringLiteral("based on");
            m_base2Caption = QStringLiteral("and");
            break;
        case QCCALCID_SB:
            m_base1Caption = QStringLiteral("select blank:");
            break;
        case QCCALCID_SN:
            m_base1Caption = QStringLiteral("select noise:");
            break;
        case QCCALCID_PERCENTRATIO:
            m_base1Caption = QStringLiteral("100% reference:");
            m_base2Caption = QStringLiteral("0% reference:");
            ShowPercentFields(true);
            break;
        }
    }
    // Defaults come first and a remembered choice then replaces them, so a reference that no
    // longer exists falls back to the default.
    SelectDefaultBases();
    for (auto [box, text] : {std::pair {&m_base1, remembered1}, std::pair {&m_base2, remembered2}}) {
        if (text.isEmpty())
            continue;
        // Tested both ways because the group suffix may have come or gone. A remembered "P1 Kind
        // group: A" contains the new "P1 Kind", and "P1 Kind" is contained in "P1 Kind group: A";
        // the first entry that fits is taken.
        for (int i = 0; i < box->Box.Items.size(); ++i)
            if (box->Box.Items[i].contains(text) || text.contains(box->Box.Items[i])) {
                box->Select(i);
                break;
            }
    }
    Changed();
    FormDataChanged();
}

void TQualityPageController::ShowPercentFields(bool shown)
{
    m_percentVisible = shown;
}

// Proposes references by content kind, starting from the first entry in both boxes. With a blank
// at 0, a negative control at 1 and a positive control at 2, the percent ratio gets 2 and 1. With
// three samples and no controls it gets 0 and 2, while Z prime stays at 0 and 0.
void TQualityPageController::SelectDefaultBases()
{
    if (m_base1.Box.Items.isEmpty())
        return;
    m_base1.Select(0);
    m_base2.Select(0);
    if (!m_selected)
        return;
    switch (m_selected->QCalcTypeID) {
    case QCCALCID_SB:
    case QCCALCID_SN:
        if (m_firstBlank >= 0)
            m_base1.Select(m_firstBlank);
        else if (m_firstNegControl >= 0)
            m_base1.Select(m_firstNegControl);
        break;
    case QCCALCID_ZPRIME:
    case QCCALCID_PERCENTRATIO:
        if (m_firstPosControl >= 0)
            m_base1.Select(m_firstPosControl);
        if (m_firstNegControl >= 0)
            m_base2.Select(m_firstNegControl);
        else if (m_firstBlank >= 0)
            m_base2.Select(m_firstBlank);
        else if (m_selected->QCalcTypeID == QCCALCID_PERCENTRATIO)
            m_base2.Select(int(m_base2.Box.Items.size()) - 1);
        break;
    }
}

void TQualityPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    m_selected = &m_measures[size_t(index)];
    // Another measure proposes its own references.
    ClearBaseLists();
    // With the boxes just cleared, RefreshBases finds no text to remember and the defaults of the
    // new measure stand.
    RefreshBases();
}

void TQualityPageController::BaseSelected(int which, int index)
{
    (which == 1 ? m_base1 : m_base2).Select(index);
    FormDataChanged();
}

void TQualityPageController::BaseTyped(int which, const QString& text)
{
    TReferenceBox& box = which == 1 ? m_base1 : m_base2;
    if (!box.Editable)
        return;
    box.Type(text);
    FormDataChanged();
}

// The text is kept as typed, whatever the rule makes of it; Apply reads the number from the rule,
// not from the text.
void TQualityPageController::PercentEntered(int which, const QString& text)
{
    (which == 1 ? m_p100 : m_p0).Validate(text);
    (which == 1 ? m_p100Text : m_p0Text) = text;
    FormDataChanged();
}

void TQualityPageController::GroupHandlingSelected(int index)
{
    if (index < 0 || index > 2)
        return;
    // 0 keeps the groups apart by naming them in the references, 1 becomes EachGroup and 2 becomes
    // IgnoreGroups in Apply.
    m_groupHandling = index;
    RefreshBases();
}

// Builds the name under which a reference is stored: content "P1" of group "B" gives "P1 B" with
// the group and "P1" without. SelectReference compares with the same text, so a change here
// affects finding references in settings already stored.
QString TQualityPageController::ReferenceText(const TContentObj& entry, bool withGroup) const
{
    QString text = entry.Content ? entry.Content->Name() : entry.Name();
    if (withGroup)
        text += QLatin1Char(' ') + entry.GroupName;
    return text;
}

// Yields one of two forms: a selected entry gives its name in base and NaN in fixed, otherwise
// base is empty and fixed holds the number. False means that the text is no number and the user
// has been told.
bool TQualityPageController::ReadReference(
    const TReferenceBox& box, QString& base, double& fixed, const QString& message) const
{
    if (box.Box.HasSelection() && size_t(box.Box.Index) < m_contents.size()) {
        base = ReferenceText(m_contents[size_t(box.Box.Index)], m_severalGroups && m_groupHandling == 0);
        fixed = NaN;
        return true;
    }
    base.clear();
    const QString text = box.Text();
    // A value shown by EditQuality and left alone keeps all its digits.
    const auto& kept = &box == &m_base1 ? m_kept1 : m_kept2;
    if (kept.first == text && !text.isEmpty()) {
        fixed = kept.second;
        return true;
    }
    if (!TryStrToValue(text, fixed)) {
        Inform(message, InvalidValueCaption());
        return false;
    }
    return true;
}

bool TQualityPageController::Apply()
{
    if (!m_selected)
        return true;
    // Works on a copy, so that a reference that cannot be read leaves the stored measure
    // unchanged.
    TQualityCalcObj settings = *m_selected;
    if (!ReadReference(m_base1, settings.Base1, settings.Fix100Val, QString::fromUtf8(Message100)))
        return true;
    settings.Base2.clear();
    settings.IgnoreGroups = false;
    settings.EachGroup = true;
    settings.P100Val = m_p100.IntValue();
    settings.P0Val = m_p0.IntValue();
    const TQualityCalc type = settings.QCalcTypeID;
    // The other measures have no second reference, so its box is not read and Base2 stays empty.
    if ((type == QCCALCID_ZPRIME || type == QCCALCID_PERCENTRATIO)
        && !ReadReference(m_base2, settings.Base2, settings.Fix0Val, QString::fromUtf8(Message0)))
        return true;
    settings.IgnoreGroups = m_groupHandling == 2;
    settings.EachGroup = m_groupHandling == 1;
    *m_selected = settings;
    // Without a selected input the settings are kept with the measure, but nothing is requested.
    if (TEvaluationProcess* input = SelectedInput()) {
        FInput1 = input;
        if (Requests())
            Requests()->DlgConfirmedQualityCalc(Target(), *m_selected);
    }
    return true;
}

void TQualityPageController::SelectReference(TReferenceBox& box, const QString& base, double fixed, double otherFixed,
    bool withGroup, const TNumberFormatRec& format)
{
    auto& kept = &box == &m_base1 ? m_kept1 : m_kept2;
    // Dropped first, so that a number kept from an earlier edit cannot be taken for the one shown
    // now.
    kept = {};
    // Two zeros count as no fixed values, and the name decides. A single zero is a real value: 0
    // beside 50 is shown as a number. If the name is not found, the selection made by RefreshBases
    // stays.
    if (std::isnan(fixed) || (fixed == 0 && otherFixed == 0)) {
        for (size_t i = 0; i < m_contents.size(); ++i)
            if (ReferenceText(m_contents[i], withGroup) == base) {
                box.Select(int(i));
                break;
            }
        return;
    }
    // Without a selection ReadReference turns to the text, where the kept pair gives back the
    // unrounded number.
    box.Box.Index = -1;
    box.EditText = FormatValue(fixed, format, true, tpRawData);
    kept = {box.EditText, fixed};
}

void TQualityPageController::EditQuality(const TQualityCalcObj& settings)
{
    // Set before RefreshBases, as the group handling decides whether the entries carry group
    // names.
    m_groupHandling = settings.IgnoreGroups ? 2 : settings.EachGroup ? 1 : 0;
    for (size_t i = 0; i < m_measures.size(); ++i)
        if (m_measures[i].QCalcTypeID == settings.QCalcTypeID) {
            m_methodBox.Index = int(i);
            m_selected = &m_measures[i];
        }
    RefreshBases();
    const TNumberFormatRec format = InputValueFormat(FInput1);
    // The same condition as in Apply's reading of the references, or the stored names would not
    // match. It needs the m_severalGroups that RefreshBases has just determined.
    const bool withGroup = m_severalGroups && !settings.IgnoreGroups && !settings.EachGroup;
    SelectReference(m_base1, settings.Base1, settings.Fix100Val, settings.Fix0Val, withGroup, format);
    SelectReference(m_base2, settings.Base2, settings.Fix0Val, settings.Fix100Val, withGroup, format);
    m_p100.SetValue(settings.P100Val);
    m_p0.SetValue(settings.P0Val);
    m_p100Text = QString::number(settings.P100Val);
    m_p0Text = QString::number(settings.P0Val);
    Changed();
}

} // namespace kivo
