/*
 * Emits the bytecode that precaches a vehicle and its model, spawns the vehicle and keeps it in a
 * field of level, and finds the spawned entity once the script has run. The emitting functions
 * append to the writer's current code, so the order of calls is the order of execution.
 */
#include "support/vehicle_level_script.h"

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "game/g_local.h"
#include "support/scr_gscobj_writer.h"
#include "support/vehicle_test_model.h"

namespace {

void PushVector(ScrAssembler &a, const float (&v)[3])
{
    // The components go on last to first, which leaves x on top of the stack for OP_MakeVector.
    a.PushFloat(v[2]);
    a.PushFloat(v[1]);
    a.PushFloat(v[0]);
    a.Op(OP_MakeVector);
}

void CallOneString(GscObjWriter &w, const char *function, const char *arg)
{
    w.Code().Op(OP_PushCallMarker);
    w.PushString(arg);
    w.Import(GSC_IMPORT_FUNCTION_CALL, function, "", 1);
    // The call leaves a result that nobody uses; popping it keeps the stack level for the code
    // that follows.
    w.Code().Op(OP_Pop);
}

} // namespace

void VehicleLevelScript_SpawnCar(GscObjWriter &w, const char *definition, const float (&at)[3])
{
    ScrAssembler &a = w.Code();
    CallOneString(w, "precachevehicle", definition);
    CallOneString(w, "precachemodel", VehicleTestModel::kName);
    a.Op(OP_PushCallMarker);
    // Arguments are pushed last to first: angles, origin, definition, "car", model. The 5 in the
    // import must match their number.
    PushVector(a, {0.0f, 0.0f, 0.0f});
    PushVector(a, at);
    w.PushString(definition);
    w.PushString("car");
    w.PushString(VehicleTestModel::kName);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "spawnvehicle", "", 5);
    // The result of spawnvehicle is still on the stack here and becomes the value assigned to
    // level.car.
    a.Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, "car", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
}

void VehicleLevelScript_PushCar(GscObjWriter &w)
{
    w.Code().Op(OP_PushLevel);
    w.Code().Op(OP_SelectObject);
    w.StringOperand(OP_PushField, "car", GSC_STRING_CANONICAL);
}

void VehicleLevelScript_SetLevelFlag(GscObjWriter &w, const char *name)
{
    ScrAssembler &a = w.Code();
    a.PushInt(1);
    a.Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, name, GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
}

game_entity_t *VehicleLevelScript_FirstVehicle()
{
    for (game_entity_t &slot : g_entities) {
        // A vehicle entity counts only once its vehicle record is attached, so callers may use
        // that pointer unchecked.
        if (slot.r.inuse && slot.s.eType == ET_VEHICLE && slot.vehicle)
            return &slot;
    }
    return nullptr;
}
