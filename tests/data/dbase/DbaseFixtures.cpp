/*
 * Keeps lock retry settings low during an object's lifetime.
 */
#include "tests/data/dbase/DbaseFixtures.h"

#include "data/dbase/DbfFile.h"

namespace kivo::test {

ShortLockRetry::ShortLockRetry()
{
    dbase::setLockRetry(2, 5);
}

ShortLockRetry::~ShortLockRetry()
{
    // Sets fixed values, not those found at construction.
    dbase::setLockRetry(10, 100);
}

} // namespace kivo::test
