/*
 * Keeps the state behind a page that sorts an input's values into classes by thresholds. Rows,
 * wavelengths and both threshold arrays in m_settings share one index, so BuildRows renews them
 * together whenever the input changes. Values flow from m_settings into the row controls through
 * FillThresholdRow, and return through ReadThresholdRow only when Apply runs. Entries made in
 * between change the controls alone, while a mode change writes default thresholds at once.
 * ShowPage also resets the thresholds, so LoadSettings has to come after it.
 */
#include "calcdialogs/pages/GoodBadCalcPage.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

// As a threshold's Value, NaN means that the number comes from the content named in BaseContent.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const char* const PercentMessage = "At least one percentage value is invalid!";
const char* const ValueMessage = "Please insert a valid value or select a content that defines the value!";

} // namespace

// The position in this array is the index that ColorIndex returns and ColorSelected accepts, so a
// view must list the colours in the same order. The array is static, so the returned reference
// stays valid.
const std::array<TGoodBadColor, 16>& GoodBadColors()
{
    static const std::array<TGoodBadColor, 16> colors = {{
        {clBlue, "Blue"},
        {clAqua, "Aqua"},
        {clLime, "Lime"},
        {clFuchsia, "Fuchsia"},
        {clRed, "Red"},
        {clYellow, "Yellow"},
        {clNavy, "Navy"},
        {clTeal, "Teal"},
        {clGreen, "Green"},
        {clPurple, "Purple"},
        {clMaroon, "Maroon"},
        {clOlive, "Olive"},
        {clWhite, "White"},
        {clSilver, "Silver"},
        {clGray, "Gray"},
        {clBlack, "Black"},
    }};
    return colors;
}

// The page constructor looks up "-", "?" and "+" here by text. Removing one of them would make
// indexOf return -1 for that class.
QStringList GoodBadDisplayTexts()
{
    return {QStringLiteral("+"), QStringLiteral("good"), QStringLiteral("true"), QStringLiteral("-"),
        QStringLiteral("bad"), QStringLiteral("false"), QStringLiteral("?"), QStringLiteral("~"),
        QStringLiteral("unknown")};
}

// ---- one row

TGoodBadThresholdGuis::TGoodBadThresholdGuis(int rowIndex)
    : Top(rowIndex * ThresholdRowHeight + 2)
    , Number(rowIndex + 1)
{
    // Both percent entries accept floating-point numbers from 0 to 1e99 and start at 100.
    // PercentText takes the entry's own text, so the two agree before the user types anything.
    for (size_t w = 0; w < 2; ++w) {
        Percent[w].SetAllowFloat(true);
        Percent[w].SetMinimumValue(0);
        Percent[w].SetMaximumValue(1e99);
        Percent[w].SetDecimalSeparator(CurrentDecimalSeparator());
        Percent[w].SetValue(100);
        PercentText[w] = Percent[w].StoredText();
        Threshold[w].Editable = true;
    }
}

QString TGoodBadThresholdGuis::LabelName() const
{
    // Names count rows from 1, so row index 0 gives "WLLabel1".
    return QStringLiteral("WLLabel") + QString::number(Number);
}

QString TGoodBadThresholdGuis::PercentName(int which) const
{
    // The threshold number comes before the row number: the upper percentage of the first row is
    // "PercentEdit2_1".
    return QStringLiteral("PercentEdit%1_%2").arg(which).arg(Number);
}

QString TGoodBadThresholdGuis::ThresholdName(int which) const
{
    return QStringLiteral("CBThreshold%1_%2").arg(which).arg(Number);
}

// ---- the page

