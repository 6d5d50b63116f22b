/*
 * Turns game type names into numbers and back by position in a struct of the stats definition.
 * That struct is looked up again on each call, so nothing is cached here.
 */
#include "ddl/ddl_services_gametypes.h"

#include "ddl/livestats_storage.h"
#include "universal/q_shared.h"

namespace {

constexpr int MAX_GAMETYPES = 64;

const ddlStructDef_t *GameTypesStruct()
{
    ddlState_t root;
    if (!LiveStats_GetStatsDDLState(&root))
        return nullptr;
    const ddlDef_t *def = root.ddlDef;
    const ddlStructDef_t &top = def->structList[0];
    for (int i = 0; i < top.memberCount; ++i) {
        const ddlMemberDef_t &member = top.members[i];
        // The index is range-checked before it is used on structList; a member that fails is
        // passed over.
        if (member.type == DDL_STRUCT_TYPE && !I_stricmp(member.name, "gametypeStats") && member.externalIndex >= 0 &&
            member.externalIndex < def->structCount)
            return &def->structList[member.externalIndex];
    }
    return nullptr;
}

} // namespace

int LiveStats_GetGametypeIndex(const char *name)
{
    const ddlStructDef_t *types = GameTypesStruct();
    // A null name or an absent definition ends the loop before its first pass, giving -1.
    for (int i = 0; name && types && i < types->memberCount && i < MAX_GAMETYPES; ++i) {
        if (!I_stricmp(types->members[i].name, name))
            return i;
    }
    return -1;
}

const char *LiveStats_GetGametypeName(int index)
{
    const ddlStructDef_t *types = GameTypesStruct();
    if (!types || index < 0 || index >= types->memberCount || index >= MAX_GAMETYPES)
        return nullptr;
    return types->members[index].name;
}
