#pragma once
// What the data table asks of the object behind a row of the row model.

#include "core/GlobalGui.h"

namespace kivo {

class TEvaluationDataList;
class TEvaluationProcess;

// What a row of the row model stands for, as the table reads it (the workflow tree's data nodes): the process it
// refers to, its own data and the settings of its table columns.
class ITableRowObject {
public:
    virtual ~ITableRowObject() = default;
    // Nil when the row refers to no process.
    virtual TEvaluationProcess* TableRowProcess() const = 0;
    // Nil when the row has no list of its own.
    virtual const TEvaluationDataList* TableRowData() const = 0;
    virtual TColSettingsObj& TableRowSettings() = 0;
};

} // namespace kivo
