#pragma once
// What each protocol table shows, decided without a window: from a run's parameter list, the parameters in order,
// the caption, grid or list, the column captions and the few free texts. The group boxes of
// views/widgets/ProtocolTableWidgets.h lay these out with the parameter view controls.
//
// The builders set used indexes and write the injection placeholders into the list they are given, so they are
// handed the display copy of the run's list (CopyParameterList), never the run's own: saved settings and every
// other reader of the run keep the stored values.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "views/protocol/ProtocolLabels.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kivo {

class TParameter;
class TParameterList;

enum class TProtocolTableKind {
    Basics,
    Kinetic,
    Optic,
    TechOptic,
    PauseSetting,
    GeneralSetting,
    UserSetting,
    AuditSign,
    Comm,
    Injection,
    CorvinInjection,
    Shaking
};

enum class TParamGridKind { None, Vertical, Horizontal };

// Layout of the tables' content inside their group boxes, in pixels.
inline constexpr int TableContentTop = 17;
inline constexpr int TableContentLeft = 10;

class TProtocolTableContent {
public:
    TProtocolTableContent() = default;
    TProtocolTableContent(TProtocolTableContent&&) = default;
    TProtocolTableContent& operator=(TProtocolTableContent&&) = default;

    static TProtocolTableContent Basics(TParameterList& list);
    static TProtocolTableContent Kinetic(TParameterList& list);
    static TProtocolTableContent Optic(TParameterList& list);
    static TProtocolTableContent TechOptic(TParameterList& list);
    static TProtocolTableContent PauseSetting(TParameterList& list);
    static TProtocolTableContent GeneralSetting(TParameterList& list);
    static TProtocolTableContent UserSetting(TParameterList& list);
    // auditFieldsMissing: the database has no audit-trail or signature field; the table stays empty.
    static TProtocolTableContent AuditSign(TParameterList& list, bool auditFieldsMissing);
    static TProtocolTableContent Comm(TParameterList& list);
    static TProtocolTableContent Injection(TParameterList& list);
    static TProtocolTableContent CorvinInjection(TParameterList& list);
    static TProtocolTableContent Shaking(TParameterList& list);
    static TProtocolTableContent Build(TProtocolTableKind kind, TParameterList& list, bool auditFieldsMissing = false);

    // No grid and no list row; the kinetic table's well-scan list, the general table's labels and the Corvin
    // extra list do not count.
    bool HasNoRows() const { return GridKind == TParamGridKind::None && ListParams.empty(); }

    TProtocolTableKind Kind = TProtocolTableKind::Basics;
    QString Title;
    TParamGridKind GridKind = TParamGridKind::None;
    TSArray GridCaptions;
    TParamArray GridParams;
    // Column flags of a vertical grid (the injection groups); empty: every column.
    TBArray ColumnShown;
    TParamArray ListParams;

    // Basics: the measurement-type picture and its optic position (TMessPos).
    const TParameter* ImageParam = nullptr;
    TMessPos ImagePosition = mpUndef;
    // Kinetic: the well-scan list, right half. TechOptic: the list stands right of the grid.
    TParamArray WellScanParams;
    bool ListBesideGrid = false;
    // Corvin: the wash and air-gap rows above the groups.
    TParamArray ExtraParams;
    // General: "Bottom optic used" / "Top optic used" (empty: no label) and the normalisation note.
    QString PositionText;
    QString NormNote;
    // Shaking on "TD" readers: the shake-mode caption above the rows.
    QStringList ShakeModeTexts;
    // The audit table fills the box down to its bottom.
    bool FillsBox = false;

    // Display-only parameters the rows point to ("No signature", the additional shaking time).
    std::vector<std::unique_ptr<TParameter>> Owned;
};

// ---- table operations

// Nothing for nil, or for an empty parameter unless keepEmpty; otherwise the used index is set (-1 and invalid
// indexes leave it) and the parameter appended.
void AddParam(TParamArray& params, TParameter* parameter, bool keepEmpty = false, int usedIndex = -1);
void AddCaption(TSArray& captions, const QString& text);
// The title, then " [unit]" when there is a unit.
void AddParamCaption(TSArray& captions, const TParameter& parameter);
void AddCaptionAndParam(TSArray& captions, TParamArray& params, TParameter* parameter);
// Every value reads as that number (NaN counts as equal) or that Boolean; false for nil.
bool AllValuesEqualDouble(const TParameter* parameter, double x);
bool AllValuesEqualBool(const TParameter* parameter, bool b);

// The mode when the list has no SP_MeasMode: 10 endpoint, 20 plate mode, 30 well mode, 5 more when flying.
int GetMeasurementMode(const TParameterList& list);
// SP_MeasMode when the list has it, else GetMeasurementMode.
int MeasurementModeOf(const TParameterList& list);
// Reader code "QU" and SP_Reader absent or exactly "Quendo".
bool IsPlainQuendo(const TParameterList& list);
// The kinetic table's caption ("Endpoint settings", "Platemode (equidistant) settings", ...).
QString KineticTableCaption(const TParameterList& list);

// Per volume group: shown (a column) and blank (shown, no pump in use).
void VolumeGroupFlags(const TParameterList& list, TBArray& blank, TBArray& shown);
bool AnyShakeAfterInjection(const TParameterList& list);

// The display copy of a run's list: every parameter copied with its values, used index and read-only flag.
std::unique_ptr<TParameterList> CopyParameterList(const TParameterList& list);

} // namespace kivo
