#ifndef PVB_MASTER_H
#define PVB_MASTER_H

#include "scriptrunner/pvb.h"

// The root of an image's block tree; callers create the root as this class.
class pvb_master : public pvb
{
    Q_OBJECT
public:
    explicit pvb_master(QByteArray *image, bool verbose = false, int offset = 0, int end = 0,
                        int depth = 0, int order = 0, QObject *parent = nullptr);
};

#endif
