#pragma once
// Script strings a vehicle definition's parse made are released whether or not it raised.
#include <cstdint>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"

struct FuzzVehicleStrings {
    VehicleDef *def = nullptr;
    ~FuzzVehicleStrings()
    {
        if (!def)
            return;
        for (const cspField_t &field : s_vehicleFields) {
            if (field.iFieldType != CSPFT_SCRIPT_STRING)
                continue;
            const uint16_t handle = *reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(def) + field.iOffset);
            if (handle)
                SL_RemoveRefToString(handle);
        }
    }
};
