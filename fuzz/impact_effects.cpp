// Impact-effect files read by the loose loader: the input's parts become the root file and
// four more files it may include ("inc1" .. "inc4"); the table is built, then every kind and
// target is looked up in it.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_impact_effects.h"
#include "support/cg_impact_csv.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    for (size_t i = 0; i < 5; ++i) {
        const std::string name = i ? "inc" + std::to_string(i) : std::string("impacts_root");
        const FuzzBytes empty;
        const FuzzBytes &part = i < parts.size() ? parts[i] : empty;
        Fuzz_WriteFile(name, part.data(), part.size());
    }
    ImpactFx *table = CG_RegisterImpactEffects("impacts_root");
    CG_SetImpactEffects(table);
    for (int kind = -1; kind <= IMPACT_TYPE_COUNT; ++kind) {
        for (int column = -1; column <= IMPACT_COLUMNS; ++column)
            CG_GetImpactEffect(kind, column);
    }
    CG_SetImpactEffects(nullptr);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<CgImpactCsvLine> all = CgImpactCsv_AllSurfaces();
    all.push_back({"grenade_bounce", "metal", "impacts/fx_metal"});
    return {
        Fuzz_Join({Fuzz_Bytes(CgImpactCsv_Write({"inc1", "inc2"}, {{"bolt", "flesh", ""}})),
                   Fuzz_Bytes(CgImpactCsv_Write({}, all)),
                   Fuzz_Bytes(CgImpactCsv_Write({"inc3"}, {{"grenade_bounce", "metal", "impacts/fx_b"}})),
                   Fuzz_Bytes(CgImpactCsv_Write({"inc4"}, {{"blade", "flesh_head_fatal", "impacts/fx_c"}})),
                   Fuzz_Bytes(CgImpactCsv_Write({}, {{"Include", "x", ""}}))}),
    };
}
