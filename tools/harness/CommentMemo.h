#pragma once
// The protocol page's comment memo, as the tests and the walk type into it.

#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolTableWidgets.h"
#include "views/widgets/ProtocolViewController.h"

namespace kivo::test {

// The memo of the page's comment table; nil without one.
inline TParameterMemo* CommentMemo(const TViewController& page)
{
    for (TParamTable* table : page.Tables())
        if (auto* comment = dynamic_cast<TCommTable*>(table); comment && comment->List)
            return dynamic_cast<TParameterMemo*>(comment->List->Item(0));
    return nullptr;
}

} // namespace kivo::test
