// Client script builtins over client entities, sounds, effects, movers, vehicles, lights, light
// mixers, animations, looks, filters, queries, triggers, footsteps, UI hooks and the multiplayer
// functions and methods called with hostile arguments on the client-script harness. The input is up to eight calls, one part each:
// the builtin (a byte into the list below), the self, the argument count within the row's bounds
// and then the arguments, each a kind byte and a value of the input's own. Between calls the
// client game's frame runs what the builtins set up: the mixers, the sound randoms, the entity
// pass and the deletions at the frame's end. One client-only entity has an animated model, so the
// animation methods reach the blends; the world has four static models to hide and show.
#include "fuzz_harness.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "cgame/cg_entities.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_mixers.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "gfx_d3d/r_world.h"
#include "support/cscr_animated_entity.h"
#include "support/cscr_harness.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kMaxCalls = 8;

const char *const kFunctions[] = {
    "spawnfakeent", "setfakeentorg", "playloopedfx", "playloopsound", "stoploopsound", "spawn", "deletefakeent",
    "getentbynum", "getent", "getentarray", "tracepoint", "isalive", "playfx", "stopfx", "loadfx", "playsound",
    "setsoundpitch", "setreverb", "scalespeed", "allocatemixerlights", "allocatesoundrandoms", "createsoundrandom",
    "precacherumble", "triggerfx", "getlocalclienteyepos", "isinvehicle", "spawnplane", "getlocalplayers",
    "setambientpackage", "playrumbleonposition", "visionsetnaked", "setsoundvolume", "stoplocalsound",
    "getweaponmodel", "project2dto3d", "getservertime", "setthirdperson", "soundloopemitter",
    "bullettrace", "getsurfacestrings", "usefootsteptable", "setdemolockonvalues", "showui", "animateui",
    "ui3dsetwindow", "getanimlength", "findstaticmodelindex", "getfootstepstrings", "footstepdosound",
    "hidestaticmodel", "unhidestaticmodel",
    // Multiplayer functions.
    "getgridfrompos", "getgametypesetting", "isspectating", "playerbeingspectated", "getlocalplayerteam",
    "playfxontag", "playviewmodelfx", "spawnfx", "deletefx", "setrimintensity", "setgenericscenevalue",
    "startwatersheetingfx", "isads", "getcurrentweaponincludingmelee", "hasweapon", "gettotalammo",
    "setlocalradarposition", "setextracamentity", "setextracamorigin", "isinhelicopter",
    "setclientvolumetricfog", "switchtoclientvolumetricfog", "setservervolumetricfogdensity",
    "getdynent", "spawndynent", "launchdynent", "createdynentandlaunch", "setdynentenabled", "loadgump",
    "flushgump", "sethidegumpalpha", "precacheanimstatedef", "setlutvolumeactivebank", "getworldfogscriptid",
    "registerclientfield", "codegetclientfield", "codegetplayerstateclientfield", "codegetworldclientfield",
    "setupclientfieldcodecallbacks", "getclientfieldversion", "setupclientfieldanimspeedcallbacks",
    "setteamreviveicon", "addzombieboxweapon", "setmaplatlong", "setblurbylocalclientnum", "setburn",
    "initclientobjectives", "objective_add", "objective_seticonsize", "objective_setstencil",
    "objective_onentity", "objective_delete", "objective_flipicon", "objective_state", "objective_seticon",
    "ropegetposition", "setflagasaway",
};
const char *const kMethods[] = {
    "delete", "forcedelete", "linkto", "unlink", "moveto", "rotateto", "rotateyaw", "rotatevelocity",
    "movegravity", "makelight", "setlightradius", "setlightfovrange", "setlightcolor", "makemixerlight",
    "activatemixer", "setmixerlightparam", "setmixerparam", "setmixerlightbehavior", "setmixerlightintensity",
    "setmixerl2rrampspeed", "getwheelsurface", "getlocalgunnerangles", "setstunned", "playsound",
    "playloopsound", "stoploopsound", "setloopstate", "setanim", "setanimknob", "animgetchildat", "clearanim",
    "setmixerlightmodels", "isalive", "getthrottle", "setforcenotsimple", "setmixerlightrotatetime",
    "setmixerspinmodels", "setmixerbehavior", "setmixerlightfovrange", "setmixerlightcolor", "setmixerexploderid",
    "setlightintensity", "setlightexponent", "getlightfovinner", "setanimtime", "getanimtime", "setflaggedanim",
    "setflaggedanimknob", "setanimknoball", "setflaggedanimknoball", "setentityanimrate", "getanimcurrframecount",
    "animgetnumchildren", "clearanimlimited", "movex", "rotatepitch", "getsteering", "iswheelsliding", "isdriving",
    "setmodel", "setscale", "attach", "istouching", "getspeed", "getvelocity", "getmovementtype",
    "mapshaderconstant", "setshaderconstant", "map_material", "set_filter_pass_material", "set_filter_bit_flag",
    "set_overlay_material", "set_filter_pass_constant", "setinfraredvisionset", "setviewmodelrenderflag",
    "getcampos", "getlocalclientnumber", "earthquake", "launchragdoll", "setcompassicon", "setambienttrigger",
    "hide", "setmaterialoverride", "getweaponposfrac", "geteyeapprox", "isinsideheightlock", "getcharacterindex",
    "playrumbleonentity", "playrumblelooponentity", "stoprumble",
    // Multiplayer methods.
    "gettagorigin", "gettagangles", "getinkillcam", "getowner", "getanimstate", "gethelidamagestate", "isburning",
    "hasperk", "shellshock", "setblur", "setflagasaway", "getparententity", "useweaponhidetags", "useweaponmodel",
    "setalphafadeforname", "usealternateaimparams", "equipflashlight", "setphysicsgravity", "clearphysicsgravity",
    "isextracam", "setfriendlyscrambleramount", "processclientfieldsasifnew", "overridelightingorigin",
};
constexpr int kFunctionCount = static_cast<int>(std::size(kFunctions));
constexpr int kBuiltinCount = kFunctionCount + static_cast<int>(std::size(kMethods));
// Selves: the first client-only entities, a snapshot entity and the local player.
constexpr int kSelves[] = {1024, 1025, 5, 0, 1791};

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    uint8_t Byte() { return at < size ? data[at++] : 0; }
    void Bytes(void *out, size_t count)
    {
        auto *bytes = static_cast<uint8_t *>(out);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = Byte();
    }
    bool Done() const { return at >= size; }
};

