#include "platform/WindowMessages.h"

#include "platform/PosixIo.h"

#include "platform/PlatformLog.h"
#include "platform/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivo {

namespace {

// Registered numbers start where Windows starts them, so code that compares ranges keeps working.
constexpr TMessageId kFirstMessage = 0xC000;
constexpr char kMagic[8] = {'K', 'I', 'V', 'O', 'M', 'S', 'G', '1'};
constexpr int kMaxName = 255;
const QLatin1String kPrefix("msg-");
const QLatin1String kSuffix(".sock");

struct Registry {
    std::mutex mutex;
    QStringList names;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool makeAddress(const QString& path, sockaddr_un* addr, socklen_t* length)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(addr->sun_path)))
        return false;
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, native.constData(), size_t(native.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(native.size()) + 1);
    return true;
}

std::atomic<int> g_portCounter {0};

} // namespace

QByteArray EncodeWindowMessage(const QString& name, quint64 wParam, qint64 lParam)
{
    const QByteArray n = name.toUtf8();
    QByteArray out(kMagic, sizeof(kMagic));
    uchar buf[8];
    qToLittleEndian<quint16>(quint16(n.size()), buf);
    out.append(reinterpret_cast<const char*>(buf), 2);
    out.append(n);
    qToLittleEndian<quint64>(wParam, buf);
    out.append(reinterpret_cast<const char*>(buf), 8);
    qToLittleEndian<qint64>(lParam, buf);
    out.append(reinterpret_cast<const char*>(buf), 8);
    return out;
}

bool DecodeWindowMessage(const char* data, qsizetype size, QString* name, quint64* wParam, qint64* lParam)
{
    if (size < qsizetype(sizeof(kMagic)) + 2 || std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data) + sizeof(kMagic);
    const qsizetype nameLength = qFromLittleEndian<quint16>(p);
    if (nameLength == 0 || nameLength > kMaxName || size != qsizetype(sizeof(kMagic)) + 2 + nameLength + 16)
        return false;
    p += 2;
    // Instances send their names in UTF-8; other bytes are no message of ours.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *name = utf8(QByteArrayView(reinterpret_cast<const char*>(p), nameLength));
    if (utf8.hasError())
        return false;
    p += nameLength;
    *wParam = qFromLittleEndian<quint64>(p);
    *lParam = qFromLittleEndian<qint64>(p + 8);
    return true;
}

TMessageId RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty() || name.toUtf8().size() > kMaxName)
        return 0;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (qsizetype i = 0; i < r.names.size(); ++i)
        if (r.names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return kFirstMessage + TMessageId(i);
    r.names.append(name);
    return kFirstMessage + TMessageId(r.names.size() - 1);
}

QString RegisteredMessageName(TMessageId message)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (message < kFirstMessage || message - kFirstMessage >= TMessageId(r.names.size()))
        return QString();
    return r.names.at(qsizetype(message - kFirstMessage));
}

// Looks a received name up without registering it: a name nobody here registered concerns nobody here.
static TMessageId findMessage(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (qsizetype i = 0; i < r.names.size(); ++i)
        if (r.names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return kFirstMessage + TMessageId(i);
    return 0;
}

TMessagePort* TMessagePort::instance()
{
    static TMessagePort* port = [] {
        auto* p = new TMessagePort;
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [p] { p->close(); });
        return p;
    }();
    return port;
}

TMessagePort::~TMessagePort()
{
    close();
}

bool TMessagePort::open(QString* error)
{
    if (m_fd >= 0)
        return true;
    QString folderError;
    const QString folder = RuntimeFolder(&folderError);
    if (folder.isEmpty()) {
        if (error)
            *error = folderError;
        return false;
    }
    const QString path = folder + QLatin1Char('/') + kPrefix
        + QStringLiteral("%1-%2").arg(::getpid()).arg(g_portCounter.fetch_add(1)) + kSuffix;
    sockaddr_un addr;
    socklen_t length;
    if (!makeAddress(path, &addr, &length)) {
        if (error)
            *error = QStringLiteral("Socket path %1 is too long").arg(path);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot create a socket: %1").arg(io::errnoText(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)); // the kernel then tells us each sender
    ::unlink(addr.sun_path); // a socket of an earlier process with our pid
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        const int err = errno;
        ::close(fd);
        if (error)
            *error = QStringLiteral("Cannot listen on %1: %2").arg(path, io::errnoText(err));
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TMessagePort::readPending);
    return true;
}

void TMessagePort::close()
{
    if (m_fd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

void TMessagePort::readPending()
{
    for (;;) {
        char data[512];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec iov {data, sizeof(data)};
        msghdr msg {};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all read
        }
        bool ownUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                std::memcpy(&cred, CMSG_DATA(c), sizeof(cred));
                ownUser = cred.uid == ::geteuid();
            }
        QString name;
        quint64 wParam = 0;
        qint64 lParam = 0;
        if (!ownUser || (msg.msg_flags & MSG_TRUNC) || !DecodeWindowMessage(data, n, &name, &wParam, &lParam)) {
            qCWarning(lcKivoPlatform) << "Dropped a window message that is not from this user or is malformed";
            continue;
        }
        if (const TMessageId id = findMessage(name))
            Q_EMIT messageReceived(id, wParam, lParam);
    }
}

int BroadcastWindowMessage(TMessageId message, quint64 wParam, qint64 lParam, QString* error)
{
    const QString name = RegisteredMessageName(message);
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("Message %1 is not registered").arg(message);
        return -1;
    }
    QString folderError;
    const QString folder = RuntimeFolder(&folderError);
    if (folder.isEmpty()) {
        if (error)
            *error = folderError;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot create a socket: %1").arg(io::errnoText(errno));
        return -1;
    }
    const QByteArray payload = EncodeWindowMessage(name, wParam, lParam);
    const QStringList sockets
        = QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::System | QDir::Files | QDir::Hidden);
    int reached = 0;
    for (const QString& s : sockets) {
        sockaddr_un addr;
        socklen_t length;
        if (!makeAddress(folder + QLatin1Char('/') + s, &addr, &length))
            continue;
        ssize_t rc;
        do
            rc = ::sendto(fd, payload.constData(), size_t(payload.size()), MSG_DONTWAIT | MSG_NOSIGNAL,
                reinterpret_cast<sockaddr*>(&addr), length);
        while (rc < 0 && errno == EINTR);
        if (rc >= 0) {
            ++reached;
        } else if (errno == ECONNREFUSED) {
            ::unlink(addr.sun_path); // nobody listens any more: an instance that ended without closing
        } else if (errno != ENOENT) {
            qCWarning(lcKivoPlatform).noquote()
                << "Window message" << name << "not delivered to" << s << ":" << io::errnoText(errno);
        }
    }
    ::close(fd);
    return reached;
}

} // namespace kivo
