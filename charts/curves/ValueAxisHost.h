#pragma once
// What the curve logic of a chart asks of its controller for the vertical axes (IValueAxisHost): a new axis of a
// value kind, its entry in an open axis dialog, and the dialog shown anew once a curve is in.

#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QString>

#include <cstdint>

namespace kivo {

class TAxisReference;

class IValueAxisHost {
public:
    virtual ~IValueAxisHost() = default;
    virtual TAxisReference* NewValueAxis(uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format,
        uint8_t pointStyle, TMessTypID messType)
        = 0;
    virtual void ListNewAxis(const TAxisReference* axisRef) = 0;
    virtual void RefreshAxisList() = 0;
};

} // namespace kivo
