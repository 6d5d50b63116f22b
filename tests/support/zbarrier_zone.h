#pragma once
// Zombie barrier types as a zone carries them, for fixtures and sample zones: the barrier asset
// ("zbarrier", named after the type that a map's "zbarrier_<type>" classes name) with its boards'
// models written inline, the boards' opening and closing animations, and the script strings they
// name, appended to a zone's script-string and asset lists.
//
// The asset's numbers sit where the program's asset record reads them: the board count at +4,
// autoHideOpenPieces +8, taunts +12, reachThroughAttacks +16, numAttackSlots +20,
// attackSpotHorzOffset +24; per board proBoardNumRepsToTear at +28.
#include <cstdint>
#include <string>
#include <vector>

#include "support/fastfile_writer.h"

// An animation that moves no bone: frames / framerate seconds long.
struct ZBarrierZoneAnim {
    std::string name;
    uint16_t frames = 30;
    float framerate = 30.0f;
};

// A model of bones only: "tag_origin" at its origin, then each named bone 8 units above the one
// before it, all children of the origin.
struct ZBarrierZoneModel {
    std::string name;
    std::vector<std::string> bones;
};

struct ZBarrierZoneBoard {
    ZBarrierZoneModel model; // no name: no model
    std::string openAnim;    // "": none
    std::string closeAnim;
    int32_t proBoardNumRepsToTear = 0;
    std::string tearAnimState;
    std::string tearAnimSubState;
};

struct ZBarrierZoneType {
    std::string name;
    int32_t autoHideOpenPieces = 0;
    int32_t taunts = 0;
    int32_t reachThroughAttacks = 0;
    int32_t numAttackSlots = 0;
    float attackSpotHorzOffset = 0.0f;
    std::string tauntAnimState;
    std::string reachThroughAnimState;
    std::vector<ZBarrierZoneAnim> anims; // written before the asset, each once
    std::vector<ZBarrierZoneBoard> boards; // at most 6
};

// A type of the given boards: board i's model "<name>_board<i>" (the first one carrying the
// frame's bones "tag_board_1" to "tag_board_<boards>", so that a barrier entity of that model has
// the bones the pieces hide), all boards opening by "<name>_open" (openMsec) and closing by
// "<name>_close" (closeMsec), each tearing by the state "zm_barrier_tear" with the board's number
// as its substate.
ZBarrierZoneType ZBarrierZone_Type(const std::string &name, int boards, int openMsec = 1000, int closeMsec = 500);
// The name of the model that carries the type's board bones.
std::string ZBarrierZone_FrameModel(const ZBarrierZoneType &type);

// Appends the type's animations and its barrier asset to the zone's assets, and every script
// string they name (and the animations' closing note "end") to its string list when missing. The
// list's first entry is the one zeroed fields name: "" when the list starts empty.
void ZBarrierZone_Add(const ZBarrierZoneType &type, std::vector<std::string> *scriptStrings,
                      std::vector<ZoneAsset> *assets);

// A zone stream of the types alone.
std::vector<uint8_t> ZBarrierZone_Build(const std::vector<ZBarrierZoneType> &types);

// The barrier types of the zombies fixture: "window", three boards opening in 1,000 ms and closing
// in 500 ms, and "door", two boards of 500 and 250 ms that hide themselves when open.
std::vector<ZBarrierZoneType> ZBarrierZone_FixtureTypes();

// A map entity of the type's barrier: class "zbarrier_<type>" at the origin with the targetname
// and, when given, the model.
std::string ZBarrierZone_Entity(const ZBarrierZoneType &type, const float *origin, const std::string &targetname,
                                const std::string &model = "");
