#include "common/SecretArgument.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString TakeSecretArgument(int argc, char *argv[], int index)
{
    if (argv == nullptr || index < 1 || index >= argc || argv[index] == nullptr)
        return {};
    char *argument = argv[index];
    const std::size_t length = std::strlen(argument);
    const QString secret = QString::fromLocal8Bit(argument, static_cast<qsizetype>(length));
    // Not memset: a store into memory the compiler believes dead could be left out. The
    // arguments stay in use by the process, but the volatile pointer makes the intent certain.
    volatile char *bytes = argument;
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = '\0';
    return secret;
}

namespace {

// A pipe holds this much before a writer would block; the secret is written before the reader
// exists, so it must fit.
constexpr std::size_t kChannelCapacity = 64 * 1024;

} // namespace

std::optional<QString> TakeSecretFromChannel()
{
    const QByteArray named = qgetenv(kSecretChannelVariable);
    if (named.isNull())
        return std::nullopt;
    ::unsetenv(kSecretChannelVariable);
    bool isNumber = false;
    const int fd = named.toInt(&isNumber);
    if (!isNumber || fd < 0)
        return std::nullopt;
    struct stat st {};
    // Only a pipe or a regular file: a terminal or a socket named by mistake must not block us.
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode)))
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        if (static_cast<std::size_t>(bytes.size()) > kChannelCapacity)
            break;
    }
    ::close(fd);
    const QString secret = QString::fromUtf8(bytes);
    volatile char *wipe = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        wipe[i] = '\0';
    return secret;
}

TSecretChannel::~TSecretChannel()
{
    Release();
}

bool TSecretChannel::Open(const QString &secret)
{
    Release();
    QByteArray bytes = secret.toUtf8();
    if (static_cast<std::size_t>(bytes.size()) > kChannelCapacity / 2)
        return false;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fds[1], bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        written += put;
    }
    volatile char *wipe = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        wipe[i] = '\0';
    ::close(fds[1]);
    // The read end alone is handed on; the started program finds it by its number.
    if (written != bytes.size() || ::fcntl(fds[0], F_SETFD, 0) != 0) {
        ::close(fds[0]);
        return false;
    }
    m_readFd = fds[0];
    return true;
}

void TSecretChannel::AddTo(QProcessEnvironment &environment) const
{
    if (m_readFd >= 0)
        environment.insert(QString::fromLatin1(kSecretChannelVariable), QString::number(m_readFd));
}

void TSecretChannel::Release()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_readFd = -1;
}
