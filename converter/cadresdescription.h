#ifndef CADRESDESCRIPTION_H
#define CADRESDESCRIPTION_H

#include <QFile>

#include <memory>

// The frame table: "cadres.xml" of the working directory when there is one
// (so a site can describe another device), else the built-in copy. Null when
// neither opens.
std::unique_ptr<QFile> openCadresDescription();

#endif
