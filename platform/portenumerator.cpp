/*
 * Lists the system's ports first, then the port map's entries, which are read only when the
 * variable is set.
 */
#include "platform/portenumerator.h"

#include "platform/portnames.h"

#include <QSerialPortInfo>
#include <QtGlobal>

QStringList availablePortNames()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.systemLocation();
    if (qEnvironmentVariableIsSet("TERVANE_COM_PORTS")) {
        for (const std::string &path : portMap()) {
            // An empty entry only holds a COM number's place.
            const QString name = QString::fromStdString(path);
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    return names;
}
