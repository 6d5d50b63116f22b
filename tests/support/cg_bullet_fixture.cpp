#include "support/cg_bullet_fixture.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_penetration.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_impact_effects.h"
#include "support/weapon_data_writers.h"

namespace {

std::vector<CgImpactRecorder::Entry> *s_target;

void Record(const CgImpactOutput &output)
{
    if (!s_target)
        return;
    CgImpactRecorder::Entry entry{};
    entry.sound = output.sound;
    entry.name = output.alias ? output.alias : "";
    std::memcpy(entry.position, output.position, sizeof(entry.position));
    std::memcpy(entry.axis, output.axis, sizeof(entry.axis));
    entry.markEntity = output.markEntity;
    entry.entity = output.entity;
    entry.bone = output.bone;
    s_target->push_back(entry);
}

struct TableStore {
    char names[IMPACT_TYPE_COUNT][IMPACT_COLUMNS][16];
    FxEffectDef defs[IMPACT_TYPE_COUNT][IMPACT_COLUMNS];
    FxImpactEntry entries[IMPACT_TYPE_COUNT];
    ImpactFx table;
};
TableStore s_store;

} // namespace

CgImpactRecorder::CgImpactRecorder()
{
    s_target = &m_entries;
    CG_SetBulletImpactSinkForTest(Record);
}

CgImpactRecorder::~CgImpactRecorder()
{
    CG_SetBulletImpactSinkForTest(nullptr);
    s_target = nullptr;
}

std::vector<CgImpactRecorder::Entry> CgImpactRecorder::Effects() const
{
    std::vector<Entry> out;
    for (const Entry &entry : m_entries) {
        if (!entry.sound)
            out.push_back(entry);
    }
    return out;
}

std::vector<std::string> CgImpactRecorder::Sounds() const
{
    std::vector<std::string> out;
    for (const Entry &entry : m_entries) {
        if (entry.sound)
            out.push_back(entry.name);
    }
    return out;
}

CgImpactTableFixture::CgImpactTableFixture() : m_previous(CG_GetImpactEffects())
{
    for (int row = 0; row < IMPACT_TYPE_COUNT; ++row) {
        for (int column = 0; column < IMPACT_COLUMNS; ++column) {
            std::snprintf(s_store.names[row][column], sizeof(s_store.names[row][column]), "r%dc%d", row, column);
            s_store.defs[row][column] = FxEffectDef{};
            s_store.defs[row][column].name = s_store.names[row][column];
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

CgTestWeapon::CgTestWeapon(const WeaponDef &def, const char *name) : m_def(def), m_variant{}
{
    m_variant.szInternalName = name;
    m_variant.weapDef = &m_def;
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
    BG_LoadPenetrationTablesFromText(table.c_str() + std::strlen("BULLET_PEN_TABLE"));
}

CgPenetrationTableScope::~CgPenetrationTableScope()
{
    BG_ClearPenetrationTables();
}
