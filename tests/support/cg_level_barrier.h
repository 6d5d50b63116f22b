#pragma once
// A level whose one zombie barrier type comes as a map and its zone bring it: the barrier asset
// in the asset registry and a map entity of class "zbarrier_<asset name>", numbered 1 by the
// client game's type setup. The animation lists' debug hunk is made when none is there. At the
// end the types, the registry's records and that hunk go and the map's entity text comes back.
#include <string>

#include "qcommon/cm_local.h"

struct ZBarrier;

class CgLevelBarrier {
public:
    // The asset must outlive this.
    explicit CgLevelBarrier(ZBarrier *asset);
    ~CgLevelBarrier();
    CgLevelBarrier(const CgLevelBarrier &) = delete;
    CgLevelBarrier &operator=(const CgLevelBarrier &) = delete;

private:
    std::string m_text;
    MapEnts m_ents{};
    MapEnts *m_saved;
};
