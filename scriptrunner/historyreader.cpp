#include "scriptrunner/historyreader.h"

#include "platform/syncevent.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const defaultFolder = "/history/";
// Record numbers are 16 bits on the wire; an offset past them would wrap to
// the start of the file and copy it again without end.
const unsigned lastRecordNumber = 0xFFFF;

// A device name as it may be shown on the console.
std::string printable(const std::string &name)
{
    std::string out;
    for (unsigned char c : name)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

HistoryReader::~HistoryReader() = default;

std::vector<uint8_t> HistoryReader::openRequest(const std::string &path)
{
    std::vector<uint8_t> f;
    f.reserve(path.size() + 5);
    f.push_back(slaveAddress);
    f.push_back(functionCode);
    f.push_back(static_cast<uint8_t>(path.size() + 2));
    f.push_back(0x01);
    for (char c : path)
        f.push_back(static_cast<uint8_t>(c));
    f.push_back(0x00);
    return f;
}

std::vector<uint8_t> HistoryReader::readRequest(unsigned recordNumber, unsigned length)
{
    std::vector<uint8_t> f;
    f.reserve(10);
    for (uint8_t b : {uint8_t(slaveAddress), uint8_t(functionCode), uint8_t(0x07), uint8_t(0x06),
                      uint8_t(0x00), uint8_t(0x20)})
        f.push_back(b);
    f.push_back(static_cast<uint8_t>(recordNumber >> 8));
    f.push_back(static_cast<uint8_t>(recordNumber & 0xFF));
    f.push_back(static_cast<uint8_t>(length >> 8));
    f.push_back(static_cast<uint8_t>(length & 0xFF));
    return f;
}

std::vector<uint8_t> HistoryReader::writeRequest(unsigned recordNumber, unsigned length,
                                                 const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> f;
    f.reserve(data.size() + 10);
    for (uint8_t b :
         {uint8_t(slaveAddress), uint8_t(functionCode), static_cast<uint8_t>(data.size() + 7),
          uint8_t(0x07), uint8_t(0x00), uint8_t(0x20)})
        f.push_back(b);
    f.push_back(static_cast<uint8_t>(recordNumber >> 8));
    f.push_back(static_cast<uint8_t>(recordNumber & 0xFF));
    f.push_back(static_cast<uint8_t>(length >> 8));
    f.push_back(static_cast<uint8_t>(length & 0xFF));
    for (uint8_t b : data)
        f.push_back(b);
    return f;
}

bool HistoryReader::isPlainName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool HistoryReader::openRemote(const std::string &path)
{
    std::printf("Opening: %s\r\n", printable(path).c_str());
    if (path.size() > maxPathLength) {
        // Its byte count would wrap and the frame carry another path.
        std::fprintf(stderr, "Path longer than %d characters: %s\r\n", int(maxPathLength),
                     printable(path).c_str());
        return false;
    }
    const std::vector<uint8_t> request = openRequest(path);
    uint8_t answer[18];
    return line.transaction(request.data(), static_cast<int>(request.size()), answer,
                            sizeof answer, maxTries) != 0;
}

int HistoryReader::readRecord(unsigned recordNumber, unsigned length, uint8_t *answer, int tries)
{
    const std::vector<uint8_t> request = readRequest(recordNumber, length);
    std::vector<uint8_t> in(length + 4);
    // The byte count covers the byte before the data and the data; the
    // answer's length bounds it by the record asked for.
    const int got = line.transaction(request.data(), static_cast<int>(request.size()), in.data(),
                                     static_cast<int>(in.size()), tries, 1);
    if (got < 4)
        return -1;
    const int count = in[2];
    std::memcpy(answer, in.data() + 4, static_cast<size_t>(count - 1));
    if (count > 1)
        sleepMs(1);
    return count - 1;
}

std::string HistoryReader::localName(const std::string &name)
{
    std::string local = name.substr(0, 8);
    if (!local.empty() && local.back() == '/')
        local.pop_back();
    return local;
}

bool HistoryReader::openLocal(const std::string &name)
{
    file = std::make_unique<HistoryFile>(localDir + localName(name));
    std::printf("FILE FOR WRITING: %s\r\n", file->path().c_str());
    std::fflush(stdout);
    std::string error;
    if (file->open(&error))
        return true;
    std::fprintf(stderr, "Cannot create %s: %s\r\n", file->path().c_str(), error.c_str());
    file.reset();
    return false;
}

// A record shorter than asked for ends the file only when the device then
// has nothing more: otherwise bytes are missing in the middle.
bool HistoryReader::downloadFile()
{
    if (!file)
        return false;
    std::printf("Reading\r\n");
    std::fflush(stdout);
    uint8_t record[recordLength];
    int last = recordLength;
    std::string failure;
    for (unsigned offset = 0; failure.empty(); offset += recordLength) {
        if (offset > lastRecordNumber) {
            failure = "longer than " + std::to_string(lastRecordNumber + 1) + " bytes, stopped";
            break;
        }
        const int n = readRecord(offset, recordLength, record, maxTries);
        if (n == 0) {
            if (file->finish(&failure))
                return true;
            std::fprintf(stderr, "Cannot write %s: %s\r\n", file->path().c_str(), failure.c_str());
            file->abandon();
            return false;
        }
        if (n < 0)
            failure = line.gone() ? "the port went away" : "no valid answer";
        else if (last < recordLength)
            failure = "a record of " + std::to_string(last) + " bytes in the middle";
        else if (!file->write(record, static_cast<size_t>(n), &failure))
            failure = "cannot write: " + failure;
        last = n;
    }
    const std::string kept = file->abandon() ? " (kept in " + file->fragmentPath() + ")" : "";
    std::fprintf(stderr, "INCOMPLETE FILE %s: %s after %ld bytes%s\r\n", file->path().c_str(),
                 failure.c_str(), file->size(), kept.c_str());
    return false;
}

int HistoryReader::run(int argc, char **argv)
{
    std::string folder = defaultFolder;
    if (argc > 2 && std::strcmp(argv[1], "-d") == 0)
        folder = argv[2];
    if (folder.size() > maxPathLength) {
        std::fprintf(stderr, "Path longer than %d characters: %s\r\n", int(maxPathLength),
                     printable(folder).c_str());
        return 1;
    }
    if (!line.openArgs(argv, argc)) {
        std::fprintf(stderr, "Cannot open the port: %s\r\n", line.errorString().c_str());
        return 1;
    }
    int failures = 0;
    for (unsigned offset = 0;; offset += recordLength) {
        if (line.gone())
            break;
        if (offset > lastRecordNumber) {
            std::fprintf(stderr, "The listing of %s is longer than %u bytes\r\n", folder.c_str(),
                         lastRecordNumber + 1);
            ++failures;
            break;
        }
        openRemote(folder);
        uint8_t record[recordLength];
        const int n = readRecord(offset, recordLength, record, maxTries);
        if (n == 0)
            break;
        if (n < 0) {
            std::fprintf(stderr, "Cannot read the listing of %s\r\n", folder.c_str());
            ++failures;
            break;
        }
        std::string name(reinterpret_cast<const char *>(record), static_cast<size_t>(n));
        name = name.substr(0, name.find('\0'));
        // The local file takes the name's first 8 characters; a folder's
        // trailing '/' is no part of it.
        std::string base = name;
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        if (!isPlainName(base)) {
            std::fprintf(stderr, "Refused file name from the device: %s\r\n",
                         printable(name).c_str());
            ++failures;
            continue;
        }
        // Two names that share their first 8 characters would write one
        // local file: the second would silently replace the first.
        if (!m_written.insert(localName(name)).second) {
            std::fprintf(stderr, "Skipped %s: its local name %s%s is taken by an earlier file\r\n",
                         printable(name).c_str(), localDir.c_str(), localName(name).c_str());
            ++failures;
            continue;
        }
        if (!openRemote(folder + name)) {
            std::fprintf(stderr, "Cannot open %s%s on the device\r\n", folder.c_str(),
                         printable(name).c_str());
            ++failures;
            break;
        }
        if (!openLocal(name) || !downloadFile())
            ++failures;
    }
    if (line.gone()) {
        std::fprintf(stderr, "The port %s went away\r\n", line.settings.portName.c_str());
        ++failures;
    }
    file.reset();
    line.close();
    std::fflush(stdout);
    return failures ? 1 : 0;
}