TGoodBadCalcPageController::TGoodBadCalcPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
    , m_settings(std::make_unique<TGoodBadCalcObj>(tpGoodBad))
{
    const QStringList texts = GoodBadDisplayTexts();
    // The order is that of the class index used throughout: 0 lower, 1 unknown, 2 upper. The texts
    // are found at positions 3, 6 and 0 of the list.
    const char* const chosen[] = {"-", "?", "+"};
    for (size_t kind = 0; kind < 3; ++kind) {
        m_texts[kind].Editable = true;
        m_texts[kind].Box.Items = texts;
        m_texts[kind].Select(int(texts.indexOf(QString::fromUtf8(chosen[kind]))));
        m_colors[kind] = clWhite;
    }
    for (const char* name : GoodBadNames)
        m_modeBox.Items << QString::fromUtf8(name);
    // The box index is cast straight to TGoodBad elsewhere, so the order of GoodBadNames must
    // follow the enum values.
    m_modeBox.Index = gbGoodBad;
}

int TGoodBadCalcPageController::ColorIndex(int kind) const
{
    const auto& colors = GoodBadColors();
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i].Value == m_colors[size_t(kind)])
            return int(i);
    return -1;
}

int TGoodBadCalcPageController::ScrollRange() const
{
    // With three rows the last Top is 2 * 22 + 2 = 46, and the range is 46 + 21 + 5 = 72. Without
    // rows it is the height of the box itself, 148.
    return m_rows.empty() ? ThresholdsBoxHeight : m_rows.back().Top + ThresholdBoxHeight + 5;
}

void TGoodBadCalcPageController::FillInputList(TProcessCaptionList list)
{
    m_inputBox.Items.clear();
    m_inputBox.Index = -1;
    // An empty list only clears the box; the held list and the rows stay as they were.
    if (!list.empty()) {
        FInputList = std::move(list);
        FillInputBox();
        BuildRows(true);
    }
    Changed();
}

void TGoodBadCalcPageController::InputSelected(int index)
{
    // ShowPage disables the box while an existing process is being edited, and a selection is then
    // ignored.
    if (!m_inputBox.Enabled || index < 0 || index >= m_inputBox.Items.size())
        return;
    m_inputBox.Index = index;
    FInput1 = SelectedInput();
    if (FInput1)
        BuildRows(true);
    // BuildRows has already set the default thresholds, so only the captions and the mode are
    // refreshed here.
    ModeChanged(false);
    FormDataChanged(FInput1);
}

void TGoodBadCalcPageController::FreeRows()
{
    // The three lists go together because rows refer to wavelengths and contents by index.
    m_rows.clear();
    m_wavelengths.clear();
    m_contents.clear();
}

void TGoodBadCalcPageController::BuildRows(bool withDefaults)
{
    // Freed before the input is tested, so a page without an input has no rows.
    FreeRows();
    if (!FInput1)
        return;
    m_wavelengths = GetWavelengthEntries(FInput1, IsExtendedReaderInUse());
    m_rows.reserve(m_wavelengths.size());
    for (size_t i = 0; i < m_wavelengths.size(); ++i) {
        m_rows.emplace_back(int(i));
        m_rows.back().LabelText = m_wavelengths[i].Text;
    }
    // DefaultThresholds and FillThresholdRow index these arrays by row, so they must have the row
    // count first.
    m_settings->Thresholds1.resize(m_rows.size());
    m_settings->Thresholds2.resize(m_rows.size());
    // Must run before any threshold is shown, because it clears the selection and text of every
    // threshold box.
    FillContentLists();
    if (withDefaults)
        DefaultThresholds();
    // Sets default thresholds whatever withDefaults says. LoadSettings relies on them for rows
    // that have no stored threshold.
    ModeChanged(true);
}

void TGoodBadCalcPageController::FillContentLists()
{
    bool severalGroups = false;
    m_contents = GetContentList(FInput1, false, severalGroups);
    QStringList items;
    for (const TContentObj& entry : m_contents)
        items << entry.Name();
    // Every box gets the same items in the order of m_contents, so a box index is also an index
    // into m_contents.
    for (TGoodBadThresholdGuis& row : m_rows)
        for (TReferenceBox& box : row.Threshold) {
            box.Box.Items = items;
            box.Box.Index = -1;
            box.EditText.clear();
        }
}

