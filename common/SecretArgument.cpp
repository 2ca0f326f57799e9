#include "common/SecretArgument.h"

#include <cstring>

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
