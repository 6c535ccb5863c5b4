#include "platform/textinput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string textInputTooLarge()
{
    return "larger than " + std::to_string(maxTextInputBytes / (1024 * 1024)) + " MiB";
}

std::string textInputRefusal(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return "not a plain file";
    if (info.st_size > maxTextInputBytes)
        return textInputTooLarge();
    return std::string();
}

FILE *openTextInput(const char *path, std::string *why)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
        *why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        *why = std::strerror(EISDIR);
    else
        *why = textInputRefusal(info);
    FILE *file = nullptr;
    if (why->empty() && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    if (!file) {
        if (why->empty())
            *why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
