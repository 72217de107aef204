#include "curvefit/Fits.h"
#include "curvefit/LevMar.h"

namespace kivo::cf {

void FitDoseResponse(const TFitInput&, TFitOutput& out)
{
    out.state = fsException;
}

void FitHyperbola(const TFitInput&, TFitOutput& out)
{
    out.state = fsException;
}

void FitExponential(const TFitInput&, TFitOutput& out)
{
    out.state = fsException;
}

} // namespace kivo::cf
