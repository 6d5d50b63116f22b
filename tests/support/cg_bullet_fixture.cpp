/*
 * Sets up bullet impacts for tests and reads back what they played. The recorder switches effects
 * and sound on, then builds its entries on demand from the effect system's active ring and the
 * queued sound plays, so it keeps no copy of its own. The other classes change global state in
 * their constructors (impact table, weapon list, penetration tables) and put it back or clear it
 * in their destructors, so each has to live as long as the impacts that depend on it.
 */
#include "support/cg_bullet_fixture.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_penetration.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_impact_effects.h"
#include "support/weapon_data_writers.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "cgame/cg_sound.h"
#include "qcommon/dvar.h"
#include "sound/snd_log.h"
#include "sound/snd_running_fixture.h"
#include "universal/com_quat.h"

namespace {

// One static store shared by every table fixture: the table points at the entries, these at the
// defs, and the defs at the names.
struct TableStore {
    char names[IMPACT_TYPE_COUNT][IMPACT_COLUMNS][16];
    FxEffectDef defs[IMPACT_TYPE_COUNT][IMPACT_COLUMNS];
    FxImpactEntry entries[IMPACT_TYPE_COUNT];
    ImpactFx table;
};
TableStore s_store;

} // namespace

void CgImpactRecorder::AddAliases(const std::vector<std::string> &names)
{
    std::vector<SndTestAliasList> lists;
    for (const std::string &name : names)
        lists.push_back({name, {SndTestVariant{}}});
    m_sound->AddBank(lists);
}

CgImpactRecorder::CgImpactRecorder()
{
    m_sound = std::make_unique<SoundRunningScope>();
    FxSystem *system = FX_GetSystem(0);
    // Only a system started here is taken down by the destructor; one that was already up keeps
    // running.
    if (!system->isInitialized) {
        FX_InitSystem(0);
        m_startedEffects = true;
    }
    m_effectsWereEnabled = Dvar_GetBool(fx_enable);
    Dvar_SetBool(fx_enable, true);
}

CgImpactRecorder::~CgImpactRecorder()
{
    Dvar_SetBool(fx_enable, m_effectsWereEnabled);
    if (m_startedEffects) {
        FX_KillAllEffects(0);
        FX_RunGarbageCollection(FX_GetSystem(0));
        FX_ProcessActionsPPU(FX_GetSystem(0));
        FX_ShutdownSystem(0);
    }
    m_sound.reset();
}

std::vector<CgImpactRecorder::Entry> CgImpactRecorder::Effects() const
{
    std::vector<Entry> out;
    FxSystem *system = FX_GetSystem(0);
    const FxSystemShared *shared = system->shared;
    // The indices count on past the ring's end and the mask picks the slot, so index
    // FX_EFFECT_LIMIT reads slot 0 again. Equal indices mean no active effect.
    for (int32_t index = shared->firstActiveEffect.load(); index != shared->firstNewEffect.load(); ++index) {
        const FxEffect *effect =
            FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (!effect || !effect->def)
            continue;
        Entry entry{};
        entry.name = effect->def->name ? effect->def->name : "";
        // The spawn frame is read, so an effect that has moved since still reports where the
        // impact placed it.
        std::memcpy(entry.position, effect->frameAtSpawn.origin, sizeof(entry.position));
        QuatToAxis(effect->frameAtSpawn.quat, entry.axis);
        // One word packs the bolt type, object and bone, and the type decides what the object
        // means. A DObj bolt with object 5 and bone 2 gives entity 5, bone 2 and markEntity 1023;
        // a mark bolt with object 5 gives markEntity 5 and -1 for the other two.
        const uint32_t bolt = effect->boltAndSortOrder;
        const uint32_t type = (bolt >> FX_BOLT_TYPE_SHIFT) & 3u;
        const int boltObject = static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK);
        entry.markEntity = type == FX_BOLT_TYPE_MARK_ENT ? boltObject : 1023;
        entry.entity = type == FX_BOLT_TYPE_DOBJ ? boltObject : -1;
        entry.bone = type == FX_BOLT_TYPE_DOBJ ? static_cast<int>((bolt >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK) : -1;
        out.push_back(entry);
    }
    return out;
}

