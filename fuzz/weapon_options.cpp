// The weapon-options file (the input's first part, CSV text registered as the fast-file string
// table) loaded as the client game's start-up loads it; every further part is a render-options
// word that is checked, printed and applied to a weapon model with each kind of sight.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_options.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "support/csv_string_table.h"

namespace {

GfxImage s_images[4];
// The first two entries use images 2 and 3, the pair s_camo also lists; the third uses image 0,
// the first of s_pattern's pair.
MtlTextureEntry s_textures[3] = {{0, 0, 0, 0, 2, 0, {}, &s_images[2]},
                                 {0, 0, 0, 0, 5, 0, {}, &s_images[3]},
                                 {0, 0, 0, 0, 13, 0, {}, &s_images[0]}};
Material s_baseMaterial;
Material s_camoMaterial;
Material *s_bases[1] = {&s_baseMaterial};
Material *s_camos[1] = {&s_camoMaterial};
WeaponCamoSet s_pattern = {{&s_images[0], &s_images[1]}, 0.5f, 0.25f, 2.0f};
WeaponCamoMaterial s_materialItem = {7, 1, {s_bases, s_camos}, {1, 2, 3, 4, 5, 6, 7, 8}};
WeaponCamoMaterialSet s_materialSet = {1, &s_materialItem};
WeaponCamo s_camo = {"camo_fuzz", {&s_images[2], &s_images[3]}, &s_pattern, 1, &s_materialSet, 1};
WeaponDef s_weapon;
WeaponAttachmentUnique s_sights[6];

} // namespace

void Fuzz_Init()
{
    // Both materials draw on one array: the base takes entries 0 and 1, the camouflage material
    // entry 2 alone, so a count raised here must still fit s_textures.
    s_baseMaterial.textureCount = 2;
    s_baseMaterial.textureTable = s_textures;
    s_camoMaterial.textureCount = 1;
    s_camoMaterial.textureTable = &s_textures[2];
    s_weapon.camo = &s_camo;
    s_weapon.weaponType = 8;
    const int sightTypes[6] = {1, 3, 13, 16, 20, 7};
    for (int i = 0; i < 6; ++i) {
        s_sights[i].attachmentType = sightTypes[i];
        // Odd indexes carry the camouflage, so types 3, 16 and 7 have one and types 1, 13 and 20
        // have a null pointer.
        s_sights[i].camo = i % 2 ? &s_camo : nullptr;
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    {
        // The table object lives only for the load and is gone before the words are applied. An
        // input with no parts still loads, from empty text.
        const CsvStringTable table("mp/weaponoptions.csv",
                                   parts.empty() ? std::string() : std::string(parts[0].begin(), parts[0].end()));
        CG_LoadWeaponOptions();
    }
    WeaponDobjInfo info{};
    info.numModelMasks = WEAPON_DOBJ_MODEL_MASKS;
    info.modelMasks[0] = {WEAPON_SLOT_HAND, true, &s_weapon, 1};
    info.modelMasks[1] = {WEAPON_SLOT_MELEE, true, &s_weapon, 2};
    // The sights' masks run from 4 to 128, one bit each, clear of the 1 and 2 given to the weapon
    // entries above.
    for (int i = 0; i < 6; ++i)
        info.modelMasks[2 + i] = {WEAPON_SLOT_HAND, false, &s_sights[i], 4u << i};
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    for (size_t p = 1; p < parts.size(); ++p) {
        uint32_t word = 0;
        // A part shorter than four bytes fills the first bytes of the word and leaves the others
        // zero; an empty one gives word 0, and bytes after the fourth are ignored.
        if (!parts[p].empty())
            std::memcpy(&word, parts[p].data(), parts[p].size() < 4 ? parts[p].size() : 4);
        CG_IsWeaponRenderOptionsValid(word, BG_MakeWeapon(0));
        CG_PrintWeaponRenderOptions(word, BG_MakeWeapon(0));
        // Made anew for each word, so no result of one word reaches the next.
        GfxShaderConstantSet constSet{};
        int head = -1;
        CG_ApplyWeaponRenderOptions(0, nullptr, WEAPON_SLOT_HAND, word, &info, &constSet, &head);
        CG_ApplyWeaponRenderOptions(0, origin, WEAPON_SLOT_HAND, word, &info, &constSet, &head);
        CG_ApplyWeaponCamo(0, nullptr, WEAPON_SLOT_MELEE, word, &info, &head);
        R_ShutdownScene();
    }
    CG_ClearWeaponOptions();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes table = Fuzz_Bytes("1,camo,,0,1\n2,camo,,1,1\n3,camo,,0,0\n0,reticle,reflex,white,,white\n"
                                       "5,reticle,acog,white,white\n200,camo,,1,-7\n");
    // Low byte first, the order in which the memcpy in Fuzz_One rebuilds the value on a
    // little-endian machine.
    auto word = [](uint32_t value) {
        return FuzzBytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    };
    // The second word is 0x1A281: its low seven bits are 1 and the six above them 5, matching the
    // numbers of a camo and a reticle row. In the other seed, 127 and 63 fill both fields.
    return {Fuzz_Join({table, word(0), word(1 | 5u << 7 | 0x2000 | 3u << 15), word(2), word(0xffffffffu)}),
            Fuzz_Join({Fuzz_Bytes(",,,\n127,camo,,9,99999999999\n63,reticle,combo_up,,\n"), word(127 | 63u << 7)})};
}
