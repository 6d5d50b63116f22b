/*
 * Builds the hands and shield models in memory, files the hands under their name, writes the idle
 * animation and registers a weapon variant that uses them; the destructor undoes the registrations
 * and restores the dvar. The variant points into the object's own members (definition, model
 * array, animation names), so the object has to outlive any use of the weapon.
 */
#include "support/cg_shield_weapon.h"

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "support/engine_env.h"
#include "support/xanim_writer.h"
#include "support/xmodel_writer.h"
#include "universal/com_filedata.h"
#include "universal/hunk_user.h"

namespace {

constexpr int kWeaponTypeRiotshield = 8;
constexpr int kIdleAnim = 1;
constexpr int kAnimCount = 88;
constexpr const char *kIdleName = "cg_test_shield_idle";
// Solid: one of the contents the view-model shield trace takes.
constexpr int kShieldContents = 1;
constexpr float kShieldHalfSide = 200.0f;

} // namespace

CgShieldWeapon::CgShieldWeapon(const std::function<void(const std::string &, const std::string &)> &write)
{
    m_useFastFile = Dvar_FindByName("useFastFile");
    if (!m_useFastFile)
        m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
    m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
    // Off while the object lives, because the idle animation is a loose file; the destructor puts
    // the saved value back.
    Dvar_SetBool(m_useFastFile, false);

    m_hands.NameBones({"tag_origin", "tag_weapon"});
    // Data already filed under the name is replaced in place; otherwise a new entry is added.
    if (Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, kHands))
        Hunk_OverrideDataForFile(FILE_DATA_KIND_XMODEL, kHands, m_hands.Get());
    else
        Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, kHands, m_hands.Get(), SV_AllocXModelPrecache);

    // The bone the weapon's attachments hang on by default.
    m_shield.NameBones({"j_gun"});
    const float x = kShieldAhead;
    const float h = kShieldHalfSide;
    // Both faces: hits are traced from either side.
    m_shield.Surface(XModelQuadSurface({x, h, -h}, {x, -h, -h}, {x, -h, h}, {x, h, h}, 0), kShieldContents);
    // The same four corners in reverse order, which turns this quad the other way.
    m_shield.Surface(XModelQuadSurface({x, h, h}, {x, -h, h}, {x, -h, -h}, {x, h, -h}, 0), kShieldContents);
    m_gunModels[0] = m_shield.Get();

    // The view model's animation list keeps its names in the debug hunk.
    EngineEnv_InitScriptDebugHunk();
    XAnimFileWriter idle;
    idle.Frames(31).Looping(true);
    write("xanim/" + std::string(kIdleName), idle.Bytes());
    // Slots without an animation hold an empty string, not a null pointer. The vector must not be
    // resized after this, since the variant takes its data pointer below.
    m_anims.assign(kAnimCount, "");
    m_anims[kIdleAnim] = kIdleName;

    m_def.weaponType = kWeaponTypeRiotshield;
    m_def.gunModel = m_gunModels;
    m_variant.szInternalName = "cg_test_riotshield_mp";
    m_variant.weapDef = &m_def;
    m_variant.szXAnims = m_anims.data();
    // Read before registering, so that the destructor can roll the last parsed index back: with 5
    // weapons present it returns to 4.
    m_firstIndex = BG_GetNumWeapons();
    m_weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_variant));
}

CgShieldWeapon::~CgShieldWeapon()
{
    // The variant is a member and goes away with the object, so the table must not keep it.
    bg_weaponVariantDefs[BG_GetWeaponIndex(m_weapon)] = nullptr;
    // This also cuts off weapons registered after this one, so objects that register weapons
    // should end in reverse order.
    bg_lastParsedWeaponIndex = m_firstIndex - 1;
    // A hunk cleared since has taken the entry with it.
    if (Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, kHands) == m_hands.Get())
        Hunk_OverrideDataForFile(FILE_DATA_KIND_XMODEL, kHands, nullptr);
    m_shield.ReleaseNames();
    m_hands.ReleaseNames();
    Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
}

void CgShieldWeapon::Hold(player_state_t &ps) const
{
    // The first held slot is overwritten, whatever it contained; the other slots stay as they are.
    ps.weapon = m_weapon;
    ps.heldWeapons[0].weapon = m_weapon;
    ps.viewmodelIndex = 1;
}
