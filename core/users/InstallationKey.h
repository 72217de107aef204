#pragma once
// The installation's HMAC key: the file "kivo-hash.key" in the reader software's user-database folder
// (ControlSoftwareDir + [Control] UserDBPath). The file holds the line "kivo-hmac-sha256/1" and a line of 64
// lower-case hex digits. It is accepted only as a regular file (no link) owned by the effective user or root,
// without group-write and without any permission for others (at most 0640); otherwise the key is unusable.

#include <QString>

#include <array>

namespace kivo {

class TInstallationKey {
public:
    static constexpr int Size = 32;

    TInstallationKey() = default;
    ~TInstallationKey();
    TInstallationKey(const TInstallationKey& other);
    TInstallationKey& operator=(const TInstallationKey& other);

    // Reads the installation's key file.
    static TInstallationKey Load();
    // Reads a key file by its native path.
    static TInstallationKey LoadFile(const QString& nativePath);
    // The key file of the installation (Windows form).
    static QString FilePath();

    bool IsValid() const { return m_valid; }
    // Why the key is unusable; empty for a valid key.
    const QString& ErrorText() const { return m_error; }
    const unsigned char* Data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, Size> m_bytes {};
    bool m_valid = false;
    QString m_error;
};

} // namespace kivo