void TGoodBadCalcPageController::DefaultThresholds()
{
    const double percentage = ProgramState().CurrentMeasType == MESSID_TRF2 ? 40 : 100;
    // Reads the mode from m_settings, not from the box, so ModeChanged has to store the mode
    // before it calls this method.
    const bool thirds = m_settings->GoodBadTypeID == gbGoodBadUnknown;
    for (size_t i = 0; i < m_rows.size() && FInput1; ++i) {
        const TChannelChrom& entry = m_wavelengths[i].Entry;
        const std::unique_ptr<TEvaluationDataList> data
            = FInput1->GetDataList(entry.ChannelName, QString::number(entry.ChromaticIndex + 1));
        TThreshold& lower = m_settings->Thresholds1[i];
        TThreshold& upper = m_settings->Thresholds2[i];
        // Defaults are fixed numbers, so a content reference left from before must go.
        for (TThreshold* t : {&lower, &upper}) {
            t->Percent = percentage;
            t->BaseContent.clear();
        }
        const double min = data && data->Count() > 0 ? data->GetData(0)->GetMinimum() : NaN;
        const double max = data && data->Count() > 0 ? data->GetData(0)->GetMaximum() : NaN;
        if (!std::isnan(min) && !std::isnan(max)) {
            // From a minimum of 10 and a maximum of 40, three classes give a step of 10 with
            // thresholds 20 and 30. Two classes give a step of 15, and both thresholds meet in the
            // middle at 25.
            const double step = (max - min) / (thirds ? 3 : 2);
            lower.Value = min + step;
            upper.Value = max - step;
        } else {
            // No value to start from (no data, or none used and valid): the row shows 0 rather than nothing.
            lower.Value = upper.Value = 0;
        }
        FillThresholdRow(i);
    }
}

// Builds the text that identifies a content in BaseContent. ReadThresholdRow stores it and
// FillThresholdRow finds the entry again by exact comparison, so a changed format would no longer
// match thresholds stored earlier.
QString TGoodBadCalcPageController::ReferenceOf(const TContentObj& entry) const
{
    return (entry.Content ? entry.Content->Name() : entry.Name()) + QLatin1Char(' ') + entry.GroupName;
}

void TGoodBadCalcPageController::FillThresholdRow(size_t row)
{
    const TNumberFormatRec format = InputValueFormat(SelectedInput());
    TGoodBadThresholdGuis& guis = m_rows[row];
    for (size_t w = 0; w < 2; ++w) {
        const TThreshold& t = w == 0 ? m_settings->Thresholds1[row] : m_settings->Thresholds2[row];
        guis.Percent[w].SetValue(t.Percent);
        guis.PercentText[w] = guis.Percent[w].StoredText();
        TReferenceBox& box = guis.Threshold[w];
        // Emptied first, so that a row now showing a content keeps no number from an earlier
        // value.
        guis.Kept[w] = {};
        if (!std::isnan(t.Value)) {
            box.Box.Index = -1;
            box.EditText = FormatValue(t.Value, format, true, tpRawData);
            // The formatted text may carry fewer digits than the value. If 12.3456 is shown as
            // 12.35, ReadThresholdRow still returns 12.3456 as long as the text is unchanged.
            guis.Kept[w] = {box.EditText, t.Value};
            continue;
        }
        for (size_t i = 0; i < m_contents.size(); ++i)
            if (ReferenceOf(m_contents[i]) == t.BaseContent) {
                box.Select(int(i));
                break;
            }
    }
}

