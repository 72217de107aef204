#pragma once
// The few file operations of the reader libraries, on native paths.

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo::krl {

// folder + "/" + name (no doubled separator).
std::string joinPath(const std::string& folder, std::string_view name);
// The entry of the folder named so, compared without regard to case (an exact match first); empty when none.
std::string findNoCase(const std::string& folder, std::string_view name);
bool fileExists(const std::string& path);
// The whole file; false with *error when it cannot be read or is larger than maxSize bytes.
bool readFile(const std::string& path, uint64_t maxSize, std::string* bytes, std::string* error);
// A file that guards trust (key file, user store): a regular file reached without a link, owned by the effective
// user or root, with none of the forbidden permission bits, of at most maxSize bytes. False with *problem ("owned by
// another user", "permissions 0664 are wider than 0644" ...) otherwise; the bytes are then empty.
bool readProtectedFile(
    const std::string& path, uint64_t maxSize, unsigned forbiddenModeBits, std::string* bytes, std::string* problem);
// Writes a temporary file beside the target, flushes it to disk and renames it over the target, then flushes the
// folder. Nothing of the target changes on failure.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
// Creates the file anew (failing when it exists) and flushes it to disk.
bool writeNewFile(const std::string& path, std::string_view bytes, std::string* error);
bool syncFolder(const std::string& folder);

} // namespace kivo::krl