VariableValue ReadValue(Reader &in)
{
    VariableValue value{};
    switch (in.Byte() % 9) {
    case 0:
        value.type = VAR_INTEGER;
        in.Bytes(&value.u.intValue, sizeof(value.u.intValue));
        break;
    case 1:
        value.type = VAR_INTEGER;
        value.u.intValue = static_cast<int8_t>(in.Byte());
        break;
    case 2:
        value.type = VAR_FLOAT;
        in.Bytes(&value.u.floatValue, sizeof(value.u.floatValue));
        break;
    case 3: {
        float v[3];
        in.Bytes(v, sizeof(v));
        value.type = VAR_VECTOR;
        value.u.vectorValue = Scr_AllocVectorFromVec3(kInst, v);
        break;
    }
    case 4: {
        char text[9] = {};
        const size_t length = in.Byte() % 9;
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(in.Byte());
        value = CScrHarness::Str(text);
        break;
    }
    case 5: {
        static const char *const kWords[] = {"left", "right", "front_left", "tag_origin", "fire_flicker",
                                             "snd_enveffectsprio_level", "script_model", "targetname", "robot",
                                             "light_off", "generic_strobe", "*1", "active", "empty",
                                             "scriptmover", "toplayer", "world", "int", "float", "allies"};
        value = CScrHarness::Str(kWords[in.Byte() % std::size(kWords)]);
        break;
    }
    case 6:
        value.type = VAR_POINTER;
        value.u.pointerValue = GetEntityId(kInst, kSelves[in.Byte() % std::size(kSelves)], CLASS_NUM_ENTITY, 0);
        Scr_AddRefToObject(kInst, value.u.pointerValue);
        break;
    case 7:
        value.type = VAR_ANIMATION;
        in.Bytes(&value.u.animValue, sizeof(value.u.animValue));
        // Mostly anims of the entity's tree.
        if (!(value.u.animValue & 0x80000000u))
            value.u.animValue = (1u << 16) | (value.u.animValue % 4);
        break;
    default: {
        // An array of small ints, some left undefined.
        value.type = VAR_POINTER;
        value.u.pointerValue = Scr_AllocArray(kInst);
        const int count = in.Byte() % 20;
        for (int i = 0; i < count; ++i) {
            const uint8_t entry = in.Byte();
            if (entry == 0xFF)
                continue;
            VariableValue element{};
            element.type = VAR_INTEGER;
            element.u.intValue = static_cast<int8_t>(entry);
            SetNewVariableValue(kInst, GetArrayVariable(kInst, value.u.pointerValue, i), &element);
        }
        break;
    }
    }
    return value;
}

// Four static models in the world for the hiding builtins, for one input.
struct StaticModels {
    GfxStaticModelDrawInst insts[4] = {};
    GfxWorldDpvs saved = s_world.dpvs;
    StaticModels()
    {
        s_world.dpvs.smodelCount = static_cast<uint32_t>(std::size(insts));
        s_world.dpvs.smodelDrawInsts = insts;
    }
    ~StaticModels() { s_world.dpvs = saved; }
    StaticModels(const StaticModels &) = delete;
    StaticModels &operator=(const StaticModels &) = delete;
};

