/*
 * Writes a file under a temporary name and renames it into place once it is complete. The calls
 * run open(), then write() as often as needed, then finish() to publish or abandon() to give up.
 * The destructor only closes, so a fragment that met neither stays on disk. m_size counts the
 * bytes accepted and outlives the closing, since abandon() decides by it.
 */
#include "scriptrunner/historyfile.h"

#include "platform/filemode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(int err)
{
    return std::strerror(err);
}

} // namespace

HistoryFile::HistoryFile(std::string path)
    : m_path(std::move(path)), m_fragment(m_path + fragmentSuffix)
{
}

HistoryFile::~HistoryFile()
{
    close(nullptr);
}

bool HistoryFile::open(std::string *error)
{
    struct stat info;
    // lstat() looks at a link itself instead of its target; when it fails, as for a name not there
    // yet, the open goes on.
    if (lstat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *error = S_ISLNK(info.st_mode) ? reason(ELOOP) : "not a plain file";
        return false;
    }
    // A fragment of an earlier run goes; a link standing there is removed
    // itself, never followed.
    if (unlink(m_fragment.c_str()) != 0 && errno != ENOENT) {
        *error = reason(errno);
        return false;
    }
    // O_EXCL makes this fail if something took the name again after the unlink().
    const int fd =
        ::open(m_fragment.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    m_file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!m_file) {
        *error = reason(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return true;
}

bool HistoryFile::write(const uint8_t *data, size_t n, std::string *error)
{
    if (!m_file || std::fwrite(data, 1, n, m_file) != n) {
        *error = reason(m_file ? errno : EBADF);
        return false;
    }
    m_size += static_cast<long>(n);
    return true;
}

bool HistoryFile::close(std::string *error)
{
    if (!m_file)
        return true;
    // fclose() writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even on failure, hence the null in both cases.
    const bool ok = std::fclose(m_file) == 0;
    if (!ok && error)
        *error = reason(errno);
    m_file = nullptr;
    return ok;
}

bool HistoryFile::finish(std::string *error)
{
    if (!m_file) {
        *error = reason(EBADF);
        return false;
    }
    // A copy made read-only, or kept from the group, stays so.
    if (const int err = keepModeOf(m_path.c_str(), fileno(m_file))) {
        *error = reason(err);
        close(nullptr);
        return false;
    }
    // Renaming before a successful close could put a truncated file over the earlier copy.
    if (!close(error))
        return false;
    if (std::rename(m_fragment.c_str(), m_path.c_str()) != 0) {
        *error = reason(errno);
        return false;
    }
    return true;
}

bool HistoryFile::abandon()
{
    close(nullptr);
    if (m_size > 0)
        return true;
    unlink(m_fragment.c_str());
    return false;
}
