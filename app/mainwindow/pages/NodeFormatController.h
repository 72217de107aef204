#pragma once
// The number format of the selected workflow node: which format belongs to it, how the ribbon's format buttons show
// and change it, the node's format dialog, the program-wide format dialog and the decimal-separator box. A node's
// format is stored only when it differs from the standard of its value class, so that later changes of the
// standard formats still reach it.

#include "core/formats/NumberFormats.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kivo {

class INumberSettingsDialog;
class TEvaluationData;
class TPlate;
class TWorkflowGUIController;

enum class TFormatButton : uint8_t { Float, Science, AddDot, ReduceDot, FixDigits };

// BFloat, BScience, BAddDot, BReduceDot and BFixDigits.
struct TFormatButtonStates {
    bool FloatEnabled = false;
    bool ScienceEnabled = false;
    bool AddDotEnabled = false;
    bool ReduceDotEnabled = false;
    bool FixDigitsEnabled = false;
    bool FloatDown = false;
    bool ScienceDown = false;
    bool FixDigitsDown = false;
    friend bool operator==(const TFormatButtonStates&, const TFormatButtonStates&) = default;
};

// The kinds of test settings that carry a format of their own.
enum TSettingsFormatKind : int8_t { sfNone = -1, sfDilutions = 0, sfConcentrations = 1, sfVolumes = 2 };

// What the controller needs from the workflow tree and the window.
class INodeFormatHost {
public:
    virtual ~INodeFormatHost() = default;
    // The evaluation data item of the selected node, or none.
    virtual TEvaluationData* SelectedDataItem() = 0;
    // The type of the process that made it; it chooses the standard format of the item's class.
    virtual TProcessType SelectedProcessType() = 0;
    // Otherwise the test-settings plate of the selected node with its kind (TSettingsFormatKind), or none.
    virtual TPlate* SelectedSettingsPlate(int& kind) = 0;
    // The text of the first selected node.
    virtual QString SelectedNodeText() = 0;
    virtual void SetFormatButtons(const TFormatButtonStates& states) = 0;
    // With a ready current chain its first plate goes to the plate view again, so that the cells take the formats.
    virtual void ResetPlateView() = 0;
    virtual void ShowSelectedData() = 0;
    // The views after the program-wide formats or the decimal separator changed.
    virtual void FormatSettingsChanged() = 0;
    // The plate grid's cell drawing; attached again it repaints the grid on the plate page.
    virtual void SetPlateDrawing(bool attached) = 0;
    // The decimal-separator box shows item 0 (",") or 1 (".").
    virtual void SelectDecimalSeparatorItem(int index) = 0;
};

// The selection side of the host over the workflow tree; the window gives the rest.
class TWorkflowNodeFormatHost : public INodeFormatHost {
public:
    explicit TWorkflowNodeFormatHost(TWorkflowGUIController& workflow)
        : m_workflow(workflow)
    { }
    TEvaluationData* SelectedDataItem() override;
    TProcessType SelectedProcessType() override;
    TPlate* SelectedSettingsPlate(int& kind) override;
    QString SelectedNodeText() override;

protected:
    TWorkflowGUIController& m_workflow;
};

class TNodeFormatController {
public:
    explicit TNodeFormatController(INodeFormatHost& host);
    ~TNodeFormatController();
    TNodeFormatController(const TNodeFormatController&) = delete;
    TNodeFormatController& operator=(const TNodeFormatController&) = delete;

    // After every change of the selected node and before the format commands.
    void LoadNodeNumberFormat();
    void UpdateFormatButtons();
    // fixDigitsDown: BFixDigits after the click.
    void FormatButtonClicked(TFormatButton sender, bool fixDigitsDown);
    // keep: the format is taken (a button, the dialog's Apply or OK); off: the dialog closed, the selection is
    // forgotten.
    void ApplyNodeNumberFormat(bool keep, const TNumberFormatDef& format);
    // "Change Format Settings of Selected Node..." and the tree menu's "Change Format Settings...".
    void ChangeFormatSettingsClick();
    // The node's format dialog closes when it is open.
    void CloseDialog();
    // "Number Format Settings...": the program-wide formats, modal.
    void NumberFormatSettingsClick();
    void RestorePlateDrawing();
    // CBDecSepChange; index -1: no item chosen.
    void DecimalSeparatorChange(int index);
    // The box is offered only where the locale's separator is not ".".
    static bool DecimalSeparatorBoxVisible();

    bool Available() const { return m_available; }
    const TNumberFormatDef& Current() const { return m_current; }
    const TNumberFormatDef& Standard() const { return m_standard; }

private:
    // Finds the selection and its standard format; false when nothing selected carries a format.
    bool LoadSelection();
    // The open dialog shows the selected node's format under its caption.
    void ShowSelectionInDialog();
    TNumberFormatRec* SelectedRecord() const;
    TValueClass SelectedClass() const;
    TNumberFormatRec CurrentRecord() const;
    TNumberFormatRec StandardRecord() const;

    INodeFormatHost& m_host;
    bool m_available = false;
    TNumberFormatDef m_current;
    TNumberFormatDef m_standard;
    TEvaluationData* m_item = nullptr;
    TPlate* m_plate = nullptr;
    int m_kind = sfNone;
    std::unique_ptr<INumberSettingsDialog> m_dialog;
};

} // namespace kivo
