#include "vcs/vcs_hooks.h"

vcsCartKind_t VCS_CartKindForSize(int32_t size, bool *recognised)
{
    *recognised = true;
    switch (size) {
    case 0x800: return VCS_CART_2K;
    case 0x1000: return VCS_CART_4K;
    case 0x2000: return VCS_CART_F8;
    case 0x28FF:
    case 0x2900: return VCS_CART_DPC;
    default:
        *recognised = false;
        return VCS_CART_4K;
    }
}
