#ifndef HISTORYFILE_H
#define HISTORYFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The local copy of one device file while it arrives. It is written under
// its name with ".incomplete" added and takes its own name only once it is
// whole, so that a download that fails midway leaves an earlier copy as it
// was and a fragment that says what it is; the whole copy takes the access
// rights of the one it replaces. A link or anything else but a
// plain file standing at the name is refused: the device picks the names.
// Plain C I/O, one thread; failures are returned with their reason.
class HistoryFile
{
public:
    explicit HistoryFile(std::string path);
    ~HistoryFile();
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;

    static constexpr const char *fragmentSuffix = ".incomplete";

    bool open(std::string *error);
    bool write(const uint8_t *data, size_t n, std::string *error);
    // Closes the file and puts it under its own name.
    bool finish(std::string *error);
    // Closes a file that cannot be made whole; a fragment without any byte
    // is removed. True when a fragment is kept.
    bool abandon();

    const std::string &path() const { return m_path; }
    const std::string &fragmentPath() const { return m_fragment; }
    long size() const { return m_size; }

private:
    bool close(std::string *error);

    const std::string m_path;
    const std::string m_fragment;
    FILE *m_file = nullptr;
    long m_size = 0;
};

#endif
