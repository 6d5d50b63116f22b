#pragma once
// Weapon variants as a fast file carries them, written from records the weapon file parser
// made: the variant, its weapon definition and their texts, string lists, data blocks and
// graphs follow inline in the loader's order. References to models, materials, effects,
// tracers, attachments and camouflages are written null (the arrays that hold them keep their
// length) and script strings empty: a dedicated server draws none of them. Only the hip
// reticle's materials may be given, for the client's crosshair.
#include <string>

#include "support/fastfile_writer.h"

struct WeaponVariantDef;

// The materials of the hip reticle's centre and sides, each a record of its own inline (an empty
// name: none).
struct ZoneWeaponReticle {
    std::string center;
    std::string side;
};

ZoneAsset ZoneAsset_WeaponVariant(const WeaponVariantDef &variant, const ZoneWeaponReticle &reticle = {});
// An attachment of that name with every value 0.
ZoneAsset ZoneAsset_WeaponAttachment(const std::string &name);
// The weapon the parser makes of a weapon file's text ("WEAPONFILE..."). Needs the engine core up.
ZoneAsset ZoneAsset_WeaponFile(const std::string &name, const std::string &fileText,
                               const ZoneWeaponReticle &reticle = {});
