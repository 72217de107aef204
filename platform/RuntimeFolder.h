#pragma once
// The user's runtime folder, where the program instances keep their message sockets and named-mutex lock files:
// $KIVO_RUNTIME_DIR when set (tests give each run its own), else $XDG_RUNTIME_DIR/kivo, else /tmp/kivo-<uid>.
// It must belong to the user and be reachable by nobody else (0700); a folder that does not qualify is refused.

#include <QString>

namespace kivo {

// The native folder, created when missing; empty with *error when no safe folder can be had.
QString RuntimeFolder(QString* error = nullptr);

} // namespace kivo
