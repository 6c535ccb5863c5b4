#ifndef CADRESDESCRIPTION_H
#define CADRESDESCRIPTION_H

#include <QFile>
#include <QString>

#include <memory>

// The frame table: "cadres.xml" of the working directory when there is one
// (so a site can describe another device), else the built-in copy. Null when
// neither opens. *consoleText gets what the console says of the search: that
// the working directory holds none, and that the built-in copy failed too.
std::unique_ptr<QFile> openCadresDescription(QString *consoleText);

#endif
