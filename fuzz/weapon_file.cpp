// Weapon definitions as text: a weapon file ("WEAPONFILE"), a flame-table file
// ("FLAMETABLEFILE"), an attachment or a unique-attachment configuration string, each parsed
// through its field table. The input's parts are one byte choosing the form and the text.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "clientscript/scr_stringlist.h"
#include "support/engine_env.h"
#include "support/weapon_def_writer.h"

// Texts are copied onto the hunk.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

static void Fuzz_ReleaseStrings(const uint16_t *strings, int count)
{
    for (int i = 0; i < count; ++i) {
        if (strings[i])
            SL_RemoveRefToString(strings[i]);
    }
}

// Script strings the parse made are released whether or not it raised.
struct FuzzWeaponStrings {
    WeaponFullDef *weapon;
    WeaponAttachmentUniqueFull *unique;
    ~FuzzWeaponStrings()
    {
        Fuzz_ReleaseStrings(weapon->hideTags, WEAPON_VARIANT_SCRIPT_STRINGS);
        Fuzz_ReleaseStrings(weapon->notetrackSoundMapKeys, WEAPON_DEF_SCRIPT_STRINGS);
        Fuzz_ReleaseStrings(weapon->notetrackSoundMapValues, WEAPON_DEF_SCRIPT_STRINGS);
        Fuzz_ReleaseStrings(&weapon->weapDef.explosionTag, 1);
        Fuzz_ReleaseStrings(unique->hideTags, WEAPON_UNIQUE_SCRIPT_STRINGS);
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    const std::string text(parts[1].begin(), parts[1].end());
    const std::string configString = text.c_str();
    static WeaponFullDef weapon;
    static WeaponAttachmentUniqueFull unique;
    static WeaponAttachment attachment;
    static flameTable table;
    std::memset(&weapon, 0, sizeof(weapon));
    std::memset(&unique, 0, sizeof(unique));
    std::memset(&attachment, 0, sizeof(attachment));
    FuzzHunk hunk;
    // Surface-sound lists live on the hunk, which each input empties: a map start forgets them too.
    BG_ResetWeaponLoadLists();
    FuzzWeaponStrings strings{&weapon, &unique};
    switch (parts[0][0] % 4) {
    case 0:
        BG_ParseWeaponFileBuffer(&weapon, "fuzz_mp", text.data(), static_cast<int>(text.size()));
        break;
    case 1:
        BG_ParseFlameTableFileBuffer(&table, "fuzz_flame", text.data(), static_cast<int>(text.size()));
        break;
    case 2:
        attachment.szInternalName = "fuzz_attachment";
        BG_ParseAttachmentFromString(&attachment, configString.c_str());
        break;
    default:
        unique.attachment.szInternalName = "fuzz_unique";
        BG_ParseAttachmentUniqueFromString(&unique, configString.c_str());
        break;
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({FuzzBytes{0}, Fuzz_Bytes(WeaponDef_WeaponFile({{"clipSize", "30"}, {"fireType", "Single Shot"},
                                                                   {"hideTags", "tag_a tag_b"},
                                                                   {"notetrackSoundMap", "bolt snd_bolt"},
                                                                   {"maxDamageRange", "100"}, {"damageRange2", "200"}}))}),
        Fuzz_Join({FuzzBytes{1}, Fuzz_Bytes(WeaponDef_FlameTableFile({{"name", "ft"}, {"flameVar_fireLife", "2"}}))}),
        Fuzz_Join({FuzzBytes{2}, Fuzz_Bytes(WeaponDef_ConfigString({{"attachmentType", "grip"}, {"fireType", "Full Auto"},
                                                                     {"clipSizeScale", "1.5"}}))}),
        Fuzz_Join({FuzzBytes{3}, Fuzz_Bytes(WeaponDef_ConfigString({{"attachmentType", "acog"}, {"hideTags", "tag_x"},
                                                                     {"adsOverlayReticle", "crosshair"}}))}),
    };
}
