/*
 * Copies the files listed in a device folder to local files by Modbus requests. Read requests
 * carry an offset but no path, so a path is opened before its records are read, and run() opens
 * the folder again for each listing entry because a file may have been opened in between. An entry
 * passes a name check, a check against m_written, a remote open and a local open before
 * downloadFile() copies it. Refused entries and failed copies are counted and passed over, while a
 * failed listing read or remote open ends the loop.
 */
#include "scriptrunner/historyreader.h"

#include "platform/syncevent.h"

#include <cstring>

namespace {

const char *const defaultFolder = "/history/";
// Record numbers are 16 bits on the wire; an offset past them would wrap to
// the start of the file and copy it again without end.
const unsigned lastRecordNumber = 0xFFFF;

// A device name as it may be shown on the console.
std::string printable(const std::string &name)
{
    std::string out;
    // Control bytes and those from 0x7F up become '?', so a device name cannot carry control
    // sequences to the console.
    for (unsigned char c : name)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}

std::string pathTooLong(const std::string &path)
{
    return "Path longer than " + std::to_string(int(HistoryReader::maxPathLength)) +
           " characters: " + printable(path);
}

} // namespace

HistoryReader::HistoryReader()
{
    // The callback keeps this, which stays valid because the object cannot be copied and owns the
    // line.
    line.onException = [this] { progress("Device ERROR\r\n"); };
}

HistoryReader::~HistoryReader() = default;

void HistoryReader::progress(const std::string &text) const
{
    // Calling an empty std::function would throw.
    if (onProgress)
        onProgress(text);
}

void HistoryReader::failure(const std::string &text) const
{
    if (onFailure)
        onFailure(text);
}

