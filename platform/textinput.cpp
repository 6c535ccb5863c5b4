/*
 * Opens input files for reading and turns unsuitable ones away before a byte is read. The checks
 * run on the opened descriptor, so the file judged is the one read, even if the path changes
 * meanwhile. An empty reason string stands for acceptance.
 */
#include "platform/textinput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string inputTooLarge(long long maxBytes)
{
    // The largest unit that divides evenly is used: 1572864 gives "1536 KiB", 1536 gives "1536
    // bytes".
    if (maxBytes % (1024 * 1024) == 0)
        return "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
    if (maxBytes % 1024 == 0)
        return "larger than " + std::to_string(maxBytes / 1024) + " KiB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

std::string textInputTooLarge()
{
    return inputTooLarge(maxTextInputBytes);
}

std::string inputRefusal(const struct stat &info, long long maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return "not a plain file";
    if (info.st_size > maxBytes)
        return inputTooLarge(maxBytes);
    return std::string();
}

std::string textInputRefusal(const struct stat &info)
{
    return inputRefusal(info, maxTextInputBytes);
}

int openBoundedInput(const char *path, long long maxBytes, std::string *why)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
        *why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        *why = std::strerror(EISDIR);
    else
        *why = inputRefusal(info, maxBytes);
    // Clears O_NONBLOCK, which only the open needed; F_SETFL leaves the access mode alone.
    if (why->empty() && fcntl(fd, F_SETFL, 0) != 0)
        *why = std::strerror(errno);
    if (!why->empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE *openTextInput(const char *path, std::string *why)
{
    const int fd = openBoundedInput(path, maxTextInputBytes, why);
    if (fd < 0)
        return nullptr;
    // The stream owns the descriptor only once fdopen succeeds, so a failure has to close it here.
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        *why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
