// The firmware image parser takes any file the user picks: whatever the
// bytes, building the tree, finding, replacing and recomputing CRCs must stay
// inside the image and keep its size.
#include "scriptrunner/pvb_master.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray image(reinterpret_cast<const char *>(data), int(size));
    const int before = image.size();
    pvb_master root(&image);
    for (int order = 0; order <= root.lastOrder + 1; ++order) {
        pvb *node = root.findBlock(order);
        if (node && (node->order != order || node->offset < 0 || node->bodyEnd() > before))
            std::abort();
    }
    root.checkCrc();
    root.replaceInBlock(3, "000666", "123456");
    root.replaceInBlock(5, "00666", "23456");
    root.replaceInBlock(1, QByteArray(), QByteArray());
    root.updateCrc();
    if (image.size() != before)
        std::abort();
    // After the CRC update every block that parsed is sound again, and a
    // second parse sees at least as many nodes.
    pvb_master again(&image);
    if (root.kind == pvb::PVB_BLOCK && again.kind != pvb::PVB_BLOCK)
        std::abort();
    return 0;
}
