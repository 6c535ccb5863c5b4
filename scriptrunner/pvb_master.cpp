/*
 * Passes all arguments on to pvb, whose constructor builds the tree.
 */
#include "scriptrunner/pvb_master.h"

pvb_master::pvb_master(QByteArray *image, bool verbose, int offset, int end, int depth, int order,
                       QObject *parent)
    : pvb(image, verbose, offset, end, depth, order, parent)
{
}
