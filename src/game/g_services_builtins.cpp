/*
 * Resolves script builtin names to server handlers. Constant tables pair a name with its argument
 * bounds, type and handler, and the two lookups at the end scan them in a fixed order, hand the
 * row's data back through pointers and return the handler. Functions and methods have separate
 * tables, because their handlers differ in signature and share a union in the row. Nothing is
 * registered at run time, so a new builtin needs just a row in the right table.
 */
#include "game/g_services_builtins.h"

#include <cstring>
#include <iterator>
#include <span>

#include "clientscript/scr_arrays.h"
#include "game/g_scr_main.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp_script.h"
#include "game/g_target.h"

namespace {

// A table handler takes no parameters, while the script system's array builtins need to know which
// script instance to work on. This wrapper and the ones after it bind the server instance, and the
// arguments stay with the script system for the shared code to read.
void GScr_GetArrayKeys()
{
    Scr_BuiltinGetArrayKeys(SCRIPTINSTANCE_SERVER);
}

void GScr_GetFirstArrayKey()
{
    Scr_BuiltinGetFirstArrayKey(SCRIPTINSTANCE_SERVER);
}

// Its row demands exactly two arguments, where the first and last key lookups take one.
void GScr_GetNextArrayKey()
{
    Scr_BuiltinGetNextArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_GetLastArrayKey()
{
    Scr_BuiltinGetLastArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_GetPrevArrayKey()
{
    Scr_BuiltinGetPrevArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayCopy()
{
    Scr_BuiltinArrayCopy(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayInsert()
{
    Scr_BuiltinArrayInsert(SCRIPTINSTANCE_SERVER);
}

// The row allows two or three arguments, so the third is optional, and the shared builtin deals
// with its absence.
void GScr_ArrayRemoveValue()
{
    Scr_BuiltinArrayRemoveValue(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayRemoveIndex()
{
    Scr_BuiltinArrayRemoveIndex(SCRIPTINSTANCE_SERVER);
}

// The row fixes four arguments, so the shared builtin can count on all of them once a caller has
// enforced the bounds.
void GScr_ArrayCombine()
{
    Scr_BuiltinArrayCombine(SCRIPTINSTANCE_SERVER);
}

void GScr_IsInArray()
{
    Scr_BuiltinIsInArray(SCRIPTINSTANCE_SERVER);
}

// The one handler that does nothing: it reads no argument and returns nothing.
void GScr_EmptyFunction()
{
}

// A method handler receives the entity reference, so the empty function cannot fill a method row
// and this twin is needed. Rows that use it let scripts naming those methods resolve, and the call
// then has no effect.
void GScr_EmptyMethod(scr_entref_t)
{
}

// MP functions.
const BuiltinDef s_mpFunctions[] = {
    {"setarchive", 0, -1, -1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"matchend", 0, -1, -1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"setdebugsideswitch", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_DEVELOPER_ONLY},
    {"clearspawnpoints", 0, 0, 0, {GScr_ClearSpawnPoints}, BUILTIN_ANY},
    {"addspawnpoints", 0, 2, 2, {GScr_AddSpawnPoints}, BUILTIN_ANY},
    {"clearspawnpointsbaseweight", 0, 1, 1, {GScr_ClearSpawnPointsBaseWeight}, BUILTIN_ANY},
    {"setspawnpointsbaseweight", 0, 4, 4, {GScr_SetSpawnPointsBaseWeight}, BUILTIN_ANY},
    {"getsortedspawnpoints", 0, 3, 5, {GScr_GetSortedSpawnPoints}, BUILTIN_ANY},
    {"isspawnpointvisible", 0, 3, 4, {GScr_IsSpawnPointVisible}, BUILTIN_ANY},
    {"addsphereinfluencer", 0, 6, 9, {GScr_AddSphereInfluencer}, BUILTIN_ANY},
    {"addcylinderinfluencer", 0, 9, 12, {GScr_AddCylinderInfluencer}, BUILTIN_ANY},
    {"removeinfluencer", 0, 1, 1, {GScr_RemoveInfluencer}, BUILTIN_ANY},
    {"enableinfluencer", 0, 2, 2, {GScr_EnableInfluencer}, BUILTIN_ANY},
    {"setinfluencerteammask", 0, 2, 2, {GScr_SetInfluencerTeamMask}, BUILTIN_ANY},
    {"target_set", 0, 1, 2, {GScr_Target_Set}, BUILTIN_ANY},
    {"target_remove", 0, 1, 1, {GScr_Target_Remove}, BUILTIN_ANY},
    {"target_istarget", 0, 1, 1, {GScr_Target_IsTarget}, BUILTIN_ANY},
    {"target_getarray", 0, 0, 0, {GScr_Target_GetArray}, BUILTIN_ANY},
    {"target_setshader", 0, 2, 2, {GScr_Target_SetShader}, BUILTIN_ANY},
    {"target_setoffscreenshader", 0, 2, 2, {GScr_Target_SetOffscreenShader}, BUILTIN_ANY},
    {"target_setattackmode", 0, 2, 2, {GScr_Target_SetAttackMode}, BUILTIN_ANY},
    {"target_setjavelinonly", 0, 2, 2, {GScr_Target_SetJavelinOnly}, BUILTIN_ANY},
    {"target_setturretaquire", 0, 1, 2, {GScr_Target_SetTurretAquire}, BUILTIN_ANY},
    {"target_getoffset", 0, 1, 1, {GScr_Target_GetOffset}, BUILTIN_ANY},
    {"target_isincircle", 0, 4, 5, {GScr_Target_IsInCircle}, BUILTIN_ANY},
    {"target_isinrect", 0, 5, 5, {GScr_Target_IsInRect}, BUILTIN_ANY},
    {"target_startreticlelockon", 0, 2, 2, {GScr_Target_StartReticleLockOn}, BUILTIN_ANY},
    {"target_clearreticlelockon", 0, 0, 0, {GScr_Target_ClearReticleLockOn}, BUILTIN_ANY},
};

// Common functions: among them the array builtins of the script system and the entity lookups
// of the spawn code.
const BuiltinDef s_commonFunctions[] = {
    {"getarraykeys", 0, 1, 1, {GScr_GetArrayKeys}, BUILTIN_ANY},
    {"getfirstarraykey", 0, 1, 1, {GScr_GetFirstArrayKey}, BUILTIN_ANY},
    {"getnextarraykey", 0, 2, 2, {GScr_GetNextArrayKey}, BUILTIN_ANY},
    {"getlastarraykey", 0, 1, 1, {GScr_GetLastArrayKey}, BUILTIN_ANY},
    {"getprevarraykey", 0, 2, 2, {GScr_GetPrevArrayKey}, BUILTIN_ANY},
    {"arraycopy", 0, 1, 1, {GScr_ArrayCopy}, BUILTIN_ANY},
    {"arrayinsert", 0, 3, 3, {GScr_ArrayInsert}, BUILTIN_ANY},
    {"arrayremovevalue", 0, 2, 3, {GScr_ArrayRemoveValue}, BUILTIN_ANY},
    {"arrayremoveindex", 0, 2, 3, {GScr_ArrayRemoveIndex}, BUILTIN_ANY},
    {"arraycombine", 0, 4, 4, {GScr_ArrayCombine}, BUILTIN_ANY},
    {"isinarray", 0, 2, 2, {GScr_IsInArray}, BUILTIN_ANY},
    {"getent", 0, 2, 2, {GScr_GetEnt}, BUILTIN_ANY},
    {"getentarray", 0, 0, 2, {GScr_GetEntArray}, BUILTIN_ANY},
    {"getdamageableentarray", 0, 0, 2, {GScr_GetDamageableEntArray}, BUILTIN_ANY},
    {"logstring", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"profilelog_begintiming", 0, 1, 2, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"profilelog_endtiming", 0, 1, 2, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"randomint", 0, 1, 1, {GScr_RandomInt}, BUILTIN_ANY},
    {"randomfloat", 0, 1, 1, {GScr_RandomFloat}, BUILTIN_ANY},
    {"randomintrange", 0, 2, 2, {GScr_RandomIntRange}, BUILTIN_ANY},
    {"randomfloatrange", 0, 2, 2, {GScr_RandomFloatRange}, BUILTIN_ANY},
    {"log", 0, 1, 1, {GScr_Log}, BUILTIN_ANY},
    {"sin", 0, 1, 1, {GScr_Sin}, BUILTIN_ANY},
    {"cos", 0, 1, 1, {GScr_Cos}, BUILTIN_ANY},
    {"tan", 0, 1, 1, {GScr_Tan}, BUILTIN_ANY},
    {"asin", 0, 1, 1, {GScr_ASin}, BUILTIN_ANY},
    {"acos", 0, 1, 1, {GScr_ACos}, BUILTIN_ANY},
    {"atan", 0, 1, 1, {GScr_ATan}, BUILTIN_ANY},
    {"min", 0, 2, 2, {GScr_Min}, BUILTIN_ANY},
    {"max", 0, 2, 2, {GScr_Max}, BUILTIN_ANY},
    {"floor", 0, 1, 1, {GScr_Floor}, BUILTIN_ANY},
    {"ceil", 0, 1, 1, {GScr_Ceil}, BUILTIN_ANY},
    {"sqrt", 0, 1, 1, {GScr_Sqrt}, BUILTIN_ANY},
    {"pow", 0, 2, 2, {GScr_Pow}, BUILTIN_ANY},
    {"lerpfloat", 0, 3, 3, {GScr_LerpFloat}, BUILTIN_ANY},
    {"lerpvector", 0, 3, 3, {GScr_LerpVector}, BUILTIN_ANY},
    {"difftrack", 0, 4, 4, {GScr_DiffTrack}, BUILTIN_ANY},
    {"difftrackangle", 0, 4, 4, {GScr_DiffTrackAngle}, BUILTIN_ANY},
    {"getminbitcountfornum", 0, 1, 1, {GScr_GetMinBitCountForNum}, BUILTIN_ANY},
    {"vectorfromlinetopoint", 0, 3, 3, {GScr_VectorFromLineToPoint}, BUILTIN_ANY},
    {"pointonsegmentnearesttopoint", 0, 3, 3, {GScr_PointOnSegmentNearestToPoint}, BUILTIN_ANY},
    {"distance", 0, 2, 2, {GScr_Distance}, BUILTIN_ANY},
    {"distance2d", 0, 2, 2, {GScr_Distance2D}, BUILTIN_ANY},
    {"distance2dsquared", 0, 2, 2, {GScr_Distance2DSquared}, BUILTIN_ANY},
    {"distancesquared", 0, 2, 2, {GScr_DistanceSquared}, BUILTIN_ANY},
    {"length", 0, 1, 1, {GScr_Length}, BUILTIN_ANY},
    {"lengthsquared", 0, 1, 1, {GScr_LengthSquared}, BUILTIN_ANY},
    {"closer", 0, 3, 3, {GScr_Closer}, BUILTIN_ANY},
    {"vectordot", 0, 2, 2, {GScr_VectorDot}, BUILTIN_ANY},
    {"vectorcross", 0, 2, 2, {GScr_VectorCross}, BUILTIN_ANY},
    {"vectornormalize", 0, 1, 1, {GScr_VectorNormalize}, BUILTIN_ANY},
    {"vectorlerp", 0, 3, 3, {GScr_VectorLerp}, BUILTIN_ANY},
    {"combineangles", 0, 2, 2, {GScr_CombineAngles}, BUILTIN_ANY},
    {"absangleclamp180", 0, 1, 1, {GScr_AbsAngleClamp180}, BUILTIN_ANY},
    {"absangleclamp360", 0, 1, 1, {GScr_AbsAngleClamp360}, BUILTIN_ANY},
    {"anglelerp", 0, 3, 3, {GScr_AngleLerp}, BUILTIN_ANY},
    {"rotatepoint", 0, 2, 2, {GScr_RotatePoint}, BUILTIN_ANY},
    {"soundfade", 0, 1, 2, {GScr_SoundFade}, BUILTIN_ANY},
    {"issubstr", 0, 2, 2, {GScr_IsSubStr}, BUILTIN_ANY},
    {"getsubstr", 0, 2, 0x7FFFFFFF, {GScr_GetSubStr}, BUILTIN_ANY},
    {"tolower", 0, 1, 1, {GScr_ToLower}, BUILTIN_ANY},
    {"toupper", 0, 1, 1, {GScr_ToUpper}, BUILTIN_ANY},
    {"strtok", 0, 2, 2, {GScr_StrTok}, BUILTIN_ANY},
    {"array", 0, 0, 0x7FFFFFFF, {GScr_Array}, BUILTIN_ANY},
    {"arraysort", 0, 2, 5, {GScr_ArraySort}, BUILTIN_ANY},
    {"openfile", 0, 2, 2, {GScr_OpenFile}, BUILTIN_DEVELOPER_ONLY},
    {"closefile", 0, 1, 1, {GScr_CloseFile}, BUILTIN_DEVELOPER_ONLY},
    {"fprintln", 0, 2, 2, {GScr_FPrintln}, BUILTIN_DEVELOPER_ONLY},
    {"fprintfields", 0, 2, 2, {GScr_FPrintFields}, BUILTIN_DEVELOPER_ONLY},
    {"freadln", 0, 1, 1, {GScr_FReadLn}, BUILTIN_DEVELOPER_ONLY},
    {"fgetarg", 0, 2, 2, {GScr_FGetArg}, BUILTIN_DEVELOPER_ONLY},
    {"execdevgui", 0, 1, 1, {GScr_ExecDevGui}, BUILTIN_DEVELOPER_ONLY},
};

// Common methods.
const BuiltinDef s_commonMethods[] = {
    {"isstartingclassdefault", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getcontrollertype", 0, 0, 0, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
};

// MP methods.
const BuiltinDef s_mpMethods[] = {
    {"logstring", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setplayercurrentobjective", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
};

// The first row of the table with exactly the name.
const BuiltinDef *FindRow(const BuiltinDef *begin, const BuiltinDef *end, const char *name)
{
    // Scans the half-open range from begin to end, so an empty table gives null. The comparison
    // respects case and the rows hold lower-case names: "getent" is found, "GetEnt" is not. If a
    // name stood twice in a table, the earlier row would win.
    for (const BuiltinDef *row = begin; row != end; ++row) {
        if (!std::strcmp(row->name, name))
            return row;
    }
    return nullptr;
}

// The first row of the tables, in search order, with exactly the name.
template <size_t N> const BuiltinDef *FindInTables(const char *name, const std::span<const BuiltinDef> (&tables)[N])
{
    // The array's length is deduced from the argument, so a caller can add a table to its list
    // without passing a count. The list's order is the priority: a row in an earlier table hides
    // one of the same name in a later table.
    for (const std::span<const BuiltinDef> &table : tables) {
        if (const BuiltinDef *row = FindRow(table.data(), table.data() + table.size(), name))
            return row;
    }
    return nullptr;
}

// Copies a found row into the caller's variables and passes the row through, which lets both
// lookups share it for hits and misses alike. On a null row it writes nothing, so the caller's
// name, type and bounds stay as they were.
const BuiltinDef *TakeRow(const BuiltinDef *row, const char **pName, int *type, int *minArgs, int *maxArgs)
{
    if (row) {
        *pName = row->name;
        *type = row->type;
        *minArgs = row->minArgs;
        *maxArgs = row->maxArgs;
    }
    return row;
}

} // namespace

// Searches the MP table before the common one. For "getarraykeys" the MP table has no row, the
// common one does, and the caller gets type 0, bounds 1 and 1, and GScr_GetArrayKeys. An unknown
// name returns null with all four outputs unchanged. The developer-only type and the argument
// bounds are just reported here; applying them is up to the caller.
BuiltinFunction GScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    // The spans only point at the constant tables, so they can be built once and kept for later
    // calls.
    static const std::span<const BuiltinDef> tables[] = {s_mpFunctions, s_commonFunctions};
    // The name is read for the search before TakeRow runs, so it does not matter that TakeRow then
    // overwrites the same pointer with the row's text.
    const BuiltinDef *row = TakeRow(FindInTables(*pName, tables), pName, type, minArgs, maxArgs);
    // The handler is a union, so the member read must be the one the tables filled: function here,
    // method in the method lookup. A method row placed in a function table would be called with
    // the wrong signature.
    return row ? row->handler.function : nullptr;
}

// Differs from the function lookup on a miss: the type has already been reset to 0, while the name
// and the bounds keep the caller's values. A null return is therefore the sign of failure, not the
// type.
BuiltinMethod Scr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    *type = 0;
    // The common table goes first here, the reverse of the function lookup. No name stands in both
    // method tables at present, so the order would matter only once a row is duplicated.
    static const std::span<const BuiltinDef> tables[] = {s_commonMethods, s_mpMethods};
    // For "logstring" the common table has no row and the MP table gives bounds 1 and 1 with the
    // empty method. The same word looked up as a function reaches a different row, in the common
    // function table.
    const BuiltinDef *row = TakeRow(FindInTables(*pName, tables), pName, type, minArgs, maxArgs);
    return row ? row->handler.method : nullptr;
}
