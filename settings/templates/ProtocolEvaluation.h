#pragma once
// The evaluation that the reader software stores with a run's protocol record: four settings texts (ST_RAWDATA,
// ST_EVAL, ST_STDCURV, ST_RESLIST) of "key:value;" items, read through the test-run manager and parsed into a
// settings holder. Input is bounded: each text at most MaxSettingsTextSize, scan entries and points by the plate's
// wells and scan points, well rows 1-32 and columns 1-48; an integer that overflows reads as the default.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "model/FitTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kivo {

class TProcessChain;

inline constexpr int MaxSettingsTextSize = 64 * 1024;

// The kept items of a settings text, "key:value" each, in order.
QStringList SplitSettingsText(const QString& text);
// The value of the first item of that key (ignoring case); empty when absent.
QString SettingsValue(const QStringList& items, const QString& key);

bool ParseFlagSetting(const QString& text, bool def);
int ParseIntSetting(const QString& text, int def);
double ParseFloatSetting(const QString& text, double def);
void ParseChannelAndChromatic(const QString& text, int& channel, int& chromatic);
// The digits of the value with a leading minus; 1 when there are none.
int ParseRangeNumber(const QString& text);

// A well's switched-off scan points; Row and Col 1-based, -1 when unreadable.
struct TImportedScanWell {
    int Row = 0;
    int Col = 0;
    TCellArray Points; // (x, y) as given
};

struct TImportedTable {
    int RangeNumber = 1;
    int Channel = 0;
    int Chromatic = 0;
    bool ShowsLayout = false;
    bool BlankCorrected = false;
    bool ReplicateStatistics = false;
    TStatCalc StatKind = CALCID_AVG;
};

struct TSettingsHolder {
    bool Valid = false;
    bool UseAverageOfBlanks = false;
    bool BorderUsed = false;
    double Border = 0.0;
    std::vector<TImportedScanWell> ExcludedScanPoints;
    int Range1Start = 0, Range1Stop = 0;
    bool Range2Used = false;
    int Range2Start = 0, Range2Stop = 0;
    bool BaselineEnabled = false;
    int BaselineStart = 0, BaselineStop = 0;
    bool IsKinetic = false;
    bool HasReplicates = false;
    TKineticCalc KineticCalc = KINID_SUM;
    TSlopeType SlopeType = stSec;
    double ThresholdValue = 0.0;
    TImportedTable Tables[3];
    bool TableCalcUsed = false;
    TRangeCalc TableCalcType = RGCALCID_DIV;
    int TableCalcOrder = 1;
    bool ChannelCalcUsed = false;
    TChannelCalc ChannelCalcType = CHCALCID_POLARIZATION;
    bool StandardsPresent = false;
    bool XLog = false, YLog = false, UseDilution = false;
    TFitType FitType = ftUndef;
    QString GroupForCalc;
    // Bounds of the scan lists: the plate's wells and the scan points of a well.
    int MaxScanWells = 1536;
    int MaxScanPoints = 1024;
};

void ResetRawDataSettings(TSettingsHolder& holder);
void ParseRawDataSettings(const QString& text, TSettingsHolder& holder);
void ParseSettingsList(const QString& text, TSettingsHolder& holder);
void ResetEvaluationSettings(TSettingsHolder& holder);
void ParseEvaluationSettings(const QString& text, TSettingsHolder& holder);
void ResetStandardCurveSettings(TSettingsHolder& holder);
void ParseStandardCurveSettings(const QString& text, TSettingsHolder& holder);
void ParseResultListSettings(const QString& text, TSettingsHolder& holder);

// 1-26 for "A".."Z", the character code minus 70 for others ("a" 27 .. "f" 32); -1 for an empty name.
int RowOfWellName(const QString& wellName);
// The number after the first character; -1 when it is none.
int ColumnOfWellName(const QString& wellName);

// The wells the reader's table of the run marks as deactivated (content text beginning with "a".."z"), rows 1-32
// and columns 1-48; empty when the table cannot be read.
void ReadProtocolLayoutCells(const QString& tableName, TCellArray& cells);

// Makes the processes the holder describes in the chain through the process manager; processes it created are
// added to the workflow tree. A step whose source is missing is skipped and logged; an error halfway closes what
// the import made, last first. False after such an error.
bool CreateProcessesFromSettings(TProcessChain* chain, TSettingsHolder& holder);
// Reads the record of the chain's run, parses its four texts, switches off the wells the reader deactivated in a
// modified run and makes the processes; false when the chain is not ready, the record or its texts are missing, or
// the import failed.
bool BuildEvaluationFromProtocol(TProcessChain* chain);

// The run's record carries an evaluation (ST_RAWDATA names a first kinetic range); any failure gives false.
bool HasReaderEvaluationSettings(const QString& testRunNumber);

} // namespace kivo
