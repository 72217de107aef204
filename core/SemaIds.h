#pragma once
// The semantic ids: the protocol parameters of a test run are indexed by them and the rule document maps database
// fields onto them. Their names are stored in the rule document and in settings, so they are spelled exactly.
// SN_ ids belong to the mapping itself, SM_ ids are values stored per well, SP_ ids are protocol parameters.

#include <algorithm>
#include <iterator>
#include <span>

namespace kivo {

// The value type of a semantic id; also the names of the rule document's typed lookup tables.
enum TSemaTypes : int {
    tpUndef,
    tpBoolean,
    tpInteger,
    tpDouble,
    tpString,
    tpMessTypID,
    tpMessPos,
    tpMessMode,
    tpWellShapes,
    tpGridTypes,
    tpHorVert,
    tpDirections,
    tpContentID,
    tpDeviceID,
    tpOrbitalMode,
    tpShakeMode,
    tpReaderId,
    tpArray,
    tpObject
};
inline constexpr const char* const TSemaTypesNames[] = {"tpUndef", "tpBoolean", "tpInteger", "tpDouble", "tpString",
    "tpMessTypID", "tpMessPos", "tpMessMode", "tpWellShapes", "tpGridTypes", "tpHorVert", "tpDirections", "tpContentID",
    "tpDeviceID", "tpOrbitalMode", "tpShakeMode", "tpReaderId", "tpArray", "tpObject"};
static_assert(std::size(TSemaTypesNames) == tpObject + 1);

enum TSemaId : int {
    SN_Unknown,
    SN_Dummy,
    SN_Created,
    SN_TargetReader,
    SN_MapVersion,
    SN_UserDBName,
    SN_ParamDBName,
    SN_DBDecimalSeparator,
    SP_NoOfWells,
    SP_NoOfCycles,
    SP_NoOfKinWindows,
    SP_NoOfChroma,
    SP_NoOfChannels,
    SM_Wellname,
    SM_ContentName,
    SM_Group,
    SM_Channel,
    SM_MeasValues,
    SM_TimeValue,
    SM_WellScanValues,
    SM_Concentration,
    SM_Dilution,
    SM_MeasTime,
    SM_MeasTemp,
    SM_VolOfPump,
    SM_SampleId,
    SP_ModifState,
    SP_TestName,
    SP_IdNumber,
    SP_Comment,
    SP_PlateName,
    SP_Date,
    SP_Time,
    SP_MeasDBNr,
    SP_MsTyp,
    SP_MeasTyp,
    SP_MeasMode,
    SP_KinWindow,
    SP_KineticTime,
    SP_Flashes,
    SP_ExcitFilter,
    SP_EmissFilter,
    SP_EmissFilterB,
    SP_Gain,
    SP_GainB,
    SP_IntegDelay,
    SP_IntegTime,
    SP_IntegStart,
    SP_IntegStop,
    SP_LumiIntTime,
    SP_LumiNormTime,
    SP_ABS0,
    SP_ABS100,
    SP_LastReqValue,
    SP_LastReqValueB,
    SP_KFactor,
    SP_RatioMult,
    SP_MessMode,
    SP_TimeResolved,
    SP_FlyingMeas,
    SP_NotEquiDistant,
    SP_PositioningDelay,
    SP_MeasStartTime,
    SP_PauseCycle,
    SP_PauseDuration,
    SP_AutoOptic,
    SP_MeasPos,
    SP_ReadingDir,
    SP_TargetTemp,
    SP_ABSPLCUsed,
    SP_ABSPLCVol,
    SP_ABSPLCFact,
    SP_LaserZPos,
    SP_LaserInt,
    SP_HorVert,
    SP_MeasTimepWell,
    SP_Layout,
    SP_SampleT1,
    SP_LaserCount,
    SP_TestForPumpUsed,
    SP_NoOfVolumes,
    SP_VolumeUsed,
    SP_NoOfPumpsUsed,
    SP_PumpUsed,
    SP_ConcUnit,
    SP_InjectionStartTime,
    SP_InjectionStartCycle,
    SP_PumpForVol,
    SP_InjectionSpeed,
    SP_PumpSmart,
    SP_PumpSize,
    SP_AddShakingTime,
    SP_ShakeTimeAfterInj,
    SP_ShakeWidthDia,
    SP_ShakeMode,
    SP_OrbitalShaking,
    SP_ReagentPlate,
    SP_PippSource,
    SP_AspAirVol,
    SP_DAirVol,
    SP_PHeight,
    SP_DHeight,
    SP_UseAirGap,
    SP_PreAspVol,
    SP_MixVolume,
    SP_MixCycles,
    SP_WashVol,
    SP_WashDelay,
    SP_WashCycles,
    SP_WashSpeed,
    SP_WashDepth,
    SP_WashMode,
    SP_RCycles,
    SP_User,
    SP_Version,
    SP_CreatedBy,
    SP_ReaderType,
    SP_SerialNum,
    SP_AMHV,
    SP_AuditTrail,
    SP_Signatures,
    SP_ABS_R0,
    SP_ABS_R100,
    SP_OpticModul,
    SP_ZFocus,
    SP_AlphaExcitTime,
    SP_MeasTimePFlash,
    SP_AdvancedMode,
    SP_TRFUseFl,
    SP_OverFlVal,
    SP_TargetMP,
    SP_WellWidth,
    SP_WellShape,
    SP_LambdaRange,
    SP_LambdaStepWidth,
    SP_AbsBandWidth,
    SM_WaveLength,
    SP_WaveLength,
    SP_Reader,
    SP_FWVersion,
    SP_ExFiltSpec,
    SP_SpectroUsed,
    SP_ScanMode,
    SN_ScanParameter,
    SP_ScanLayout,
    SP_ScanWidth,
    SP_ScanMatrixDim,
    SP_ScanDirection,
    SP_ScanResolution,
    SP_ScanDiameter,
    SP_ScanMatrixResolution
};
inline constexpr const char* const TSemaIdNames[] = {"SN_Unknown", "SN_Dummy", "SN_Created", "SN_TargetReader",
    "SN_MapVersion", "SN_UserDBName", "SN_ParamDBName", "SN_DBDecimalSeparator", "SP_NoOfWells", "SP_NoOfCycles",
    "SP_NoOfKinWindows", "SP_NoOfChroma", "SP_NoOfChannels", "SM_Wellname", "SM_ContentName", "SM_Group", "SM_Channel",
    "SM_MeasValues", "SM_TimeValue", "SM_WellScanValues", "SM_Concentration", "SM_Dilution", "SM_MeasTime",
    "SM_MeasTemp", "SM_VolOfPump", "SM_SampleId", "SP_ModifState", "SP_TestName", "SP_IdNumber", "SP_Comment",
    "SP_PlateName", "SP_Date", "SP_Time", "SP_MeasDBNr", "SP_MsTyp", "SP_MeasTyp", "SP_MeasMode", "SP_KinWindow",
    "SP_KineticTime", "SP_Flashes", "SP_ExcitFilter", "SP_EmissFilter", "SP_EmissFilterB", "SP_Gain", "SP_GainB",
    "SP_IntegDelay", "SP_IntegTime", "SP_IntegStart", "SP_IntegStop", "SP_LumiIntTime", "SP_LumiNormTime", "SP_ABS0",
    "SP_ABS100", "SP_LastReqValue", "SP_LastReqValueB", "SP_KFactor", "SP_RatioMult", "SP_MessMode", "SP_TimeResolved",
    "SP_FlyingMeas", "SP_NotEquiDistant", "SP_PositioningDelay", "SP_MeasStartTime", "SP_PauseCycle",
    "SP_PauseDuration", "SP_AutoOptic", "SP_MeasPos", "SP_ReadingDir", "SP_TargetTemp", "SP_ABSPLCUsed", "SP_ABSPLCVol",
    "SP_ABSPLCFact", "SP_LaserZPos", "SP_LaserInt", "SP_HorVert", "SP_MeasTimepWell", "SP_Layout", "SP_SampleT1",
    "SP_LaserCount", "SP_TestForPumpUsed", "SP_NoOfVolumes", "SP_VolumeUsed", "SP_NoOfPumpsUsed", "SP_PumpUsed",
    "SP_ConcUnit", "SP_InjectionStartTime", "SP_InjectionStartCycle", "SP_PumpForVol", "SP_InjectionSpeed",
    "SP_PumpSmart", "SP_PumpSize", "SP_AddShakingTime", "SP_ShakeTimeAfterInj", "SP_ShakeWidthDia", "SP_ShakeMode",
    "SP_OrbitalShaking", "SP_ReagentPlate", "SP_PippSource", "SP_AspAirVol", "SP_DAirVol", "SP_PHeight", "SP_DHeight",
    "SP_UseAirGap", "SP_PreAspVol", "SP_MixVolume", "SP_MixCycles", "SP_WashVol", "SP_WashDelay", "SP_WashCycles",
    "SP_WashSpeed", "SP_WashDepth", "SP_WashMode", "SP_RCycles", "SP_User", "SP_Version", "SP_CreatedBy",
    "SP_ReaderType", "SP_SerialNum", "SP_AMHV", "SP_AuditTrail", "SP_Signatures", "SP_ABS_R0", "SP_ABS_R100",
    "SP_OpticModul", "SP_ZFocus", "SP_AlphaExcitTime", "SP_MeasTimePFlash", "SP_AdvancedMode", "SP_TRFUseFl",
    "SP_OverFlVal", "SP_TargetMP", "SP_WellWidth", "SP_WellShape", "SP_LambdaRange", "SP_LambdaStepWidth",
    "SP_AbsBandWidth", "SM_WaveLength", "SP_WaveLength", "SP_Reader", "SP_FWVersion", "SP_ExFiltSpec", "SP_SpectroUsed",
    "SP_ScanMode", "SN_ScanParameter", "SP_ScanLayout", "SP_ScanWidth", "SP_ScanMatrixDim", "SP_ScanDirection",
    "SP_ScanResolution", "SP_ScanDiameter", "SP_ScanMatrixResolution"};
static_assert(std::size(TSemaIdNames) == 151 && SP_ScanMatrixResolution == 150);
// The number of ids, SN_Unknown included.
inline constexpr int SemaIdCount = SP_ScanMatrixResolution + 1;

// The value type of every id, by id.
inline constexpr TSemaTypes SemaIdTypes[] = {
    tpUndef, // SN_Unknown
    tpString, // SN_Dummy
    tpUndef, // SN_Created
    tpString, // SN_TargetReader
    tpString, // SN_MapVersion
    tpString, // SN_UserDBName
    tpString, // SN_ParamDBName
    tpString, // SN_DBDecimalSeparator
    tpInteger, // SP_NoOfWells
    tpInteger, // SP_NoOfCycles
    tpInteger, // SP_NoOfKinWindows
    tpInteger, // SP_NoOfChroma
    tpInteger, // SP_NoOfChannels
    tpString, // SM_Wellname
    tpString, // SM_ContentName
    tpString, // SM_Group
    tpString, // SM_Channel
    tpArray, // SM_MeasValues
    tpDouble, // SM_TimeValue
    tpArray, // SM_WellScanValues
    tpDouble, // SM_Concentration
    tpDouble, // SM_Dilution
    tpDouble, // SM_MeasTime
    tpDouble, // SM_MeasTemp
    tpDouble, // SM_VolOfPump
    tpString, // SM_SampleId
    tpString, // SP_ModifState
    tpString, // SP_TestName
    tpString, // SP_IdNumber
    tpString, // SP_Comment
    tpString, // SP_PlateName
    tpString, // SP_Date
    tpString, // SP_Time
    tpInteger, // SP_MeasDBNr
    tpMessTypID, // SP_MsTyp
    tpMessTypID, // SP_MeasTyp
    tpInteger, // SP_MeasMode
    tpInteger, // SP_KinWindow
    tpDouble, // SP_KineticTime
    tpDouble, // SP_Flashes
    tpString, // SP_ExcitFilter
    tpString, // SP_EmissFilter
    tpString, // SP_EmissFilterB
    tpInteger, // SP_Gain
    tpInteger, // SP_GainB
    tpDouble, // SP_IntegDelay
    tpDouble, // SP_IntegTime
    tpInteger, // SP_IntegStart
    tpInteger, // SP_IntegStop
    tpDouble, // SP_LumiIntTime
    tpDouble, // SP_LumiNormTime
    tpDouble, // SP_ABS0
    tpDouble, // SP_ABS100
    tpInteger, // SP_LastReqValue
    tpInteger, // SP_LastReqValueB
    tpDouble, // SP_KFactor
    tpDouble, // SP_RatioMult
    tpMessMode, // SP_MessMode
    tpBoolean, // SP_TimeResolved
    tpBoolean, // SP_FlyingMeas
    tpBoolean, // SP_NotEquiDistant
    tpDouble, // SP_PositioningDelay
    tpDouble, // SP_MeasStartTime
    tpInteger, // SP_PauseCycle
    tpDouble, // SP_PauseDuration
    tpBoolean, // SP_AutoOptic
    tpMessPos, // SP_MeasPos
    tpDirections, // SP_ReadingDir
    tpDouble, // SP_TargetTemp
    tpBoolean, // SP_ABSPLCUsed
    tpDouble, // SP_ABSPLCVol
    tpDouble, // SP_ABSPLCFact
    tpDouble, // SP_LaserZPos
    tpInteger, // SP_LaserInt
    tpHorVert, // SP_HorVert
    tpDouble, // SP_MeasTimepWell
    tpString, // SP_Layout
    tpInteger, // SP_SampleT1
    tpInteger, // SP_LaserCount
    tpString, // SP_TestForPumpUsed
    tpInteger, // SP_NoOfVolumes
    tpBoolean, // SP_VolumeUsed
    tpInteger, // SP_NoOfPumpsUsed
    tpBoolean, // SP_PumpUsed
    tpString, // SP_ConcUnit
    tpDouble, // SP_InjectionStartTime
    tpInteger, // SP_InjectionStartCycle
    tpInteger, // SP_PumpForVol
    tpInteger, // SP_InjectionSpeed
    tpBoolean, // SP_PumpSmart
    tpDouble, // SP_PumpSize
    tpDouble, // SP_AddShakingTime
    tpDouble, // SP_ShakeTimeAfterInj
    tpInteger, // SP_ShakeWidthDia
    tpShakeMode, // SP_ShakeMode
    tpOrbitalMode, // SP_OrbitalShaking
    tpString, // SP_ReagentPlate
    tpString, // SP_PippSource
    tpDouble, // SP_AspAirVol
    tpDouble, // SP_DAirVol
    tpDouble, // SP_PHeight
    tpDouble, // SP_DHeight
    tpBoolean, // SP_UseAirGap
    tpDouble, // SP_PreAspVol
    tpDouble, // SP_MixVolume
    tpInteger, // SP_MixCycles
    tpDouble, // SP_WashVol
    tpDouble, // SP_WashDelay
    tpInteger, // SP_WashCycles
    tpDouble, // SP_WashSpeed
    tpDouble, // SP_WashDepth
    tpBoolean, // SP_WashMode
    tpInteger, // SP_RCycles
    tpString, // SP_User
    tpString, // SP_Version
    tpString, // SP_CreatedBy
    tpString, // SP_ReaderType
    tpString, // SP_SerialNum
    tpString, // SP_AMHV
    tpString, // SP_AuditTrail
    tpString, // SP_Signatures
    tpDouble, // SP_ABS_R0
    tpDouble, // SP_ABS_R100
    tpString, // SP_OpticModul
    tpDouble, // SP_ZFocus
    tpDouble, // SP_AlphaExcitTime
    tpDouble, // SP_MeasTimePFlash
    tpBoolean, // SP_AdvancedMode
    tpBoolean, // SP_TRFUseFl
    tpDouble, // SP_OverFlVal
    tpDouble, // SP_TargetMP
    tpDouble, // SP_WellWidth
    tpWellShapes, // SP_WellShape
    tpString, // SP_LambdaRange
    tpDouble, // SP_LambdaStepWidth
    tpInteger, // SP_AbsBandWidth
    tpDouble, // SM_WaveLength
    tpDouble, // SP_WaveLength
    tpString, // SP_Reader
    tpString, // SP_FWVersion
    tpString, // SP_ExFiltSpec
    tpBoolean, // SP_SpectroUsed
    tpGridTypes, // SP_ScanMode
    tpObject, // SN_ScanParameter
    tpString, // SP_ScanLayout
    tpDouble, // SP_ScanWidth
    tpInteger, // SP_ScanMatrixDim
    tpDirections, // SP_ScanDirection
    tpDouble, // SP_ScanResolution
    tpDouble, // SP_ScanDiameter
    tpDouble, // SP_ScanMatrixResolution
};
static_assert(std::size(SemaIdTypes) == std::size(TSemaIdNames));

// tpUndef for a number outside the ids.
constexpr TSemaTypes GetSemaType(int id)
{
    return id >= 0 && id < int(std::size(SemaIdTypes)) ? SemaIdTypes[id] : tpUndef;
}

// Parameters whose value 0 is shown as "-" in protocol labels.
inline constexpr TSemaId ZeroAsDashSemaIds[]
    = {SP_Comment, SP_KineticTime, SP_LumiNormTime, SP_LastReqValue, SP_LastReqValueB, SP_PositioningDelay,
        SP_MeasStartTime, SP_PauseDuration, SP_InjectionStartCycle, SP_InjectionSpeed, SP_AddShakingTime,
        SP_ShakeTimeAfterInj, SP_AspAirVol, SP_DAirVol, SP_PHeight, SP_DHeight, SP_PreAspVol, SP_MixVolume,
        SP_MixCycles, SP_WashVol, SP_WashDelay, SP_WashCycles, SP_WashDepth, SP_RCycles, SP_TargetMP};
// Ids whose values belong to single wells.
inline constexpr TSemaId PerWellSemaIds[] = {SM_Wellname, SM_ContentName, SM_Group, SM_Channel, SM_MeasValues,
    SM_TimeValue, SM_WellScanValues, SM_Concentration, SM_Dilution, SM_MeasTime, SM_MeasTemp, SM_VolOfPump, SM_SampleId,
    SM_WaveLength, SP_WaveLength};

constexpr bool ContainsSemaId(std::span<const TSemaId> ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace kivo
