#pragma once
// The build's curve-fit library for the fuzz targets whose chains fit curves, found at once: the loader's default
// waits for a library that is not beside the program, which would cost every fit request seconds. The target's
// .cmake file defines KIVO_CURVEFIT_LIBRARY.
#include "engine/CurveFitLoader.h"

#include <chrono>

namespace kivo::test {

inline TCurveFitLoaderOptions FuzzFitLibrary()
{
    TCurveFitLoaderOptions options;
    options.libraryPath = QStringLiteral(KIVO_CURVEFIT_LIBRARY);
    options.failedWaits = 1;
    options.failedWaitInterval = std::chrono::milliseconds(1);
    return options;
}

} // namespace kivo::test
