#include "game/g_scr_threatbias.h"

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_threat.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/sentient.h"

// Groups are named by script strings; "" names group 0, the group of every sentient not put in
// another one. A bias set for (A, B) is what members of B add when they rate members of A as
// their enemy; the ignore value makes B pass A over.
namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The group of the name; -1 when there is none.
int FindGroup(unsigned int name)
{
    if (name == scr_const.emptystring)
        return 0;
    for (int group = 1; group < g_threatBias.threatGroupCount; ++group) {
        if (g_threatBias.groupName[group] == name)
            return group;
    }
    return -1;
}

// The group named by the argument; -1 after a script error.
int GroupParam(unsigned int index)
{
    const unsigned int name = Scr_GetConstString(kInst, index);
    const int group = FindGroup(name);
    if (group < 0)
        Scr_ParamErrorf(kInst, index, "threat bias group '%s' does not exist", SL_ConvertToString(name));
    return group;
}

// The two groups of the first two arguments; false after a script error.
bool GroupPairParams(int *group, int *against)
{
    *group = GroupParam(0);
    if (*group < 0)
        return false;
    *against = GroupParam(1);
    return *against >= 0;
}

sentient_t *SentientForMethod(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent)
        return nullptr;
    if (!ent->sentient)
        Scr_ObjectErrorf(kInst, "entity %i is not a sentient", ent->s.number);
    return ent->sentient;
}

} // namespace

// createthreatbiasgroup(name): a group that exists already is kept as it is.
void GScr_CreateThreatBiasGroup()
{
    const unsigned int name = Scr_GetConstString(kInst, 0);
    if (FindGroup(name) >= 0)
        return;
    if (g_threatBias.threatGroupCount >= THREAT_BIAS_GROUPS) {
        Scr_Errorf(kInst, "cannot create threat bias group '%s': at most %d groups, the default one included",
                   SL_ConvertToString(name), THREAT_BIAS_GROUPS);
        return;
    }
    // The table keeps the name past the string's last use by script.
    SL_AddRefToString(name);
    g_threatBias.groupName[g_threatBias.threatGroupCount++] = static_cast<uint16_t>(name);
}

// threatbiasgroupexists(name)
void GScr_ThreatBiasGroupExists()
{
    Scr_AddBool(kInst, FindGroup(Scr_GetConstString(kInst, 0)) >= 0);
}

// getthreatbias(group, against)
void GScr_GetThreatBias()
{
    int group, against;
    if (GroupPairParams(&group, &against))
        Scr_AddInt(kInst, Actor_ThreatBias(group, against));
}

// setthreatbias(group, against, bias)
void GScr_SetThreatBias()
{
    int group, against;
    if (!GroupPairParams(&group, &against))
        return;
    g_threatBias.threatTable[group][against] = Scr_GetInt(kInst, 2);
}

// setthreatbiasagainstall(group, bias): the bias of every group there is against the group.
void GScr_SetThreatBiasAgainstAll()
{
    const int group = GroupParam(0);
    if (group < 0)
        return;
    const int bias = Scr_GetInt(kInst, 1);
    for (int against = 0; against < g_threatBias.threatGroupCount; ++against)
        g_threatBias.threatTable[group][against] = bias;
}

// setignoremegroup(group, against): members of the second group pass those of the first over.
void GScr_SetIgnoreMeGroup()
{
    int group, against;
    if (GroupPairParams(&group, &against))
        g_threatBias.threatTable[group][against] = THREAT_IGNORE;
}

// sentient setthreatbiasgroup([name]): without a name, back to the default group.
void ScrCmd_SetThreatBiasGroup(scr_entref_t entref)
{
    sentient_t *sentient = SentientForMethod(entref);
    if (!sentient)
        return;
    const int group = Scr_GetNumParam(kInst) ? GroupParam(0) : 0;
    if (group >= 0)
        sentient->iThreatBiasGroupIndex = group;
}

// sentient getthreatbiasgroup(): "" for the default group.
void ScrCmd_GetThreatBiasGroup(scr_entref_t entref)
{
    const sentient_t *sentient = SentientForMethod(entref);
    if (!sentient)
        return;
    const int group = sentient->iThreatBiasGroupIndex;
    Scr_AddConstString(kInst, group ? g_threatBias.groupName[group] : scr_const.emptystring);
}
