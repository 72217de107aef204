#pragma once
// The registry as the reader software and the program use it, kept in two files of the installation root:
// HKEY_LOCAL_MACHINE from registry.json (read-only), HKEY_CURRENT_USER from registry-user.json (read-write,
// created on first write, replaced atomically). Key paths and value names compare without regard to case;
// parent keys exist implicitly; subkeys enumerate in case-insensitive ascending order.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>

namespace kivo {

enum class TRegDataType { Unknown, String, ExpandString, Integer, Binary };

struct TRegValue {
    TRegDataType Type = TRegDataType::Unknown;
    QString Text; // String, ExpandString
    qint32 Integer = 0;
    QByteArray Data; // Binary

    static TRegValue string(const QString& text) { return {TRegDataType::String, text, 0, {}}; }
    static TRegValue expandString(const QString& text) { return {TRegDataType::ExpandString, text, 0, {}}; }
    static TRegValue integer(qint32 value) { return {TRegDataType::Integer, {}, value, {}}; }
    static TRegValue binary(const QByteArray& data) { return {TRegDataType::Binary, {}, 0, data}; }
    friend bool operator==(const TRegValue&, const TRegValue&) = default;
};

// One registry file. Reads come from memory; every change re-reads the file under a lock, applies the change and
// writes the file atomically, so two program instances do not undo each other's changes.
class TRegistryStore {
public:
    TRegistryStore() = default;
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;

    // A missing file is an empty registry; a malformed one is logged and read as empty (loadError tells why).
    void open(const QString& nativeFile, bool readOnly);
    void close();
    void reload();
    // Re-reads the file another program may have changed; a missing, unreadable or malformed file keeps what was
    // read before (false).
    bool refresh();
    QString fileName() const;
    bool isReadOnly() const;
    QString loadError() const;

    bool keyExists(const QString& key) const;
    QStringList subKeys(const QString& key) const;
    QStringList valueNames(const QString& key) const;
    bool value(const QString& key, const QString& name, TRegValue* out) const;

    bool createKey(const QString& key, QString* error = nullptr);
    bool setValue(const QString& key, const QString& name, const TRegValue& value, QString* error = nullptr);
    bool deleteValue(const QString& key, const QString& name, QString* error = nullptr);
    // Deletes the key with all its subkeys.
    bool deleteKey(const QString& key, QString* error = nullptr);

    // The key path in the stored form: parts joined by "\", no leading or trailing separator.
    static QString normalizeKey(const QString& key);

    struct KeyData {
        QString Path;
        QList<QPair<QString, TRegValue>> Values;
    };
    using KeyMap = QMap<QString, KeyData>; // case-folded path -> key

private:
    template <class F> bool modify(F&& change, QString* error);
    bool keyExistsLocked(const QString& folded) const;

    mutable std::mutex m_mutex;
    QString m_file;
    bool m_readOnly = true;
    QString m_loadError;
    KeyMap m_keys;
};

enum class TRootKey { LocalMachine, CurrentUser };

// The store of a root key, as the installation root opened it.
TRegistryStore& RegistryStore(TRootKey root);

// A cursor on one key, in the manner of the registry objects the program's code expects. A key path that starts
// with "\" is taken from the root, any other from the current key. Reads of missing values or of values of the
// wrong type give ok = false and an empty result; they never throw.
class TRegistry {
public:
    explicit TRegistry(TRootKey root = TRootKey::CurrentUser);

    TRootKey rootKey() const { return m_root; }
    // Opens for writing; a key below HKEY_LOCAL_MACHINE is always denied.
    bool openKey(const QString& key, bool canCreate);
    bool openKeyReadOnly(const QString& key);
    void closeKey();
    QString currentPath() const { return m_current; }
    QString lastError() const { return m_error; }

    bool keyExists(const QString& key) const;
    QStringList keyNames() const;
    QStringList valueNames() const;
    bool valueExists(const QString& name) const;
    TRegDataType dataType(const QString& name) const;

    QString readString(const QString& name, bool* ok = nullptr) const; // string or expandable string
    qint32 readInteger(const QString& name, bool* ok = nullptr) const;
    bool readBool(const QString& name, bool* ok = nullptr) const; // an integer, non-zero is true
    QByteArray readBinaryData(const QString& name, bool* ok = nullptr) const;

    bool writeString(const QString& name, const QString& value);
    bool writeExpandString(const QString& name, const QString& value);
    bool writeInteger(const QString& name, qint32 value);
    bool writeBool(const QString& name, bool value);
    bool writeBinaryData(const QString& name, const QByteArray& data);
    bool createKey(const QString& key);
    bool deleteKey(const QString& key);
    bool deleteValue(const QString& name);

private:
    QString resolve(const QString& key) const;
    bool read(const QString& name, TRegDataType a, TRegDataType b, TRegValue* out) const;
    bool write(const QString& name, const TRegValue& value);

    TRootKey m_root;
    QString m_current;
    bool m_writable = false;
    mutable QString m_error;
};

} // namespace kivo