void Release(CScrHarness::CallResult &result)
{
    for (VariableValue &value : result.returned)
        Scr_RemoveRefToValue(kInst, &value);
}

} // namespace

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    CScrHarness harness;
    harness.Init();
    harness.GiveSnapshot();
    CgameGlobals &cg = harness.Globals();
    cg.time = 1000;
    // A snapshot entity in use for the selves and links to meet.
    centity_t *mover = CG_GetEntity(0, 5);
    mover->flags |= CENT_FLAG_NEXT_VALID;
    mover->nextState.number = 5;
    mover->nextState.eType = ET_SCRIPTMOVER;
    CScr_TakeFreeFakeEnt(0);
    CScr_TakeFreeFakeEnt(0);
    // Entity 1024 has an animated model over its own tree.
    constexpr int kAnimated = 1024;
    CScrAnimatedEntity animated(kAnimated);
    animated.GiveModel();
    StaticModels staticModels;
    Reader in{input, size};
    for (int call = 0; call < kMaxCalls && !in.Done(); ++call) {
        const int pick = in.Byte() % kBuiltinCount;
        const bool isFunction = pick < kFunctionCount;
        const char *name = isFunction ? kFunctions[pick] : kMethods[pick - kFunctionCount];
        const scr_entref_t self{static_cast<uint16_t>(kSelves[in.Byte() % std::size(kSelves)]), CLASS_NUM_ENTITY, 0};
        // A self that is no longer in use comes back, so later calls meet it again.
        if (!isFunction && self.entnum >= 1024 && !CG_FakeEntInUse(0, self.entnum - 1024)) {
            centity_t *cent = CG_GetEntity(0, self.entnum);
            *cent = centity_t{};
            cent->flags |= CENT_FLAG_NEXT_VALID;
            cent->nextState.number = self.entnum;
            CScr_MarkFakeEntInUse(0, self.entnum - 1024);
            if (self.entnum == kAnimated)
                animated.GiveTree();
        }
        const char *lookup = name;
        int developer = 0, minArgs = 0, maxArgs = 0;
        if (isFunction)
            CScr_GetFunction(&lookup, &developer, &minArgs, &maxArgs);
        else
            CScr_GetMethod(&lookup, &developer, &minArgs, &maxArgs);
        const int span = maxArgs - minArgs + 1;
        const int count = minArgs + (span > 0 ? in.Byte() % (span < 8 ? span : 8) : 0);
        std::vector<VariableValue> args;
        for (int i = 0; i < count; ++i)
            args.push_back(ReadValue(in));
        CScrHarness::CallResult result = isFunction ? harness.Call(name, args) : harness.CallMethod(name, self, args);
        Release(result);
        // A terminal script error drops the client game: no frame runs after it.
        if (result.dropped)
            return;
        // The frame: the entity pass, the scripts, then mixers, sound randoms and deletions.
        cg.frametime = 50;
        cg.time += 50;
        CG_AddPacketEntities(0);
        Scr_RunCurrentThreads(kInst);
        CScr_RunClientFrame(0);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    auto pick = [](const char *name) {
        for (int i = 0; i < kFunctionCount; ++i) {
            if (!strcmp(kFunctions[i], name))
                return static_cast<uint8_t>(i);
        }
        for (int i = 0; i < static_cast<int>(std::size(kMethods)); ++i) {
            if (!strcmp(kMethods[i], name))
                return static_cast<uint8_t>(kFunctionCount + i);
        }
        return uint8_t{0};
    };
    // name, self, count, then (kind, value bytes) per argument.
    return {
        FuzzBytes{pick("spawnfakeent"), 0, 0, 1, 0},
        FuzzBytes{pick("moveto"), 0, 1, 3, 0, 0, 200, 66, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 128, 63, pick("delete"), 0, 0},
        FuzzBytes{pick("allocatemixerlights"), 0, 0, 1, 2, pick("makelight"), 0, 0, 1, 0, pick("makemixerlight"), 0,
                  0, 5, 0, pick("activatemixer"), 0, 0},
        FuzzBytes{pick("playloopedfx"), 0, 6, 1, 0, 1, 0, 1, 3, 2, 0, 0, 0, 63, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  2, 0, 0, 200, 66, 3, 0, 0, 128, 63, 0, 0, 0, 0, 0, 0, 0, 0},
        FuzzBytes{pick("linkto"), 0, 0, 6, 2, pick("unlink"), 0, 0, pick("setanimknob"), 1, 0, 7, 1, 0, 0, 0},
        FuzzBytes{pick("hidestaticmodel"), 0, 0, 1, 2, pick("unhidestaticmodel"), 0, 0, 1, 2},
        FuzzBytes{pick("playrumblelooponentity"), 2, 0, 1, 0, 1, 1, pick("getcharacterindex"), 2, 0},
    };
}
