#pragma once
// Shared records: one typed value of a protocol parameter, the pattern of a database field name, a channel and
// chromatic combination, and the print and well-scan settings that travel with a process chain.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kivo {

// One typed value of a semantic item; only the fields that the kind calls for are meaningful.
struct TResultRecord {
    QString Text;
    TDArray Values;
    TSemaTypes Kind = tpUndef;
    uint8_t Ordinal = 0; // a boolean or an enumeration value
    int32_t Integer = 0;
    double Double = std::numeric_limits<double>::quiet_NaN();
};
using TResultRecordArray = std::vector<TResultRecord>;

// The pattern of a database field name: the position at which an index number goes into the name (1-based,
// 0 = appended) and the table the field belongs to.
struct TFldName {
    QString Name;
    int32_t IndexPos = 0;
    TEvalSrc Source = esUndef;
};

// Measurement table for the per-well field names and their indexed forms (M1, VOLPUMP2), else the test-run
// table.
TEvalSrc EvalSrcOfFieldName(const QString& fieldName);
// The field name of one index of an indexed field: GAIN1 without index position gives GAIN3 for index 2; index 0
// gives the pattern's name as it is.
QString MakeIndexedFieldName(const TFldName& pattern, int index);

struct TChannelChrom {
    QString ChannelName;
    int32_t ChromaticIndex = 0;
    QString ChromaticName;
};

// A font as settings store it; drawing code maps it onto its own font class.
struct TFontSpec {
    QString Name;
    int32_t Size = 0;
    int32_t Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

struct TCommentSettings {
    QString Text;
    std::optional<TFontSpec> Font;
    uint8_t Align = 0; // 0 left, 1 right, 2 centred

    friend bool operator==(const TCommentSettings&, const TCommentSettings&) = default;
};

struct TPrintSetting {
    int32_t ObjType = 0;
    int32_t SubObjNr = 0;
    QString PrevName;
    bool HasComment = false;
    TCommentSettings Comment;
    bool HasSize = false; // Left, Top, Width and Height in percent
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    friend bool operator==(const TPrintSetting&, const TPrintSetting&) = default;
};

struct TPrintSettings {
    bool FitCharts = true;
    bool MVSeparated = false;
    int32_t Orientation = 0;
    std::vector<TPrintSetting> Objects;

    friend bool operator==(const TPrintSettings&, const TPrintSettings&) = default;
};
void InitPrintSettings(TPrintSettings& settings);

// The switched-off scan points of one scanned well.
struct TWellScanSetting {
    int32_t Row = 0;
    int32_t Col = 0;
    TCellArray Points;
};
using TWellScanSettingArray = std::vector<TWellScanSetting>;

} // namespace kivo
