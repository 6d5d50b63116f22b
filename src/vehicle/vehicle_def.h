#pragma once
// The vehicle definition (vehicle) as fast files store it (32-bit layout). The fields the zone
// stream fills are named after their byte offsets until the vehicle code gives them their roles;
// the bytes between them are the vehicle code's plain data.
#include <cstddef>
#include <cstdint>

struct FxEffectDef;
struct Material;
struct XModel;

// A text and the value it stands for.
struct VehicleNamedValue {
    const char *text;
    int32_t value;
};
static_assert(sizeof(VehicleNamedValue) == 8);

struct VehicleRecord252 {
    uint8_t data0[116];
    const char *text;
    uint8_t data120[132];
};
static_assert(sizeof(VehicleRecord252) == 252);
static_assert(offsetof(VehicleRecord252, text) == 116);

struct VehicleRecord12 {
    int32_t value0;
    const char *text;
    int32_t value8;
};
static_assert(sizeof(VehicleRecord12) == 12);

struct VehicleRecord28 {
    const char *text;
    uint8_t data[24];
};
static_assert(sizeof(VehicleRecord28) == 28);

enum : int {
    VEHICLE_RECORD28_RUN = 5,
};

struct VehicleRecord456 {
    uint8_t data0[48];
    VehicleRecord28 first[VEHICLE_RECORD28_RUN];
    VehicleRecord28 second[VEHICLE_RECORD28_RUN];
    uint8_t data328[128];
};
static_assert(sizeof(VehicleRecord456) == 456);
static_assert(offsetof(VehicleRecord456, first) == 48 && offsetof(VehicleRecord456, second) == 188);

struct VehicleDef {
    const char *name;
    uint8_t data4[360];
    const char *string364;
    uint8_t data368[44];
    const char *strings412[4];
    uint8_t data428[236];
    const char *strings664[2];
    uint8_t data672[8];
    const char *strings680[3];
    uint8_t data692[8];
    const char *string700;
    uint8_t data704[8];
    const char *string712;
    uint8_t data716[20];
    uint16_t scriptStrings736[4];
    uint16_t scriptString744;
    uint8_t data746[2];
    XModel *models748[4];
    uint16_t scriptStrings764[4];
    XModel *models772[4];
    uint16_t scriptStrings788[4];
    uint8_t data796[8];
    XModel *models804[4];
    uint8_t data820[4];
    FxEffectDef *effect824;
    uint8_t data828[4];
    FxEffectDef *effects832[32];
    FxEffectDef *effect960;
    uint16_t scriptString964;
    uint8_t data966[2];
    const char *string968;
    FxEffectDef *effects972[4];
    uint16_t scriptStrings988[4];
    FxEffectDef *effect996;
    uint16_t scriptString1000;
    uint8_t data1002[2];
    FxEffectDef *effect1004;
    uint16_t scriptString1008;
    uint8_t data1010[14];
    const char *string1024;
    const char *string1028;
    uint8_t data1032[12];
    const char *string1044;
    uint8_t data1048[56];
    const char *string1104;
    Material *material1108;
    const char *string1112;
    uint8_t data1116[4];
    VehicleNamedValue values1120[10];
    uint8_t data1200[140];
    VehicleRecord252 record1340;
    uint8_t data1592[8];
    VehicleRecord12 records1600[40];
    uint8_t data2080[8];
    VehicleRecord456 record2088;
    uint8_t data2544[32];
    const char *string2576;
    uint8_t data2580[24];
};
static_assert(sizeof(VehicleDef) == 2604);
static_assert(offsetof(VehicleDef, name) == 0 && offsetof(VehicleDef, string364) == 364);
static_assert(offsetof(VehicleDef, strings412) == 412 && offsetof(VehicleDef, strings664) == 664);
static_assert(offsetof(VehicleDef, strings680) == 680 && offsetof(VehicleDef, string700) == 700);
static_assert(offsetof(VehicleDef, string712) == 712 && offsetof(VehicleDef, scriptStrings736) == 736);
static_assert(offsetof(VehicleDef, scriptString744) == 744 && offsetof(VehicleDef, models748) == 748);
static_assert(offsetof(VehicleDef, scriptStrings764) == 764 && offsetof(VehicleDef, models772) == 772);
static_assert(offsetof(VehicleDef, scriptStrings788) == 788 && offsetof(VehicleDef, models804) == 804);
static_assert(offsetof(VehicleDef, effect824) == 824 && offsetof(VehicleDef, effects832) == 832);
static_assert(offsetof(VehicleDef, effect960) == 960 && offsetof(VehicleDef, scriptString964) == 964);
static_assert(offsetof(VehicleDef, string968) == 968 && offsetof(VehicleDef, effects972) == 972);
static_assert(offsetof(VehicleDef, scriptStrings988) == 988 && offsetof(VehicleDef, effect996) == 996);
static_assert(offsetof(VehicleDef, scriptString1000) == 1000 && offsetof(VehicleDef, effect1004) == 1004);
static_assert(offsetof(VehicleDef, scriptString1008) == 1008 && offsetof(VehicleDef, string1024) == 1024);
static_assert(offsetof(VehicleDef, string1028) == 1028 && offsetof(VehicleDef, string1044) == 1044);
static_assert(offsetof(VehicleDef, string1104) == 1104 && offsetof(VehicleDef, material1108) == 1108);
static_assert(offsetof(VehicleDef, string1112) == 1112 && offsetof(VehicleDef, values1120) == 1120);
static_assert(offsetof(VehicleDef, record1340) == 1340 && offsetof(VehicleDef, records1600) == 1600);
static_assert(offsetof(VehicleDef, record2088) == 2088 && offsetof(VehicleDef, string2576) == 2576);
