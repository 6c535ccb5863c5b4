#ifndef PORTNAMES_H
#define PORTNAMES_H

#include <string>
#include <vector>

// The one place where a port name the program is given becomes a device path.
//
// A name containing "/" is a device path and is used as it is. "COMn" or
// "comn" (any case) is entry n of the port map: the list of device paths in
// the environment variable TERVANE_COM_PORTS, separated by ":" (entry 1 is
// COM1), or without it the machine's serial ports that exist, USB adapters
// first (/dev/ttyUSBn, then /dev/ttyACMn, then /dev/ttySn with hardware).
// Any other name is returned unchanged, so that opening it reports it.
// Returns an empty string, with the reason in *error, for a COM number
// outside the map.
std::string resolvePortName(const std::string &name, std::string *error = nullptr);

// The port map in COM order (index 0 is COM1).
std::vector<std::string> portMap();

// The COM number of "COMn"/"comn", 0 when the name is not of that form.
int comPortNumber(const std::string &name);

#endif
