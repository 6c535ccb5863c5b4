#ifndef HISTORYREADER_H
#define HISTORYREADER_H

#include "scriptrunner/historyfile.h"
#include "scriptrunner/modbusline.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Downloads the history files of a device over Modbus function 20: the
// folder is opened by path and its listing read record by record, each
// listed file opened by path and copied record by record into "./HISTORY/".
// Requests use the device's own layout: slave 15, reference type 1 to open
// a path, reference type 6 with file 0x0020 to read, where the record number
// is the byte offset and a record is 10 bytes.
class HistoryReader
{
public:
    enum { slaveAddress = 0x0F, functionCode = 0x14, recordLength = 10, maxTries = 3 };
    // The longest path an open request carries: the request (path + 5
    // bytes) and its CRC must fit one 256-byte frame, and its byte count
    // (path + 2) one byte.
    enum { maxPathLength = 249 };

    HistoryReader();
    ~HistoryReader();
    HistoryReader(const HistoryReader &) = delete;
    HistoryReader &operator=(const HistoryReader &) = delete;

    // The request frames, without CRC.
    static std::vector<uint8_t> openRequest(const std::string &path);
    static std::vector<uint8_t> readRequest(unsigned recordNumber, unsigned length);
    static std::vector<uint8_t> writeRequest(unsigned recordNumber, unsigned length,
                                             const std::vector<uint8_t> &data);
    // A name the device lists that may become a local file name.
    static bool isPlainName(const std::string &name);
    // The local file name for a listed name: its first 8 characters, without
    // a trailing '/'.
    static std::string localName(const std::string &name);

    // Opens a path on the device, with up to three tries; false with the
    // reason in why (left empty when the device gave no answer).
    bool openRemote(const std::string &path, std::string *why);
    // Reads a record with up to `tries` tries: the number of data bytes, 0
    // for the device's end of file (a record without data), -1 when no
    // valid answer came.
    int readRecord(unsigned recordNumber, unsigned length, uint8_t *answer, int tries = 1);
    // Where the local file for a listed name goes.
    std::string localPath(const std::string &name) const { return localDir + localName(name); }
    // Makes the local file for a listed name; false with the reason in why.
    bool openLocal(const std::string &name, std::string *why);
    // Copies the opened remote file into the local one; true when the
    // device's end of file was reached and every byte was written. A file
    // that cannot be made whole keeps no local name of its own, and why
    // says so (INCOMPLETE) or why its end could not be written.
    bool downloadFile(std::string *why);
    // The utility: the exit code, 0 when every listed file was copied whole.
    // It tells what it does and what failed as it goes.
    int run(int argc, char **argv);

    // Where run() tells its lines, line ends included: the steps it takes
    // (and each exception answer of the device) and what failed. The
    // utility's entry prints them; unset, they go nowhere.
    std::function<void(const std::string &)> onProgress;
    std::function<void(const std::string &)> onFailure;

    ModbusLine line;
    std::unique_ptr<HistoryFile> file; // the local file being written
    std::string localDir = "./HISTORY/";

private:
    void progress(const std::string &line) const;
    void failure(const std::string &line) const;
    // openRemote(), telling the step and a reason it failed for.
    bool openRemoteTold(const std::string &path);

    std::set<std::string> m_written; // local names taken in this run
};

#endif
