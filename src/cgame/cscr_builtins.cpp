/*
 * Maps the names of client script functions to their C++ handlers through two constant tables, one
 * common and one for multiplayer. A row also carries the least and greatest argument count and a
 * developer flag, which a successful lookup hands back with the handler. CScr_GetFunction tries
 * the common rows and falls back on CScr_GetMPFunction; both go through FindFunction, so they
 * report a match in the same way. A number of names, such as the "lui" and "argus" groups, share
 * CScr_EmptyFunction with open argument bounds, so scripts that name them still resolve. Nothing
 * here changes at run time, so lookups may come in any order.
 */
#include "cgame/cscr_builtins.h"

#include "cgame/cscr_debug.h"
#include "cgame/cscr_dynent.h"
#include "cgame/cscr_math.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_rope.h"
#include "cgame/cscr_session.h"
#include "cgame/cscr_strings.h"

namespace {

// The greatest 32-bit signed int, used as an upper argument bound that a real call does not reach:
// "print" takes one or more arguments, "array" none or more. With such a row the handler must cope
// with any count itself. CScr_Print loops over Scr_GetNumParam, while CScr_IPrintLnBold reads only
// the first argument and ignores the rest.
constexpr int kAny = 0x7FFFFFFF;
// Marks the print, assert, debug drawing and getdebugdvar rows. The lookup only reports the flag
// through its developer pointer; it returns the handler of such a row like that of any other, so
// acting on the flag is up to the caller.
constexpr int kDev = BUILTIN_DEVELOPER_ONLY;
// Carried by the rows without the developer mark, which include the whole multiplayer table and
// some debugging aids too, such as "iprintlnbold" and "pixbeginevent".
constexpr int kAll = BUILTIN_ANY;

// Common functions.
const CScrBuiltinDef s_commonFunctions[] = {
    {"print", 0, 1, kAny, {CScr_Print}, kDev},
    {"print3d", 0, 2, 6, {CScr_Print3D}, kDev},
    {"assert", 0, 1, 2, {CScr_Assert}, kDev},
    {"assertmsg", 0, 1, 1, {CScr_AssertMsg}, kDev},
    {"debugbreak", 0, 0, 0, {CScr_DebugBreak}, kDev},
    {"println", 0, 1, kAny, {CScr_PrintLn}, kDev},
    {"iprintlnbold", 0, 1, kAny, {CScr_IPrintLnBold}, kAll},
    {"line", 0, 2, 6, {CScr_Line}, kDev},
    {"box", 0, 1, 8, {CScr_Box}, kDev},
    {"debugstar", 0, 1, 3, {CScr_DebugStar}, kDev},
    {"pixbeginevent", 0, 1, 1, {CScr_PixBeginEvent}, kAll},
    {"pixendevent", 0, 0, 0, {CScr_PixEndEvent}, kAll},
    {"getdebugdvar", 0, 1, 1, {CScr_GetDebugDvar}, kDev},
    {"getdebugdvarint", 0, 1, 1, {CScr_GetDebugDvarInt}, kDev},
    {"getdebugdvarfloat", 0, 1, 1, {CScr_GetDebugDvarFloat}, kDev},
    {"randomint", 0, 1, 1, {CScr_RandomInt}, kAll},
    {"randomfloat", 0, 1, 1, {CScr_RandomFloat}, kAll},
    {"randomintrange", 0, 2, 2, {CScr_RandomIntRange}, kAll},
    {"randomfloatrange", 0, 2, 2, {CScr_RandomFloatRange}, kAll},
    {"sin", 0, 1, 1, {CScr_Sin}, kAll},
    {"cos", 0, 1, 1, {CScr_Cos}, kAll},
    {"tan", 0, 1, 1, {CScr_Tan}, kAll},
    {"asin", 0, 1, 1, {CScr_ASin}, kAll},
    {"acos", 0, 1, 1, {CScr_ACos}, kAll},
    {"atan", 0, 1, 1, {CScr_ATan}, kAll},
    {"min", 0, 2, 2, {CScr_Min}, kAll},
    {"max", 0, 2, 2, {CScr_Max}, kAll},
    {"floor", 0, 1, 1, {CScr_Floor}, kAll},
    {"ceil", 0, 1, 1, {CScr_Ceil}, kAll},
    {"sqrt", 0, 1, 1, {CScr_Sqrt}, kAll},
    {"lerpfloat", 0, 3, 3, {CScr_LerpFloat}, kAll},
    {"lerpvector", 0, 3, 3, {CScr_LerpVector}, kAll},
    {"getminbitcountfornum", 0, 1, 1, {CScr_GetMinBitCountForNum}, kAll},
    {"vectorfromlinetopoint", 0, 3, 3, {CScr_VectorFromLineToPoint}, kAll},
    {"pointonsegmentnearesttopoint", 0, 3, 3, {CScr_PointOnSegmentNearestToPoint}, kAll},
    {"distance", 0, 2, 2, {CScr_Distance}, kAll},
    {"distance2d", 0, 2, 2, {CScr_Distance2D}, kAll},
    {"distancesquared", 0, 2, 2, {CScr_DistanceSquared}, kAll},
    {"length", 0, 1, 1, {CScr_Length}, kAll},
    {"lengthsquared", 0, 1, 1, {CScr_LengthSquared}, kAll},
    {"closer", 0, 3, 3, {CScr_Closer}, kAll},
    {"vectordot", 0, 2, 2, {CScr_VectorDot}, kAll},
    {"vectorcross", 0, 2, 2, {CScr_VectorCross}, kAll},
    {"vectornormalize", 0, 1, 1, {CScr_VectorNormalize}, kAll},
    {"vectorlerp", 0, 3, 3, {CScr_VectorLerp}, kAll},
    {"combineangles", 0, 2, 2, {CScr_CombineAngles}, kAll},
    {"absangleclamp180", 0, 1, 1, {CScr_AbsAngleClamp180}, kAll},
    {"forwardrotatearoundupbyangle", 0, 2, 2, {CScr_ForwardRotateAroundUpByAngle}, kAll},
    {"array", 0, 0, kAny, {CScr_Array}, kAll},
    {"arrayremovevalue", 0, 2, 3, {CScr_ArrayRemoveValue}, kAll},
    {"arrayremoveindex", 0, 2, 3, {CScr_ArrayRemoveIndex}, kAll},
    {"arrayinsert", 0, 3, 3, {CScr_ArrayInsert}, kAll},
    {"arraycombine", 0, 4, 4, {CScr_ArrayCombine}, kAll},
    {"arraycopy", 0, 1, 1, {CScr_ArrayCopy}, kAll},
    {"isinarray", 0, 2, 2, {CScr_IsInArray}, kAll},
    {"spawnstruct", 0, 0, 0, {CScr_SpawnStruct}, kAll},
    {"getarraykeys", 0, 1, 1, {CScr_GetArrayKeys}, kAll},
    {"getfirstarraykey", 0, 1, 1, {CScr_GetFirstArrayKey}, kAll},
    {"getnextarraykey", 0, 2, 2, {CScr_GetNextArrayKey}, kAll},
    {"getlastarraykey", 0, 1, 1, {CScr_GetLastArrayKey}, kAll},
    {"getprevarraykey", 0, 2, 2, {CScr_GetPrevArrayKey}, kAll},
    {"splitargs", 0, 1, 1, {CScr_SplitArgs}, kAll},
    {"int", 0, 1, 1, {CScr_CastInt}, kAll},
    {"float", 0, 1, 1, {CScr_CastFloat}, kAll},
    {"istring", 0, 1, 1, {CScr_CastIString}, kAll},
    {"isstring", 0, 1, 1, {CScr_IsString}, kAll},
    {"isarray", 0, 1, 1, {CScr_IsArray}, kAll},
    {"getsubstr", 0, 2, 3, {CScr_GetSubStr}, kAll},
    {"tolower", 0, 1, 1, {CScr_ToLower}, kAll},
    {"strtok", 0, 2, 2, {CScr_StrTok}, kAll},
    {"issubstr", 0, 2, 2, {CScr_IsSubStr}, kAll},
    {"makelocalizedstring", 0, 1, 1, {CScr_MakeLocalizedString}, kAll},
    {"tablelookup", 0, 4, 8, {CScr_TableLookup}, kAll},
    {"tablelookupistring", 0, 4, 4, {CScr_TableLookupIString}, kAll},
    {"tablelookuprownum", 0, 3, 3, {CScr_TableLookupRowNum}, kAll},
    {"tablelookupcolumnforrow", 0, 3, 3, {CScr_TableLookupColumnForRow}, kAll},
    {"tablelookupfindcoreasset", 0, 1, 1, {CScr_TableLookupFindCoreAsset}, kAll},
    {"ropepulse", 0, 5, 5, {CScr_RopePulse}, kAll},
    {"newmaterialelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"newtextelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"newradialmaterialelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"deleteelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"setcolorelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"moveelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"rotateelem", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"elemvirtualtophysical", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"elemphysicaltovirtual", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argusgetui", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argusgetorigin", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetvisible", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetstacked", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetdistance", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetbracket", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetattach", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetoffset", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argussetfaderate", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"argusforcedrawbracket", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luiload", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luishow", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luihide", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luievent", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luienable", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"luidisable", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"isluienabled", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"suienable", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"suidisable", 0, 0, kAny, {CScr_EmptyFunction}, kAll},
    {"getsystemtime", 0, 0, 1, {CScr_GetSystemTime}, kAll},
    {"getrealtime", 0, 0, 0, {CScr_GetRealTime}, kAll},
    {"getmaxlocalclients", 0, 0, 0, {CScr_ReturnTrue}, kAll},
    {"getactivelocalclients", 0, 0, 0, {CScr_GetActiveLocalClients}, kAll},
    {"localclientactive", 0, 1, 1, {CScr_LocalClientActive}, kAll},
    {"issplitscreenhost", 0, 1, 1, {CScr_IsSplitscreenHost}, kAll},
    {"issplitscreen", 0, 0, 0, {CScr_ReturnFalse}, kAll},
    {"setdvarbool", 0, 2, 2, {CScr_SetDvarBool}, kAll},
    {"setdvarfloat", 0, 2, 2, {CScr_SetDvarFloat}, kAll},
    {"setdvarint", 0, 2, 2, {CScr_SetDvarInt}, kAll},
    {"setdvar", 0, 2, 2, {CScr_SetDvar}, kAll},
    {"setsaveddvar", 0, 2, 2, {CScr_SetSavedDvar}, kAll},
    {"ismaturecontentenabled", 0, 0, 0, {CScr_ReturnFalse}, kAll},
    {"isstereoon", 0, 0, 0, {CScr_IsStereoOn}, kAll},
    {"sessionmodeisonlinegame", 0, 0, 0, {CScr_SessionModeIsOnlineGame}, kAll},
    {"sessionmodeisprivateonlinegame", 0, 0, 0, {CScr_SessionModeIsPrivateOnlineGame}, kAll},
    {"sessionmodeisprivate", 0, 0, 0, {CScr_SessionModeIsPrivate}, kAll},
    {"sessionmodeissystemlink", 0, 0, 0, {CScr_SessionModeIsSystemLink}, kAll},
    {"sessionmodeiszombiesgame", 0, 0, 0, {CScr_SessionModeIsZombiesGame}, kAll},
    {"gamemodeismode", 0, 1, 1, {CScr_GameModeIsMode}, kAll},
    {"gamemodeisusingxp", 0, 0, 0, {CScr_GameModeIsUsingXP}, kAll},
    {"gamemodeisusingstats", 0, 0, 0, {CScr_GameModeIsUsingStats}, kAll},
    {"isps3", 0, 0, 0, {CScr_ReturnFalse}, kAll},
    {"ispc", 0, 0, 0, {CScr_ReturnTrue}, kAll},
    {"isxenon", 0, 0, 0, {CScr_ReturnFalse}, kAll},
    {"getcamposbylocalclientnum", 0, 1, 1, {CScr_GetCamPosByLocalClientNum}, kAll},
    {"getcamanglesbylocalclientnum", 0, 1, 1, {CScr_GetCamAnglesByLocalClientNum}, kAll},
    {"getscreenwidth", 0, 0, 0, {CScr_GetScreenWidth}, kAll},
    {"getscreenheight", 0, 0, 0, {CScr_GetScreenHeight}, kAll},
};

// Multiplayer functions.
const CScrBuiltinDef s_mpFunctions[] = {
    {"getdynentarray", 0, 0, 1, {CScr_GetDynEntArray}, kAll},
    {"allowroundanimation", 0, 1, 1, {CScr_EmptyFunction}, kAll},
    {"ropegetposition", 0, 2, 2, {CScr_RopeGetPosition}, kAll},
};

// Searches one table and reduces the matching row to its handler. The name, flag and bounds go out
// through the pointers, which are passed on as they came. For "line" the caller gets CScr_Line,
// the developer flag kDev and the bounds 2 and 6.
BuiltinFunction FindFunction(std::span<const CScrBuiltinDef> table, const char **pName, int *developer,
                             int *minArgs, int *maxArgs)
{
    // The bounds reported here have to agree with what the handler reads. CScr_Line needs
    // parameters 0 and 1 and treats 2 to 5 as optional, hence 2 and 6; CScr_Box needs only
    // parameter 0 and reads up to 7, hence 1 and 8. A handler that gains a parameter needs its row
    // changed with it, or the reported maximum stays too low for the new argument.
    const CScrBuiltinDef *row = Scr_FindBuiltinRow(table, pName, developer, minArgs, maxArgs);
    // Both tables hold plain functions, called without an entity, so the function member is the
    // one to read. Methods such as CScr_PrintMethod take a scr_entref_t and do not belong in these
    // tables.
    return row ? row->handler.function : nullptr;
}

} // namespace

