/*
 * Builds the information rows of the plate window with their check boxes, tracks the zoom and
 * supplies the plate view with each well's lines. LayoutViewRun reduces the chain to a few facts,
 * from which BuildRows makes the rows once; afterwards clicks only change a box's Checked and pass
 * through Renumber. A box refers to its row by index, so rows must keep their places in the model.
 * TLayoutValueProvider reads a row model by reference on each request, so its lines follow that
 * model's current visibility and captions, and the model must outlive it.
 */
#include "settings/layouts/MicroplateView.h"

#include "core/SemaIds.h"
#include "core/StringUtils.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "settings/KivoFormHost.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Places of the fixed rows' boxes: two columns, two lines.
constexpr int BoxLefts[] = {2, 72};
constexpr int BoxTops[] = {6, 26};
constexpr int BoxHeight = 17;
constexpr int BoxTextExtra = 25;
// The volume group box.
constexpr int VolumeGroupLeft = 225;
constexpr int VolumeGroupTop = 4;
constexpr int VolumeGroupWidth = 94;
constexpr int VolumeGroupHeight = 42;
constexpr int VolumeBoxLeft = 8;
constexpr int VolumeBoxTop = 18;
constexpr int VolumeBoxGap = 3;

// Set while a zoom runs; a click meanwhile is ignored.
class TBusy {
public:
    // The flag is cleared by the destructor, so it is released on each way out of the scope, an
    // exception included. The object needs a name: an unnamed temporary would end at once.
    explicit TBusy(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TBusy() { m_flag = false; }
    // A copy would clear the flag when it is destroyed, while the first object still counts on it.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& m_flag;
};

// Standards count here as well as the three kinds of control; BuildRows uses this to decide on the
// concentrations row.
bool isControl(TContentID id)
{
    return id == CONTID_STANDARD || id == CONTID_CONTROL || id == CONTID_NEGCONTROL || id == CONTID_POSCONTROL;
}

} // namespace

TLayoutViewRun LayoutViewRun(const TProcessChain* chain)
{
    TLayoutViewRun run;
    // The empty result has no plate, from which BuildRows still makes the "Layout" row.
    if (!chain || !IsChainReady(chain) || !chain->PlateManager() || chain->PlateManager()->PlateCount() == 0)
        return run;
    run.Plate = chain->PlateManager()->GetPlate(0);
    run.UsesInjectors = chain->UsesInjectors();
    const TParameterList* parameters = chain->GetParameters();
    const TParameter* pumps = parameters ? parameters->GetParameter(SP_PumpUsed) : nullptr;
    for (int pump = 0; pumps && pump < pumps->ValueCount(); ++pump) {
        bool used = false;
        // A value that can't be read counts as unused. Each pump gets an entry, so the index stays
        // the pump number less one.
        run.PumpsUsed.push_back(parameters->GetBoolValue(SP_PumpUsed, pump, used) && used);
    }
    return run;
}

// ---- TMicroplateViewController

TMicroplateViewController::TMicroplateViewController() = default;

QString TMicroplateViewController::BoxHint(const QString& windowCaption)
{
    return QStringLiteral("Display ") + windowCaption + QStringLiteral(" information!");
}

