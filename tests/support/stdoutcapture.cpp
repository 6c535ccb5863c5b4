/*
 * Redirects descriptor 1 to a temporary file; the first text() restores it and reads the file, and
 * later calls return the same bytes.
 */
#include "tests/support/stdoutcapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char name[] = "/tmp/tervane-stdout-XXXXXX";
    m_file = mkstemp(name);
    if (m_file < 0)
        return;
    unlink(name);
    m_saved = dup(STDOUT_FILENO);
    dup2(m_file, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    text();
}

QByteArray StdoutCapture::text()
{
    if (m_file < 0)
        return m_text;
    // Buffered output belongs to the capture, so it goes out before descriptor 1 is switched back.
    std::fflush(stdout);
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
    lseek(m_file, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = read(m_file, chunk, sizeof chunk)) > 0)
        m_text.append(chunk, int(n));
    close(m_file);
    m_file = -1;
    return m_text;
}