std::vector<CgImpactRecorder::Entry> CgImpactRecorder::SoundEntries() const
{
    std::vector<Entry> out;
    for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
        // Zeroed first, so a sound's axis stays all zeros.
        Entry entry{};
        entry.sound = true;
        // The sound log keeps the names of the aliases no bank holds.
        char name[SND_LOG_NAME_SIZE];
        SND_LookupAliasName(play.aliasId, name);
        entry.name = name;
        std::memcpy(entry.position, play.position, sizeof(entry.position));
        entry.markEntity = 1023;
        entry.entity = CG_SoundEntIndex(play.entHandle);
        entry.bone = -1;
        out.push_back(entry);
    }
    return out;
}

std::vector<CgImpactRecorder::Entry> CgImpactRecorder::Entries() const
{
    std::vector<Entry> out = Effects();
    for (Entry &entry : SoundEntries())
        out.push_back(std::move(entry));
    return out;
}

std::vector<std::string> CgImpactRecorder::Sounds() const
{
    std::vector<std::string> out;
    for (const Entry &entry : SoundEntries())
        out.push_back(entry.name);
    return out;
}

CgImpactTableFixture::CgImpactTableFixture() : m_previous(CG_GetImpactEffects())
{
    for (int row = 0; row < IMPACT_TYPE_COUNT; ++row) {
        for (int column = 0; column < IMPACT_COLUMNS; ++column) {
            std::snprintf(s_store.names[row][column], sizeof(s_store.names[row][column]), "r%dc%d", row, column);
            s_store.defs[row][column] = FxEffectDef{};
            s_store.defs[row][column].name = s_store.names[row][column];
            // Surface columns come first and flesh follows: column IMPACT_SURFACE_COLUMNS lands in
            // flesh[0].
            if (column < IMPACT_SURFACE_COLUMNS)
                s_store.entries[row].nonflesh[column] = &s_store.defs[row][column];
            else
                s_store.entries[row].flesh[column - IMPACT_SURFACE_COLUMNS] = &s_store.defs[row][column];
        }
    }
    s_store.table.name = "cg_test_impacts";
    s_store.table.table = s_store.entries;
    CG_SetImpactEffects(&s_store.table);
}

CgImpactTableFixture::~CgImpactTableFixture()
{
    CG_SetImpactEffects(m_previous);
}

// The variant points at this object's own copy of the definition and at the caller's name, so the
// name must outlive the object.
CgTestWeapon::CgTestWeapon(const WeaponDef &def, const char *name) : m_def(def), m_variant{}
{
    m_variant.szInternalName = name;
    m_variant.weapDef = &m_def;
    // The count before registering. With 3 weapons it is 3, and the destructor sets the last index
    // back to 2. Weapons must therefore end in reverse order of creation.
    m_firstIndex = BG_GetNumWeapons();
    m_weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_variant));
}

CgTestWeapon::~CgTestWeapon()
{
    bg_weaponVariantDefs[BG_GetWeaponIndex(m_weapon)] = nullptr;
    bg_lastParsedWeaponIndex = m_firstIndex - 1;
}

CgPenetrationTableScope::CgPenetrationTableScope(const std::vector<std::pair<std::string, std::string>> &depths)
{
    BG_ClearPenetrationTables();
    const std::string table = PenetrationTable_Text(depths);
    // The loader is given the text behind its 16-character tag, so the written table must begin
    // with that tag.
    BG_LoadPenetrationTablesFromText(table.c_str() + std::strlen("BULLET_PEN_TABLE"));
}

CgPenetrationTableScope::~CgPenetrationTableScope()
{
    BG_ClearPenetrationTables();
}