void TMicroplateViewController::BuildRows(
    const TLayoutViewRun& run, const std::function<int(const QString&)>& textWidth)
{
    // Rows are made once per window: a row model cannot lose rows.
    if (m_rows.Count() > 0)
        return;
    m_boxes.clear();
    m_volumeGroupShown = false;
    m_volumeGroup = {};
    // In the order of LayoutViewRowNames. "Layout" is there without any condition; the others need
    // one well that has something to show.
    bool shown[4] = {true, false, false, false};
    for (int i = 0; run.Plate && i < run.Plate->WellCount(); ++i) {
        const TWell* well = run.Plate->GetWell(i);
        const TContent* content = well->Content();
        if (content && content->ContentId() != CONTID_UNDEF) {
            shown[1] = shown[1] || (isControl(content->ContentId()) && !std::isnan(content->Concentration));
            // A dilution of 1 means undiluted, so it doesn't call for a row; neither do NaN, 0 or
            // negative values.
            shown[2] = shown[2] || (!std::isnan(content->Dilution) && content->Dilution > 0 && content->Dilution != 1);
        }
        // Outside the content test, so a sample ID counts even on a well whose content is
        // undefined.
        shown[3] = shown[3] || !well->SampleId().isEmpty();
    }
    const bool checkedAtStart[4] = {true, true, true, false};
    auto width = [&textWidth](const QString& caption) {
        // Without a measuring function a character counts as 6 pixels: "Layout" gives 6 * 6 + 25 =
        // 61.
        return (textWidth ? textWidth(caption) : 6 * int(caption.size())) + BoxTextExtra;
    };
    auto addRow = [this](const QString& caption, bool visible) {
        // Taken before AddRow, the count is the index of the new row. The colours repeat after the
        // eighth row.
        const int index = m_rows.Count();
        m_rows.AddRow(LayoutViewRowColors[size_t(index) % std::size(LayoutViewRowColors)], visible);
        m_rows.SetCaption(index, caption);
        m_rows.SetTitle(index, caption);
        return index;
    };
    for (int fixed = 0; fixed < 4; ++fixed) {
        if (!shown[fixed])
            continue;
        const QString caption = QString::fromUtf8(LayoutViewRowNames[fixed]);
        TLayoutRowBox box;
        box.Caption = caption;
        box.Checked = checkedAtStart[fixed];
        box.Row = addRow(caption, box.Checked);
        // The place counts the boxes made so far, so a missing row leaves no gap: with only
        // "Layout" and "Sample IDs" the second box stands at 72, 6.
        const int place = int(m_boxes.size());
        box.Geometry = QRect(BoxLefts[place % 2], BoxTops[place / 2], width(caption), BoxHeight);
        m_boxes.push_back(box);
    }
    bool volumes = false;
    if (run.UsesInjectors) {
        int left = VolumeBoxLeft;
        for (size_t pump = 0; pump < run.PumpsUsed.size(); ++pump) {
            if (!run.PumpsUsed[pump])
                continue;
            const QString number = QString::number(pump + 1);
            TLayoutRowBox box;
            box.Caption = number;
            box.Volume = true;
            box.Row = addRow(QString::fromUtf8(VolumeRowPrefix) + number, false);
            box.Geometry = QRect(left, VolumeBoxTop, width(number), BoxHeight);
            // QRect::right() is left + width - 1, hence the + 1. A box 31 wide at 8 ends at 38,
            // and the next one starts at 42.
            left = box.Geometry.right() + 1 + VolumeBoxGap;
            if (!volumes) {
                // The group stands right of the fixed boxes; a wide caption pushes it on.
                int groupLeft = VolumeGroupLeft;
                // This runs before the first volume box is stored, so m_boxes holds only fixed
                // boxes in window coordinates; volume boxes are placed relative to the group. A
                // box at 72 that is 163 wide moves the group from 225 to 238.
                for (const TLayoutRowBox& fixed : m_boxes)
                    groupLeft = std::max(groupLeft, fixed.Geometry.right() + 1 + VolumeBoxGap);
                m_volumeGroup = QRect(groupLeft, VolumeGroupTop, VolumeGroupWidth, VolumeGroupHeight);
            }
            volumes = true;
            // left already includes the gap to a next box; it is replaced by the inner margin.
            // Three boxes of 31 pixels leave left at 110, so the group grows from 94 to 115.
            m_volumeGroup.setWidth(std::max(m_volumeGroup.width(), left - VolumeBoxGap + VolumeBoxLeft));
            m_boxes.push_back(box);
        }
    }
    m_volumeGroupShown = volumes;
    // With a single row there is nothing to choose: its box is hidden and the row stays on.
    if (m_boxes.size() == 1 && !volumes) {
        m_boxes.front().Checked = true;
        m_boxes.front().Shown = false;
    }
    Renumber();
}

void TMicroplateViewController::Renumber()
{
    // The shown rows keep the order of the boxes; a hidden row forgets its texts, so they are put back.
    std::vector<std::pair<QString, QString>> texts;
    for (int i = 0; i < m_rows.Count(); ++i)
        texts.emplace_back(m_rows.Caption(i), m_rows.Title(i));
    // All rows go off before the checked ones go on in box order, so the result doesn't depend on
    // the order of the clicks.
    for (int i = 0; i < m_rows.Count(); ++i)
        m_rows.SetRow(i, false, nullptr);
    for (const TLayoutRowBox& box : m_boxes)
        if (box.Checked)
            m_rows.SetRow(box.Row, true, nullptr);
    // Hidden rows get their texts back too, because the next call reads them from the rows again.
    for (int i = 0; i < m_rows.Count(); ++i) {
        m_rows.SetCaption(i, texts[size_t(i)].first);
        m_rows.SetTitle(i, texts[size_t(i)].second);
    }
}

void TMicroplateViewController::RowCheckBoxClick(int box, bool checked)
{
    if (box < 0 || box >= int(m_boxes.size()))
        return;
    TLayoutRowBox& b = m_boxes[size_t(box)];
    b.Checked = checked;
    // A volume box shows only the pump number, while its row needs the full caption, such as
    // "Volume 2", because GetValues passes it on to name the information wanted.
    if (checked)
        m_rows.SetCaption(b.Row, b.Volume ? QString::fromUtf8(VolumeRowPrefix) + b.Caption : b.Caption);
    Renumber();
}

