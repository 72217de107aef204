/*
 * Keeps the one program state, created with its start values on first use.
 */
#include "core/ProgramState.h"

namespace kivo {

TProgramState& ProgramState()
{
    static TProgramState state;
    return state;
}

void ResetProgramState()
{
    ProgramState() = TProgramState();
}

} // namespace kivo
