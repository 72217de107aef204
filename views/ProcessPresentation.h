#pragma once
// The texts by which a process is named everywhere: the group nodes and process nodes of the workflow tree, the
// legends, chart titles, messages and description headings, and the keys of stored per-process view settings.
// Pure functions over a process chain; they read the process and its settings and change nothing. Every text is
// built from fixed words and the name tables of core/Enumerations.h, so the tree, the exports and the stored keys
// read alike. Two baseline corrections of one chain read alike (their captions carry no range), and so do their
// paths: stored settings are keyed by these paths.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"

#include <QString>

#include <functional>
#include <optional>

namespace kivo {

class TEvaluationProcess;
class TProcessChain;

// The scan statistic the workflow tree chose for a well-scanning chain; none while there is no workflow data
// source (the raw data's caption then carries no statistic).
using TScanStatisticHook = std::function<std::optional<TStatCalc>(const TProcessChain* chain)>;
// Installs the hook (an empty one removes it) and answers the one installed before.
TScanStatisticHook SetScanStatisticHook(TScanStatisticHook hook);
// The statistic the installed hook answers for the chain; none without hook.
std::optional<TStatCalc> CurrentScanStatistic(const TProcessChain* chain);

// The caption of the group of processes of a type with these sources. A correction names the group of its single
// source, looked up in the chain given (nil: the current chain of the process manager), followed by " corrected";
// without that source the text is " corrected" alone.
QString GetTypeGroupCaption(TProcessType type, const TIArray& sourceIds, const TProcessChain* chain = nullptr);
// The group caption of the process's type and sources, the sources looked up in the process's own chain; empty
// for nil.
QString GetGroupCaption(const TEvaluationProcess* process);
// Short (trees, legends, the source part of other captions) or long (descriptions, hints, messages: most kinds
// add their source). Empty without process or chain.
QString GetProcessCaption(const TEvaluationProcess* process, bool withSource);
// " based on " and the short caption of the source; empty for nil.
QString GetBasedOnSuffix(const TEvaluationProcess* source);
// The short caption preceded by the paths of the sources, each followed by "\": a process of two sources gives
// the path of the second, "\", the path of the first, "\", the caption. Empty unless the chain is ready.
QString GetProcessPath(const TEvaluationProcess* process);

} // namespace kivo
