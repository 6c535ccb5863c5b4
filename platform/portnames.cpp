/*
 * Turns a COM name into a device path by reading its number and indexing a port map built afresh
 * for the call, from the environment variable or else from a scan of /dev. With the scan, plugging
 * in or removing an adapter can shift the numbers of the ports after it.
 */
#include "platform/portnames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Keeps empty fields, because the position is the COM number: "/dev/a::/dev/b" gives three
// entries, so COM3 is /dev/b and COM2 is empty.
std::vector<std::string> splitList(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(':', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Numbers of /dev/<prefix>N that exist, in numeric order.
std::vector<int> deviceNumbers(const std::string &prefix)
{
    std::vector<int> numbers;
    DIR *dir = opendir("/dev");
    if (!dir)
        return numbers;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        // A bare prefix must go here: its empty tail would pass the digit test below.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string tail = name.substr(prefix.size());
        if (std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c); }))
            numbers.push_back(std::atoi(tail.c_str()));
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The kernel makes /dev/ttyS0..31 whether or not a UART is behind them;
// only those with a known UART type are ports.
bool hasUart(const std::string &path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier. A port that cannot be opened counts as
    // having no UART.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    bool known = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

} // namespace

std::vector<std::string> portMap()
{
    if (const char *env = std::getenv("TERVANE_COM_PORTS"))
        return splitList(env);
    std::vector<std::string> ports;
    for (const char *prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        for (int n : deviceNumbers(prefix)) {
            std::string path = std::string("/dev/") + prefix + std::to_string(n);
            if (std::string(prefix) != "ttyS" || hasUart(path))
                ports.push_back(path);
        }
    }
    return ports;
}

int comPortNumber(const std::string &name)
{
    // Allows one to three digits, so the number stays at or below 999; "COM0" gives 0 and is
    // treated like a name of another form.
    if (name.size() < 4 || name.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string resolvePortName(const std::string &name, std::string *error)
{
    if (name.find('/') != std::string::npos)
        return name;
    int n = comPortNumber(name);
    if (n == 0)
        return name;
    std::vector<std::string> map = portMap();
    // Here n is not 0, so n - 1 is a valid index once the upper bound holds.
    if (n > static_cast<int>(map.size()) || map[n - 1].empty()) {
        if (error)
            *error = name + " is not a port of this machine (" + std::to_string(map.size()) +
                     " ports; set TERVANE_COM_PORTS to map COM numbers to devices)";
        return std::string();
    }
    return map[n - 1];
}