std::vector<uint8_t> HistoryReader::openRequest(const std::string &path)
{
    std::vector<uint8_t> f;
    f.reserve(path.size() + 5);
    f.push_back(slaveAddress);
    f.push_back(functionCode);
    // The count covers the type byte, the path and the closing zero: "/history/" with 9 characters
    // gives 11, in a frame of 14 bytes.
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
    // Both numbers go high byte first: record number 300 is sent as 0x01 0x2C.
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
    // A separator could lead the name out of the local folder. Bytes above 0x7F are accepted, and
    // printable() masks them in messages.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool HistoryReader::openRemote(const std::string &path, std::string *why)
{
    why->clear();
    if (path.size() > maxPathLength) {
        // Its byte count would wrap and the frame carry another path.
        *why = pathTooLong(path);
        return false;
    }
    const std::vector<uint8_t> request = openRequest(path);
    uint8_t answer[18];
    return line.transaction(request.data(), static_cast<int>(request.size()), answer,
                            sizeof answer, maxTries) != 0;
}

bool HistoryReader::openRemoteTold(const std::string &path)
{
    progress("Opening: " + printable(path) + "\r\n");
    std::string why;
    if (openRemote(path, &why))
        return true;
    if (!why.empty())
        failure(why + "\r\n");
    return false;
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
    // The count includes the one byte ahead of the data, so 11 means 10 data bytes copied from
    // in[4] on, and 1 means a record without data, which callers take as the end.
    const int count = in[2];
    std::memcpy(answer, in.data() + 4, static_cast<size_t>(count - 1));
    if (count > 1)
        sleepMs(1);
    return count - 1;
}

std::string HistoryReader::localName(const std::string &name)
{
    // The cut comes first: "12345678/" loses its slash by it, "1234/" by the step below.
    std::string local = name.substr(0, 8);
    if (!local.empty() && local.back() == '/')
        local.pop_back();
    return local;
}

bool HistoryReader::openLocal(const std::string &name, std::string *why)
{
    file = std::make_unique<HistoryFile>(localPath(name));
    std::string error;
    if (file->open(&error))
        return true;
    *why = "Cannot create " + file->path() + ": " + error;
    // With no file set, downloadFile() returns false at once instead of writing to one that never
    // opened.
    file.reset();
    return false;
}

// A record shorter than asked for ends the file only when the device then
// has nothing more: otherwise bytes are missing in the middle.
bool HistoryReader::downloadFile(std::string *why)
{
    if (!file)
        return false;
    uint8_t record[recordLength];
    // Length of the record before the current one; it starts full so that the first record passes
    // the gap test.
    int last = recordLength;
    std::string failure;
    // A file of 25 bytes gives 10, 10 and 5 bytes at offsets 0, 10 and 20, then 0 at 30, which
    // completes it. Data at 30 would show that the 5 bytes were not the last record. An answer of
    // 0 at offset 0 makes an empty local file.
    for (unsigned offset = 0; failure.empty(); offset += recordLength) {
        // The last offset asked for is 65530, as the next one, 65540, does not fit 16 bits.
        if (offset > lastRecordNumber) {
            failure = "longer than " + std::to_string(lastRecordNumber + 1) + " bytes, stopped";
            break;
        }
        const int n = readRecord(offset, recordLength, record, maxTries);
        if (n == 0) {
            if (file->finish(&failure))
                return true;
            *why = "Cannot write " + file->path() + ": " + failure;
            // The earlier copy still stands under its own name here, and the fragment is kept if
            // it holds any bytes.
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
    // abandon() runs before the message is built, since its result tells whether there is a
    // fragment to name.
    const std::string kept = file->abandon() ? " (kept in " + file->fragmentPath() + ")" : "";
    *why = "INCOMPLETE FILE " + file->path() + ": " + failure + " after " +
           std::to_string(file->size()) + " bytes" + kept;
    return false;
}

int HistoryReader::run(int argc, char **argv)
{
    std::string folder = defaultFolder;
    // The option counts only as the first argument. File names are appended to the folder
    // directly, so the value needs its own trailing '/', as the default has.
    if (argc > 2 && std::strcmp(argv[1], "-d") == 0)
        folder = argv[2];
    if (folder.size() > maxPathLength) {
        failure(pathTooLong(folder) + "\r\n");
        return 1;
    }
    const bool opened = line.openArgs(argv, argc) != 0;
    // Notes on the options are told before the result is looked at, so they appear even when the
    // port did not open.
    if (!line.optionNotes().err.empty())
        failure(line.optionNotes().err);
    if (!line.optionNotes().out.empty())
        progress(line.optionNotes().out);
    if (!opened) {
        failure("Cannot open the port: " + line.errorString() + "\r\n");
        return 1;
    }
    int failures = 0;
    // Each pass takes one listing record of 10 bytes. The step also runs on continue, so a refused
    // entry is passed over and not read again.
    for (unsigned offset = 0;; offset += recordLength) {
        // A port lost during the previous download ends the loop before another request is sent.
        if (line.gone())
            break;
        if (offset > lastRecordNumber) {
            failure("The listing of " + folder + " is longer than " +
                    std::to_string(lastRecordNumber + 1) + " bytes\r\n");
            ++failures;
            break;
        }
        openRemoteTold(folder);
        uint8_t record[recordLength];
        const int n = readRecord(offset, recordLength, record, maxTries);
        if (n == 0)
            break;
        if (n < 0) {
            failure("Cannot read the listing of " + folder + "\r\n");
            ++failures;
            break;
        }
        std::string name(reinterpret_cast<const char *>(record), static_cast<size_t>(n));
        // A zero byte ends a shorter name; without one find() gives npos and all the bytes read
        // are kept.
        name = name.substr(0, name.find('\0'));
        // The local file takes the name's first 8 characters; a folder's
        // trailing '/' is no part of it.
        std::string base = name;
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        // The whole name is checked, not just the 8 characters kept, because the remote path uses
        // all of it. A record starting with a zero byte gives an empty name and is refused here
        // too.
        if (!isPlainName(base)) {
            failure("Refused file name from the device: " + printable(name) + "\r\n");
            ++failures;
            continue;
        }
        // Two names that share their first 8 characters would write one
        // local file: the second would silently replace the first.
        if (!m_written.insert(localName(name)).second) {
            failure("Skipped " + printable(name) + ": its local name " + localPath(name) +
                    " is taken by an earlier file\r\n");
            ++failures;
            continue;
        }
        // The device gets the name as it was listed; printable() shapes only the messages. The
        // combined path may exceed the limit even though the folder alone passed, and openRemote()
        // then refuses it.
        if (!openRemoteTold(folder + name)) {
            failure("Cannot open " + folder + printable(name) + " on the device\r\n");
            ++failures;
            break;
        }
        progress("FILE FOR WRITING: " + localPath(name) + "\r\n");
        std::string why;
        if (!openLocal(name, &why)) {
            failure(why + "\r\n");
            ++failures;
            continue;
        }
        progress("Reading\r\n");
        if (!downloadFile(&why)) {
            failure(why + "\r\n");
            ++failures;
        }
    }
    // The breaks above all lead here, so a lost port is told once and makes the exit code 1 even
    // if no copy failed.
    if (line.gone()) {
        failure("The port " + line.settings.portName + " went away\r\n");
        ++failures;
    }
    file.reset();
    line.close();
    return failures ? 1 : 0;
}