bool TMicroplateViewController::ZoomBlocked(IPlateViewController& plate) const
{
    // Covers both a zoom started by this controller and one the plate view reports itself.
    return m_zooming || plate.IsZoomBusy();
}

void TMicroplateViewController::BWholePlateClick(IPlateViewController& plate)
{
    if (ZoomBlocked(plate))
        return;
    const TBusy busy(m_zooming);
    plate.SetZoomPercent(100);
    m_zoom = 100;
    m_zoomButtons = {true, false, false};
}

void TMicroplateViewController::BZoomInClick(IPlateViewController& plate)
{
    if (ZoomBlocked(plate))
        return;
    const TBusy busy(m_zooming);
    plate.Zoom(true);
    // The plate view chooses the step, so the percentage is read back instead of computed.
    m_zoom = plate.GetZoomPercent();
    m_zoomButtons.ZoomOut = m_zoomButtons.WholePlate = true;
    m_zoomButtons.ZoomIn = !plate.IsMaxZoomReached();
}

void TMicroplateViewController::BZoomOutClick(IPlateViewController& plate)
{
    if (ZoomBlocked(plate) || m_zoom <= 100)
        return;
    const TBusy busy(m_zooming);
    plate.Zoom(false);
    m_zoom = plate.GetZoomPercent();
    m_zoomButtons.ZoomIn = true;
    // Back at 100 the whole plate is in view, and both buttons that lead there go off.
    if (m_zoom <= 100)
        m_zoomButtons.ZoomOut = m_zoomButtons.WholePlate = false;
}

QSize TMicroplateViewController::SmallestSize() const
{
    int right = 0;
    // The group starts right of the fixed boxes, so its edge is enough: 225 + 94 + 200 gives a
    // width of 519. With a single hidden box the width is just the margin of 200.
    if (m_volumeGroupShown)
        right = m_volumeGroup.right() + 1;
    else
        for (const TLayoutRowBox& box : m_boxes)
            if (box.Shown && !box.Volume)
                right = std::max(right, box.Geometry.right() + 1);
    return {right + SizeMargin, SmallestHeight};
}

// ---- TLayoutValueProvider

TLayoutValueProvider::TLayoutValueProvider(TRows& rows)
    : m_rows(rows)
{ }

// Returns null without a host, a ready chain, a valid plate index or a matching well. plate can be
// set even then, so callers test the returned well.
const TWell* TLayoutValueProvider::FindWell(int32_t col, int32_t row, int32_t plateIndex, const TPlate*& plate) const
{
    TProcessChain* chain = Chain ? Chain() : GetEngineProcessManager()->GetChain();
    IKivoFormHost* host = GetKivoFormHost();
    plate = nullptr;
    if (!host || !IsChainReady(chain) || !chain->PlateManager() || plateIndex < 0
        || plateIndex >= chain->PlateManager()->PlateCount())
        return nullptr;
    plate = chain->PlateManager()->GetPlate(plateIndex);
    // FindWellIndex takes the row first, the reverse of this method's parameters.
    const int32_t index = host->FindWellIndex(plate, row, col);
    return index >= 0 && index < plate->WellCount() ? plate->GetWell(index) : nullptr;
}

bool TLayoutValueProvider::GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool, bool withUnits, bool, uint8_t,
    int32_t plateIndex)
{
    const TPlate* plate = nullptr;
    const TWell* well = FindWell(col, row, plateIndex, plate);
    if (!well)
        return false;
    // No null test is needed: FindWell returns a well only when there is a host.
    IKivoFormHost* host = GetKivoFormHost();
    deactivated = well->State() != 0;
    minValue = maxValue = 0;
    QString group;
    size_t line = 0;
    // line counts visible rows only, so a hidden row leaves no empty line. The two lists grow when
    // needed and are never shortened here.
    for (int index : m_rows.GetDisplayOrder(true)) {
        if (!m_rows.Visible(index))
            continue;
        if (line >= lines.size())
            lines.resize(line + 1);
        if (line >= rowContent.size())
            rowContent.resize(line + 1, CONTID_UNDEF);
        TContentID content = CONTID_UNDEF;
        TValueArray values;
        host->BuildWellInfoLine(well, m_rows.Caption(index), withUnits, plate, group, content, values);
        lines[line] = std::move(values);
        rowContent[line] = content;
        ++line;
    }
    groupColorIndex = LettersToNumber(group);
    return true;
}

std::optional<QStringList> TLayoutValueProvider::GetWellInfos(int32_t col, int32_t row, int32_t plateIndex)
{
    const TPlate* plate = nullptr;
    const TWell* well = FindWell(col, row, plateIndex, plate);
    QStringList infos;
    if (well && !well->SampleId().isEmpty())
        infos << well->SampleId();
    // No well and no sample ID both give an empty list, not an empty optional.
    return infos;
}

} // namespace kivo
