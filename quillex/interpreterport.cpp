// The commands that make lines, search ports and send files.
#include "quillex/interpreter.h"

#include "platform/blocksender.h"
#include "platform/lasterror.h"
#include "quillex/errortable.h"
#include "quillex/ioline.h"

#include <chrono>

#include <cstdlib>
#include <cstring>

namespace {

const size_t pathLimit = 127;
// How long flashx waits for the bootloader's '.' after a block: this much
// silence, or this many other bytes, and the flashing has failed.
const int ackSilentReads = 30;
const int ackStrayBytes = 1024;
// What a file's send may take beyond its time on the line and its pauses.
const long long sendSlackUs = 1000000;

// "/ld ms" and "/cd ms" in either order; -1 counts as not given.
void readDelays(const std::string &text, long *lineDelay, long *charDelay)
{
    char key[2][32] = {};
    long value[2] = {-1, -1};
    const int got =
        std::sscanf(text.c_str(), "%31s %ld %31s %ld", key[0], &value[0], key[1], &value[1]);
    for (int i = 0; i < 2 && got >= 2 * (i + 1); ++i) {
        long v = value[i] == -1 ? 0 : value[i];
        if (std::strcmp(key[i], "/ld") == 0)
            *lineDelay = v;
        else if (std::strcmp(key[i], "/cd") == 0)
            *charDelay = v;
    }
}

} // namespace

IOline *Interpreter::newLine()
{
    io[curIo].reset(m_makeLine(errorText));
    IOline *l = line();
    if (l->errorTable && !l->errorTable->loadNote().empty())
        std::fputs(l->errorTable->loadNote().c_str(), m_err);
    l->onOptionNotes = [this](const std::string &err, const std::string &out) {
        std::fputs(err.c_str(), m_err);
        std::fputs(out.c_str(), m_out);
        std::fflush(m_out);
    };
    return l;
}

IOline *Interpreter::lineForSending(bool argumentRead)
{
    IOline *l = needLine();
    if (!l)
        return nullptr;
    ok = 0;
    return argumentRead ? l : nullptr;
}

FILE *Interpreter::openSource(const std::string &path)
{
    FILE *file = openForReading(path.c_str());
    if (!file)
        std::fprintf(m_out, "No file %s", path.c_str());
    return file;
}

void Interpreter::sayOptionsTooLong()
{
    std::fprintf(m_out, "Options longer than %zu characters\n", optionLimit);
}

std::string Interpreter::withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int Interpreter::cmdIopatch()
{
    const std::string word = script.readWord(255);
    if (word == "CLOSE") {
        if (line())
            line()->closeLine();
        io[curIo].reset();
        return 1;
    }
    if (word != "COM") {
        io[curIo].reset();
        ok = 0;
        return 0;
    }
    std::string options;
    bool cut = false;
    script.readLine(optionLimit, &options, &cut);
    dropLine();
    ok = 0;
    if (cut) {
        sayOptionsTooLong();
        return 0;
    }
    newLine();
    if (line()->openLine(withoutLineEnd(options).c_str()) != 1) {
        reportLineError();
        io[curIo].reset();
        return 0;
    }
    ok = 1;
    return 1;
}

// Tries com1 to com8 through the port map; a port on which the answer comes
// back after the query stays open in the current slot.
int Interpreter::cmdFindport()
{
    const std::string word = script.readWord(255);
    dropLine();
    if (word != "COM") {
        ok = 0;
        return 0;
    }
    IOline *l = newLine();
    std::string options, query, answer;
    bool cut = false;
    ok = 0;
    if (!script.readUntil(':', optionLimit, &options, &cut))
        return 0;
    if (cut) {
        sayOptionsTooLong();
        return 0;
    }
    if (!readText(&query) || !readText(&answer))
        return 0;
    query.append("\r\0", 2);
    for (int port = 1; port <= 8 && !m_stop; ++port) {
        char optionString[160];
        std::snprintf(optionString, sizeof optionString, "-p com%d %s", port, options.c_str());
        if (l->openLine(optionString) != 1)
            continue;
        l->clearInput();
        l->writeBytes(query.data(), static_cast<int>(query.size()));
        // A port whose device streams other bytes without end is not the
        // one searched for: it must not hold the search for ever.
        const auto since = std::chrono::steady_clock::now();
        size_t at = 0;
        char byte;
        while (at < answer.size() && !m_stop && !talkedTooLong(since) && readOneByte(&byte) == 1)
            at = byte == answer[at] ? at + 1 : 0;
        if (at == answer.size()) {
            ok = 1;
            return 1;
        }
        l->closeLine();
    }
    return 0;
}

// Sends a file byte by byte. Every byte must go out, and the whole send may
// take the bytes' time on the line twice over, the pauses asked for and a
// second more: a peer that stops reading, or reads at a crawl, fails the
// command instead of holding the script for as long as the file is long.
int Interpreter::cmdSendfile()
{
    std::string path, rest;
    const bool read = readText(&path, pathLimit);
    script.readLine(optionLimit, &rest, nullptr);
    long lineDelay = 0, charDelay = 0;
    readDelays(rest, &lineDelay, &charDelay);
    IOline *l = lineForSending(read);
    FILE *file = l ? openSource(path) : nullptr;
    if (!file)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    long long allowedUs = sendSlackUs;
    bool failed = false;
    for (int c = std::getc(file); c != EOF && !m_stop && !failed; c = std::getc(file)) {
        if (c == '\r' || c == '\n') {
            pause(static_cast<int>(lineDelay));
            allowedUs += lineDelay * 1000;
        }
        allowedUs += 2 * l->charTimeUs();
        const char byte = static_cast<char>(c);
        if (std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start)
                .count() > allowedUs)
            failed = l->fail(lasterror::Timeout) == 0;
        else
            failed = l->writeBytes(&byte, 1) != 1;
        if (!failed) {
            pause(static_cast<int>(charDelay));
            allowedUs += charDelay * 1000;
        }
    }
    std::fclose(file);
    if (failed)
        reportLineError();
    ok = failed || m_stop ? 0 : 1;
    return ok;
}

// Sends the image through the bootloader, each byte on its own after the
// input is cleared. The wait for each block's '.' is bounded, so a silent or
// babbling bootloader fails the command instead of hanging the script.
int Interpreter::cmdFlashx()
{
    std::string path;
    IOline *l = lineForSending(readText(&path, pathLimit));
    FILE *file = l ? openSource(path) : nullptr;
    if (!file)
        return 0;
    l->clearInput();
    BlockSender sender;
    // A stop ends the image before its next block.
    sender.readImage = [&](char *buffer, size_t max) -> long {
        return m_stop ? 0 : static_cast<long>(std::fread(buffer, 1, max, file));
    };
    sender.sendBlock = [&](const char *block, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            l->clearInput();
            if (l->writeBytes(&block[i], 1) != 1) {
                reportLineError();
                return false;
            }
        }
        return true;
    };
    sender.readByte = [&](char *byte) { return readOneByte(byte) == 1; };
    sender.stopped = [&] { return m_stop.load(); };
    const BlockSender::Result result = sender.send({ackSilentReads, ackStrayBytes, -1});
    if (result == BlockSender::Unconfirmed)
        std::fprintf(m_out, "No acknowledgement\n");
    const bool complete = result == BlockSender::Done && !m_stop && std::feof(file);
    std::fclose(file);
    ok = complete ? 1 : 0;
    return ok;
}
