/*
 * Keeps registry keys and typed values in a JSON file and gives cursor-style access to them.
 * TRegistryStore holds the parsed file in m_keys, a map sorted by case-folded path and guarded by
 * m_mutex, and answers reads from it. Changes pass through modify, which takes a file lock, parses
 * the file again, applies a callback, writes the result and only then replaces the map. TRegistry
 * holds no values itself, just a root, a current path, a write flag and the last error, and asks
 * the store of its root. A store that was never opened is empty and read-only.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/ErrorOut.h"
#include "platform/FileLock.h"
#include "platform/PlatformLog.h"
#include "platform/PosixIo.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cmath>

namespace kivo {

namespace {

const QLatin1String kFormat("kivo-registry/1");

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// The JSON kind decides the registry kind: a string is String, a number or boolean is Integer, and
// an object with the single member "expand" or "binary" is one of the other two. Null, arrays and
// other objects give false and leave *out alone.
bool parseValue(const QJsonValue& v, TRegValue* out)
{
    if (v.isString()) {
        *out = TRegValue::string(v.toString());
        return true;
    }
    if (v.isBool()) {
        *out = TRegValue::integer(v.toBool() ? 1 : 0);
        return true;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // JSON numbers arrive as double, so whole value and qint32 range are checked before the
        // cast: 7.0 passes, 7.5 and 2147483648 are refused. Casting a double that is out of range
        // would be undefined.
        if (std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0)
            return false;
        *out = TRegValue::integer(qint32(d));
        return true;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.size() != 1)
            return false;
        if (o.contains(QLatin1String("expand")) && o.value(QLatin1String("expand")).isString()) {
            *out = TRegValue::expandString(o.value(QLatin1String("expand")).toString());
            return true;
        }
        if (o.contains(QLatin1String("binary")) && o.value(QLatin1String("binary")).isString()) {
            const QByteArray hex = o.value(QLatin1String("binary")).toString().toLatin1();
            // QByteArray::fromHex skips characters that are not hex digits instead of failing, so
            // even length and digits are checked first. "0aFF" gives the bytes 0A and FF; "0aF"
            // and "0aFG" are refused.
            if (hex.size() % 2 != 0)
                return false;
            for (char c : hex)
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    return false;
            *out = TRegValue::binary(QByteArray::fromHex(hex));
            return true;
        }
    }
    return false;
}

// The inverse of parseValue, so the two must change together. A boolean read from the file is
// written back as the number 1 or 0, since the store knows no boolean kind.
QJsonValue toJson(const TRegValue& v)
{
    switch (v.Type) {
    case TRegDataType::String:
        return v.Text;
    case TRegDataType::ExpandString:
        return QJsonObject {{QStringLiteral("expand"), v.Text}};
    case TRegDataType::Integer:
        return v.Integer;
    case TRegDataType::Binary:
        return QJsonObject {{QStringLiteral("binary"), QString::fromLatin1(v.Data.toHex().toUpper())}};
    case TRegDataType::Unknown:
        break;
    }
    return QJsonValue();
}

// Parses a registry file; false with *error for a malformed one (keys then empty).
bool parseDocument(const QByteArray& bytes, TRegistryStore::KeyMap& keys, QString* error, const QString& file)
{
    keys.clear();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError)
        return failWith(error, QStringLiteral("%1: %2 at offset %3").arg(file, pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        return failWith(error, QStringLiteral("%1: not a JSON object").arg(file));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != kFormat)
        return failWith(error, QStringLiteral("%1: format is not %2").arg(file, kFormat));
    const QJsonValue keysValue = root.value(QLatin1String("keys"));
    if (!keysValue.isObject())
        return failWith(error, QStringLiteral("%1: \"keys\" is not an object").arg(file));
    const QJsonObject keysObject = keysValue.toObject();
    for (auto it = keysObject.begin(); it != keysObject.end(); ++it) {
        const QString path = TRegistryStore::normalizeKey(it.key());
        if (!it.value().isObject())
            return failWith(error, QStringLiteral("%1: key \"%2\" is not an object").arg(file, it.key()));
        TRegistryStore::KeyData& data = keys[fold(path)];
        if (data.Path.isEmpty())
            data.Path = path;
        const QJsonObject values = it.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v) {
            TRegValue value;
            if (!parseValue(v.value(), &value)) {
                qCWarning(lcKivoPlatform)
                    << file << ": value" << v.key() << "of key" << path << "has an unsupported kind and is skipped";
                continue;
            }
            bool replaced = false;
            for (auto& existing : data.Values)
                if (existing.first.compare(v.key(), Qt::CaseInsensitive) == 0) {
                    existing.second = value;
                    replaced = true;
                }
            if (!replaced)
                data.Values.append({v.key(), value});
        }
    }
    return true;
}

// Path, not the folded map key, goes into the file, so the spelling survives a round trip. Keys
// that exist only through a deeper key have no entry and are not written.
QByteArray serialize(const TRegistryStore::KeyMap& keys)
{
    QJsonObject keysObject;
    for (const auto& data : keys) {
        QJsonObject values;
        for (const auto& v : data.Values)
            values.insert(v.first, toJson(v.second));
        keysObject.insert(data.Path, values);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), QString(kFormat));
    root.insert(QStringLiteral("keys"), keysObject);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A key exists when it is stored or when a key below it is.
bool keyExistsIn(const TRegistryStore::KeyMap& keys, const QString& folded)
{
    if (folded.isEmpty() || keys.contains(folded))
        return true;
    const QString prefix = folded + QLatin1Char('\\');
    // All paths below a key share the prefix and lie together in the sorted map, so the first
    // entry at or after it decides. The separator in the prefix keeps "soft" from being found
    // through "software\x".
    const auto it = keys.lowerBound(prefix);
    return it != keys.end() && it.key().startsWith(prefix);
}

} // namespace

QString TRegistryStore::normalizeKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

void TRegistryStore::open(const QString& nativeFile, bool readOnly)
{
    {
        // The lock ends with this block because reload takes the same mutex, and a std::mutex must
        // not be locked twice by one thread.
        std::lock_guard lock(m_mutex);
        m_file = nativeFile;
        m_readOnly = readOnly;
    }
    reload();
}

void TRegistryStore::close()
{
    std::lock_guard lock(m_mutex);
    m_file.clear();
    m_readOnly = true;
    m_loadError.clear();
    m_keys.clear();
}

void TRegistryStore::reload()
{
    std::lock_guard lock(m_mutex);
    m_keys.clear();
    m_loadError.clear();
    if (m_file.isEmpty())
        return;
    if (!QFileInfo::exists(m_file))
        return;
    QByteArray bytes;
    if (!io::readFile(m_file, &bytes, &m_loadError)) {
        qCWarning(lcKivoPlatform).noquote() << m_loadError;
        return;
    }
    if (!parseDocument(bytes, m_keys, &m_loadError, m_file)) {
        qCWarning(lcKivoPlatform).noquote() << "Registry file read as empty:" << m_loadError;
        // Parsing can stop at a bad key after earlier ones were added, so the partial map is
        // dropped.
        m_keys.clear();
    }
}

bool TRegistryStore::refresh()
{
    std::lock_guard lock(m_mutex);
    if (m_file.isEmpty())
        return false;
    QByteArray bytes;
    // Parsed into a local map so that a failure leaves m_keys and m_loadError as they were;
    // reload, by contrast, empties both first.
    KeyMap keys;
    QString error;
    if (!io::readFile(m_file, &bytes, &error) || !parseDocument(bytes, keys, &error, m_file)) {
        qCWarning(lcKivoPlatform).noquote() << "Registry file kept as read before:" << error;
        return false;
    }
    m_keys = std::move(keys);
    m_loadError.clear();
    return true;
}

QString TRegistryStore::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

bool TRegistryStore::isReadOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_readOnly;
}

QString TRegistryStore::loadError() const
{
    std::lock_guard lock(m_mutex);
    return m_loadError;
}

// The caller must hold m_mutex; calling keyExists from inside a locked section would lock it a
// second time.
bool TRegistryStore::keyExistsLocked(const QString& folded) const
{
    return keyExistsIn(m_keys, folded);
}

bool TRegistryStore::keyExists(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return keyExistsLocked(fold(normalizeKey(key)));
}

QStringList TRegistryStore::subKeys(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QString path = normalizeKey(key);
    // For the root the prefix is empty, so the scan takes in the whole map. For Soft it is
    // "soft\", and 5 characters are cut from the front of each stored path.
    const QString prefix = path.isEmpty() ? QString() : fold(path) + QLatin1Char('\\');
    const qsizetype originalPrefix = path.isEmpty() ? 0 : path.size() + 1;
    QMap<QString, QString> names; // folded -> first spelling
    for (auto it = m_keys.lowerBound(prefix); it != m_keys.end() && it.key().startsWith(prefix); ++it) {
        // Case folding keeps the length of these names in practice; read the spelling from the stored path.
        const QString rest = it.value().Path.mid(originalPrefix);
        // Only the next part counts, so a\b\c and a\b\d below a give b once. The child is empty
        // for an entry stored for the root itself, whose path is empty.
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(fold(child)))
            names.insert(fold(child), child);
    }
    QStringList out = names.values();
    std::sort(out.begin(), out.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QStringList TRegistryStore::valueNames(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    const auto it = m_keys.constFind(fold(normalizeKey(key)));
    if (it != m_keys.constEnd())
        for (const auto& v : it.value().Values)
            names.append(v.first);
    return names;
}

bool TRegistryStore::value(const QString& key, const QString& name, TRegValue* out) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_keys.constFind(fold(normalizeKey(key)));
    if (it == m_keys.constEnd())
        return false;
    for (const auto& v : it.value().Values)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            if (out)
                *out = v.second;
            return true;
        }
    return false;
}

// Runs one change as a transaction. The callback gets the keys as just read from the file and
// returns false to abandon the change, which leaves m_file and m_keys as they were. It runs with
// m_mutex held, so it must work on its argument and not call store methods that lock.
template <class F> bool TRegistryStore::modify(F&& change, QString* error)
{
    std::lock_guard lock(m_mutex);
    if (m_readOnly || m_file.isEmpty())
        return failWith(error, QStringLiteral("Access denied: this registry is read-only"));
    // The lock object lives until the function returns, so reading, changing and writing are one
    // step for other instances that take the same lock.
    const TFileLock fileLock(TFileLock::lockPathFor(m_file));
    if (!fileLock.isLocked())
        return failWith(error, fileLock.errorText());

    // Start from what is on disk now: another instance may have written since we read.
    KeyMap keys;
    if (QFileInfo::exists(m_file)) {
        QByteArray bytes;
        if (!io::readFile(m_file, &bytes, error))
            return false;
        QString parseError;
        if (!parseDocument(bytes, keys, &parseError, m_file)) {
            // Keep the damaged file for the user before it is replaced.
            const QString backup = m_file + QStringLiteral(".bad");
            QString copyError;
            // If the copy fails, the change is refused, because going on would overwrite the only
            // copy of the damaged data. The backup name is fixed, so just one is kept.
            if (!WriteFileAtomically(backup, bytes, &copyError, 0600))
                return failWith(
                    error, QStringLiteral("%1 is damaged and cannot be saved aside: %2").arg(m_file, copyError));
            qCWarning(lcKivoPlatform).noquote()
                << "Damaged registry file" << m_file << "saved as" << backup << "and started anew:" << parseError;
            keys.clear();
        }
    }
    if (!change(keys, error))
        return false;
    if (!WriteFileAtomically(m_file, serialize(keys), error, 0600))
        return false;
    // Memory follows only after the write succeeded, so a failed write does not show up in later
    // reads. The new map also brings in what another instance wrote since the last read.
    m_keys = std::move(keys);
    m_loadError.clear();
    return true;
}

bool TRegistryStore::createKey(const QString& key, QString* error)
{
    const QString path = normalizeKey(key);
    // The root exists by definition, so this succeeds without touching the file, even in a
    // read-only store.
    if (path.isEmpty())
        return true;
    return modify(
        [&](KeyMap& keys, QString*) {
            KeyData& d = keys[fold(path)];
            if (d.Path.isEmpty())
                d.Path = path;
            return true;
        },
        error);
}

bool TRegistryStore::setValue(const QString& key, const QString& name, const TRegValue& value, QString* error)
{
    if (value.Type == TRegDataType::Unknown)
        return failWith(error, QStringLiteral("A registry value needs a kind"));
    const QString path = normalizeKey(key);
    // Creates the key when it is missing. A value found under another case keeps its stored name,
    // and the new value may be of another kind than the old one.
    return modify(
        [&](KeyMap& keys, QString*) {
            KeyData& d = keys[fold(path)];
            if (d.Path.isEmpty())
                d.Path = path;
            for (auto& v : d.Values)
                if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
                    v.second = value;
                    return true;
                }
            d.Values.append({name, value});
            return true;
        },
        error);
}

bool TRegistryStore::deleteValue(const QString& key, const QString& name, QString* error)
{
    const QString folded = fold(normalizeKey(key));
    return modify(
        [&](KeyMap& keys, QString* err) {
            auto it = keys.find(folded);
            if (it != keys.end()) {
                const qsizetype removed = it->Values.removeIf(
                    [&](const auto& v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
                if (removed > 0)
                    return true;
            }
            return failWith(err, QStringLiteral("No value \"%1\" in key \"%2\"").arg(name, key));
        },
        error);
}

bool TRegistryStore::deleteKey(const QString& key, QString* error)
{
    const QString folded = fold(normalizeKey(key));
    if (folded.isEmpty())
        return failWith(error, QStringLiteral("The root key cannot be deleted"));
    return modify(
        [&](KeyMap& keys, QString* err) {
            const QString prefix = folded + QLatin1Char('\\');
            qsizetype removed = 0;
            QString removedPath;
            // The range holds all paths that begin with the folded name, including siblings that
            // must stay. Deleting "a" from "a", "a b" and "a\c" meets "a b" in the middle, as a
            // blank sorts before the backslash, so the scan steps over it instead of stopping.
            for (auto it = keys.lowerBound(folded); it != keys.end() && it.key().startsWith(folded);) {
                if (it.key() == folded || it.key().startsWith(prefix)) {
                    removedPath = it.value().Path;
                    it = keys.erase(it);
                    ++removed;
                } else {
                    ++it;
                }
            }
            if (removed == 0)
                return failWith(err, QStringLiteral("No key \"%1\"").arg(key));
            // The parent stays, even when it existed only through the deleted key.
            const int depth = int(folded.count(QLatin1Char('\\')));
            // For a\b\c the depth is 2, and parts 0 to 1 of the removed path give a\b in its
            // stored spelling. Depth 0 means a top-level key, whose parent is the root and needs
            // no entry.
            if (depth > 0) {
                const QString parentPath = removedPath.section(QLatin1Char('\\'), 0, depth - 1);
                const QString parentFolded = fold(parentPath);
                if (!keyExistsIn(keys, parentFolded))
                    keys.insert(parentFolded, KeyData {parentPath, {}});
            }
            return true;
        },
        error);
}

// --- TRegistry ---

TRegistry::TRegistry(TRootKey root)
    : m_root(root)
{ }

// With Software\App current, Reader gives Software\App\Reader, \Reader gives Reader, and an empty
// key gives Software\App itself.
QString TRegistry::resolve(const QString& key) const
{
    if (key.startsWith(QLatin1Char('\\')) || m_current.isEmpty())
        return TRegistryStore::normalizeKey(key);
    return TRegistryStore::normalizeKey(m_current + QLatin1Char('\\') + key);
}

bool TRegistry::openKey(const QString& key, bool canCreate)
{
    TRegistryStore& store = RegistryStore(m_root);
    if (m_root == TRootKey::LocalMachine || store.isReadOnly()) {
        m_error = QStringLiteral("Access denied: %1 cannot be opened for writing").arg(key);
        return false;
    }
    const QString path = resolve(key);
    if (!store.keyExists(path)) {
        if (!canCreate) {
            m_error = QStringLiteral("Key \"%1\" does not exist").arg(path);
            return false;
        }
        if (!store.createKey(path, &m_error))
            return false;
    }
    // The cursor is a path, not a handle. If the key is deleted later, reads find nothing and the
    // next write creates it again through setValue.
    m_current = path;
    m_writable = true;
    return true;
}

bool TRegistry::openKeyReadOnly(const QString& key)
{
    const QString path = resolve(key);
    if (!RegistryStore(m_root).keyExists(path)) {
        m_error = QStringLiteral("Key \"%1\" does not exist").arg(path);
        return false;
    }
    m_current = path;
    m_writable = false;
    return true;
}

// Afterwards the cursor is at the root: reads look there and relative paths start there, while
// value writes are denied.
void TRegistry::closeKey()
{
    m_current.clear();
    m_writable = false;
}

bool TRegistry::keyExists(const QString& key) const
{
    return RegistryStore(m_root).keyExists(resolve(key));
}

QStringList TRegistry::keyNames() const
{
    return RegistryStore(m_root).subKeys(m_current);
}

QStringList TRegistry::valueNames() const
{
    return RegistryStore(m_root).valueNames(m_current);
}

bool TRegistry::valueExists(const QString& name) const
{
    return RegistryStore(m_root).value(m_current, name, nullptr);
}

// Unknown means the value is missing, since neither parseValue nor setValue lets a value of that
// kind into the store.
TRegDataType TRegistry::dataType(const QString& name) const
{
    TRegValue v;
    return RegistryStore(m_root).value(m_current, name, &v) ? v.Type : TRegDataType::Unknown;
}

// Common path of the typed reads. Two kinds are accepted for readString; the others pass the same
// one twice. After a mismatch *out is already filled, so callers must go by the result. A success
// leaves m_error as it was, so an old message can still stand there.
bool TRegistry::read(const QString& name, TRegDataType a, TRegDataType b, TRegValue* out) const
{
    if (!RegistryStore(m_root).value(m_current, name, out)) {
        m_error = QStringLiteral("No value \"%1\" in key \"%2\"").arg(name, m_current);
        return false;
    }
    if (out->Type != a && out->Type != b) {
        m_error = QStringLiteral("Value \"%1\" in key \"%2\" is of another kind").arg(name, m_current);
        return false;
    }
    return true;
}

// An expandable string comes back as stored, with its variables not expanded.
QString TRegistry::readString(const QString& name, bool* ok) const
{
    TRegValue v;
    const bool good = read(name, TRegDataType::String, TRegDataType::ExpandString, &v);
    if (ok)
        *ok = good;
    return good ? v.Text : QString();
}

qint32 TRegistry::readInteger(const QString& name, bool* ok) const
{
    TRegValue v;
    const bool good = read(name, TRegDataType::Integer, TRegDataType::Integer, &v);
    if (ok)
        *ok = good;
    return good ? v.Integer : 0;
}

// False can mean zero, a missing value or another kind; ok tells zero from the other two.
bool TRegistry::readBool(const QString& name, bool* ok) const
{
    return readInteger(name, ok) != 0;
}

QByteArray TRegistry::readBinaryData(const QString& name, bool* ok) const
{
    TRegValue v;
    const bool good = read(name, TRegDataType::Binary, TRegDataType::Binary, &v);
    if (ok)
        *ok = good;
    return good ? v.Data : QByteArray();
}

bool TRegistry::write(const QString& name, const TRegValue& value)
{
    if (!m_writable) {
        m_error = QStringLiteral("Access denied: no key is open for writing");
        return false;
    }
    return RegistryStore(m_root).setValue(m_current, name, value, &m_error);
}

bool TRegistry::writeString(const QString& name, const QString& value)
{
    return write(name, TRegValue::string(value));
}

bool TRegistry::writeExpandString(const QString& name, const QString& value)
{
    return write(name, TRegValue::expandString(value));
}

bool TRegistry::writeInteger(const QString& name, qint32 value)
{
    return write(name, TRegValue::integer(value));
}

bool TRegistry::writeBool(const QString& name, bool value)
{
    return write(name, TRegValue::integer(value ? 1 : 0));
}

bool TRegistry::writeBinaryData(const QString& name, const QByteArray& data)
{
    return write(name, TRegValue::binary(data));
}

// Needs no key open for writing, as m_writable guards values only; the store still refuses when it
// is read-only. The cursor does not move to the new key.
bool TRegistry::createKey(const QString& key)
{
    if (m_root == TRootKey::LocalMachine) {
        m_error = QStringLiteral("Access denied: HKEY_LOCAL_MACHINE is read-only");
        return false;
    }
    return RegistryStore(m_root).createKey(resolve(key), &m_error);
}

// An empty key resolves to the current one, so this deletes the key the cursor is on, and the
// cursor keeps its path. At the root the store refuses.
bool TRegistry::deleteKey(const QString& key)
{
    if (m_root == TRootKey::LocalMachine) {
        m_error = QStringLiteral("Access denied: HKEY_LOCAL_MACHINE is read-only");
        return false;
    }
    return RegistryStore(m_root).deleteKey(resolve(key), &m_error);
}

bool TRegistry::deleteValue(const QString& name)
{
    if (!m_writable) {
        m_error = QStringLiteral("Access denied: no key is open for writing");
        return false;
    }
    return RegistryStore(m_root).deleteValue(m_current, name, &m_error);
}

} // namespace kivo