bool TGoodBadCalcPageController::ReadThresholdRow(
    size_t row, TThreshold& first, TThreshold& second, QString& message) const
{
    const TGoodBadThresholdGuis& guis = m_rows[row];
    // Work is done on copies, so a failure in the second threshold leaves the caller's first one
    // untouched. Both thresholds are read in either mode.
    std::array<TThreshold, 2> read {first, second};
    for (size_t w = 0; w < 2; ++w) {
        if (!guis.Percent[w].IsValid()) {
            message = QString::fromUtf8(PercentMessage);
            return false;
        }
        TThreshold& t = read[w];
        t.Percent = guis.Percent[w].FloatValue();
        const TReferenceBox& box = guis.Threshold[w];
        // A selected content takes precedence over text. The bound check keeps a stale index from
        // reaching past m_contents.
        if (box.Box.HasSelection() && size_t(box.Box.Index) < m_contents.size()) {
            t.BaseContent = ReferenceOf(m_contents[size_t(box.Box.Index)]);
            t.Value = NaN;
            continue;
        }
        t.BaseContent.clear();
        const QString text = box.Text();
        // An emptied Kept pair holds an empty text and 0, so without the isEmpty test a blank box
        // would read as 0 instead of going on to the conversion.
        if (!text.isEmpty() && guis.Kept[w].first == text) {
            t.Value = guis.Kept[w].second;
            continue;
        }
        if (!TryStrToValue(text, t.Value)) {
            message = QString::fromUtf8(ValueMessage);
            return false;
        }
    }
    first = read[0];
    second = read[1];
    return true;
}

void TGoodBadCalcPageController::ModeChanged(bool withDefaults)
{
    if (m_modeBox.HasSelection())
        m_settings->GoodBadTypeID = TGoodBad(m_modeBox.Index);
    // The captions put a value equal to a single threshold in the lower class. With two
    // thresholds, a value equal to the upper one belongs to the upper class.
    m_secondVisible = m_settings->GoodBadTypeID == gbGoodBadUnknown;
    if (m_secondVisible) {
        m_threshold1Caption = QStringLiteral("Lower Threshold: *");
        m_lowerCaption = QStringLiteral("<= Lower Threshold:");
        m_higherCaption = QStringLiteral(">= Upper Threshold:");
    } else {
        m_threshold1Caption = QStringLiteral("Threshold: *");
        m_lowerCaption = QStringLiteral("<= Threshold:");
        m_higherCaption = QStringLiteral("> Threshold:");
    }
    // Replaces all thresholds, including those the user has typed or selected.
    if (withDefaults)
        DefaultThresholds();
    Changed();
    FormDataChanged();
}

void TGoodBadCalcPageController::ReapplyDecimalSeparators()
{
    for (TGoodBadThresholdGuis& row : m_rows)
        for (size_t w = 0; w < row.Percent.size(); ++w)
            row.Percent[w].ReapplyDecimalSeparator(CurrentDecimalSeparator(), row.PercentText[w]);
    Changed();
}

void TGoodBadCalcPageController::ShowPage()
{
    m_inputBox.Enabled = FEditedProcess == nullptr;
    // The thresholds start from the input's data on every showing.
    ModeChanged(true);
    SelectHeldInput();
    Changed();
}

void TGoodBadCalcPageController::ModeSelected(int index)
{
    if (index < 0 || index >= m_modeBox.Items.size())
        return;
    m_modeBox.Index = index;
    ModeChanged(true);
}

void TGoodBadCalcPageController::PercentEntered(int row, int which, const QString& text)
{
    // Rows count from 0 but which counts from 1, hence the subtraction below. The other row
    // handlers share this check.
    if (row < 0 || size_t(row) >= m_rows.size() || which < 1 || which > 2)
        return;
    TGoodBadThresholdGuis& guis = m_rows[size_t(row)];
    guis.Percent[size_t(which - 1)].Validate(text);
    // The raw text is kept even when it is not valid; ReadThresholdRow asks the entry rule again
    // when Apply runs.
    guis.PercentText[size_t(which - 1)] = text;
    FormDataChanged();
}

void TGoodBadCalcPageController::ThresholdSelected(int row, int which, int index)
{
    if (row < 0 || size_t(row) >= m_rows.size() || which < 1 || which > 2)
        return;
    m_rows[size_t(row)].Threshold[size_t(which - 1)].Select(index);
    FormDataChanged();
}

void TGoodBadCalcPageController::ThresholdTyped(int row, int which, const QString& text)
{
    if (row < 0 || size_t(row) >= m_rows.size() || which < 1 || which > 2)
        return;
    m_rows[size_t(row)].Threshold[size_t(which - 1)].Type(text);
    FormDataChanged();
}

