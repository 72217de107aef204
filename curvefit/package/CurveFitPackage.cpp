// The two entry points of libCurveFitPackage.so; everything else in the library is hidden.

#include "curvefit/CurveFitManager.h"

#define KIVO_CURVEFIT_EXPORT extern "C" __attribute__((visibility("default")))

KIVO_CURVEFIT_EXPORT int kivo_curvefit_abi_version()
{
    return kivo::KIVO_CURVEFIT_ABI;
}

KIVO_CURVEFIT_EXPORT kivo::ICurveFitManager* kivo_create_curve_fit_manager(const kivo::CurveFitConfig* config)
{
    try {
        return new kivo::cf::TCurveFitManager(config ? *config : kivo::CurveFitConfig {});
    } catch (...) {
        // Nothing crosses the library's C boundary; the loader reports the missing manager.
        return nullptr;
    }
}
