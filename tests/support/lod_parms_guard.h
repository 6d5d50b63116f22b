#pragma once
// A rendered view for level-of-detail choice while it lives: the view at the origin with the
// identity ramps (scale 1, bias 0) and no extra camera; the parameters before it come back after.
#include "gfx_d3d/r_init.h"

class IdentityLodParms {
public:
    IdentityLodParms() : m_saved(rg.lodParms)
    {
        rg.lodParms = GfxLodParms{};
        for (GfxLodRampSet &set : rg.lodParms.ramp)
            set.rigid = set.skinned = {1.0f, 0.0f, 1.0f};
        rg.lodParms.valid = true;
    }
    ~IdentityLodParms() { rg.lodParms = m_saved; }
    IdentityLodParms(const IdentityLodParms &) = delete;
    IdentityLodParms &operator=(const IdentityLodParms &) = delete;

private:
    GfxLodParms m_saved;
};