void TGoodBadCalcPageController::DisplayTextTyped(int kind, const QString& text)
{
    if (kind < 0 || kind > 2)
        return;
    m_texts[size_t(kind)].Type(text);
    FormDataChanged();
}

void TGoodBadCalcPageController::ColorSelected(int kind, int index)
{
    if (kind < 0 || kind > 2 || index < 0 || size_t(index) >= GoodBadColors().size())
        return;
    m_colors[size_t(kind)] = GoodBadColors()[size_t(index)].Value;
    FormDataChanged();
}

// Returns true on every path, also when there is no input or a row failed, so the result does not
// tell whether a request was sent.
bool TGoodBadCalcPageController::Apply()
{
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    if (!Requests())
        return true;
    // Every row first: a failing row stops the whole Apply, with one message for all of them.
    TThresholdArray first = m_settings->Thresholds1;
    TThresholdArray second = m_settings->Thresholds2;
    // One entry per row, which also drops stored thresholds beyond the last row.
    first.resize(m_rows.size());
    second.resize(m_rows.size());
    QStringList failures;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QString message;
        if (!ReadThresholdRow(i, first[i], second[i], message))
            failures << m_rows[i].LabelText + QStringLiteral(": ") + message;
    }
    if (!failures.isEmpty()) {
        Inform(failures.join(QLatin1Char('\r')), InvalidValueCaption());
        return true;
    }
    // Reached only when every row could be read, so m_settings never holds a mix of old and new
    // thresholds.
    m_settings->Thresholds1 = std::move(first);
    m_settings->Thresholds2 = std::move(second);
    if (m_modeBox.HasSelection())
        m_settings->GoodBadTypeID = TGoodBad(m_modeBox.Index);
    m_settings->LowerText = m_texts[0].Text();
    m_settings->UnknownText = m_texts[1].Text();
    m_settings->UpperText = m_texts[2].Text();
    m_settings->LowerColor = m_colors[0];
    m_settings->UnknownColor = m_colors[1];
    m_settings->UpperColor = m_colors[2];
    Requests()->DlgConfirmedGoodBad(Target(), *m_settings);
    return true;
}

void TGoodBadCalcPageController::LoadSettings(const TGoodBadCalcObj& settings)
{
    // The mode goes into the box before BuildRows, whose defaults depend on it. A value outside
    // the list leaves the box as it is.
    if (settings.GoodBadTypeID >= 0 && settings.GoodBadTypeID < m_modeBox.Items.size())
        m_modeBox.Index = settings.GoodBadTypeID;
    BuildRows(false);
    // Rows beyond the stored thresholds keep their defaults.
    std::unique_ptr<TGoodBadCalcObj> loaded = settings.Clone();
    for (auto [stored, defaults] : {std::pair {&loaded->Thresholds1, &m_settings->Thresholds1},
             std::pair {&loaded->Thresholds2, &m_settings->Thresholds2}}) {
        // With two stored thresholds and four rows, rows 2 and 3 are copied from the defaults that
        // BuildRows has just set.
        for (size_t i = stored->size(); i < m_rows.size(); ++i)
            stored->push_back((*defaults)[i]);
    }
    // The loop above still reads defaults from the old object, so the replacement has to wait
    // until here.
    m_settings = std::move(loaded);
    // Typed rather than selected, because a stored text need not be one of the listed ones.
    m_texts[0].Type(m_settings->LowerText);
    m_texts[1].Type(m_settings->UnknownText);
    m_texts[2].Type(m_settings->UpperText);
    m_colors = {quint32(m_settings->LowerColor), quint32(m_settings->UnknownColor), quint32(m_settings->UpperColor)};
    // Passing true would overwrite the loaded thresholds with defaults.
    ModeChanged(false);
    // The boxes still show the defaults from BuildRows until each row is filled from the loaded
    // settings.
    for (size_t i = 0; i < m_rows.size(); ++i)
        FillThresholdRow(i);
    Changed();
}

} // namespace kivo