// The span is a view of the static table, not a copy, so it stays valid for the whole run and its
// rows cannot be changed through it. Its length comes from the array itself; a new row needs no
// count kept in step.
std::span<const CScrBuiltinDef> CScr_GetFunctionTable(bool multiplayer)
{
    // The flag picks one table and never joins them: true gives the multiplayer rows alone and
    // false the common rows alone. A caller that wants both has to ask twice.
    if (multiplayer)
        return s_mpFunctions;
    return s_commonFunctions;
}

// Looks at the multiplayer rows only: "ropegetposition" gives its handler with the bounds 2 and 2,
// while "sin", a common function, gives null.
BuiltinFunction CScr_GetMPFunction(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    return FindFunction(s_mpFunctions, pName, developer, minArgs, maxArgs);
}

// Follows "getdynentarray" as an example: the common table has no such row, so the first search
// gives null and the multiplayer search returns CScr_GetDynEntArray with the bounds 0 and 1.
BuiltinFunction CScr_GetFunction(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    // The common table comes first, so a name added to both tables would resolve to its common row
    // and hide the multiplayer one.
    if (BuiltinFunction handler = FindFunction(s_commonFunctions, pName, developer, minArgs, maxArgs))
        return handler;
    // The same pointers can be used again because a failed search leaves the name, flag and bounds
    // alone. A null from here means that neither table has the name.
    return CScr_GetMPFunction(pName, developer, minArgs, maxArgs);
}
