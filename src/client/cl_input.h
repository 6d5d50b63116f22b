#pragma once
// Held buttons: key and gamepad bindings press and release the 45 button slots of a local
// client, and the user-command builder samples them once per command. A binding carries a
// number; IN_ExecBinding turns it into a press, a release or a direct action.
#include <cstdint>

#include "qcommon/dvar.h"

struct ClientActive;
struct player_state_t;

enum : int {
    NUM_BUTTONS = 45,
    KB_LEFT = 0,
    KB_RIGHT = 1,
    KB_FORWARD = 2,
    KB_BACK = 3,
    KB_LOOKUP = 4,
    KB_LOOKDOWN = 5,
    KB_MOVELEFT = 6,
    KB_MOVERIGHT = 7,
    KB_STRAFE = 8,
    KB_SPEED = 9,
    KB_UP = 10,
    KB_DOWN = 11,
    KB_GOSTAND = 12,
    KB_MLOOK = 13,
    KB_TOGGLE_PREV = 14,
    KB_SPEC_NEXT = 15,
    KB_SPEC_PREV = 16,
    KB_ATTACK = 17,
    KB_HOLDBREATH = 18,
    KB_FRAG = 19,
    KB_SMOKE = 20,
    KB_UNUSED21 = 21,
    KB_MELEE = 22,
    KB_ACTIVATE = 23,
    KB_RELOAD = 24,
    KB_USERELOAD = 25,
    KB_LEANLEFT = 26,
    KB_LEANRIGHT = 27,
    KB_PRONE = 28,
    KB_UNUSED29 = 29,
    KB_SPEED_THROW = 30,
    KB_STANCE = 31,
    KB_SPRINT = 32,
    KB_GAS = 34,
    KB_REVERSE = 35,
    KB_HANDBRAKE = 36,
    KB_SWITCHSEAT = 37,
    KB_VEHICLEATTACK = 38,
    KB_VEHICLEATTACKSECOND = 39,
    KB_VEHICLEMOVEUP = 40,
    KB_VEHICLEMOVEDOWN = 41,
    KB_VEHICLEBOOST = 42,
    KB_RAPIDATTACK = 43,
    KB_TALK = 44,
};

// Binding numbers with an action of their own (the binding-name table's order).
enum : int {
    BIND_ATTACK_DOWN = 1,
    BIND_ATTACK_UP = 2,
    BIND_USERELOAD_DOWN = 11,
    BIND_USERELOAD_UP = 12,
    BIND_TOGGLEADS_THROW_DOWN = 15,
    BIND_TOGGLEADS_THROW_UP = 16,
    BIND_STANCE_DOWN = 31,
    BIND_STANCE_UP = 32,
    BIND_GOSTAND_DOWN = 33,
    BIND_GOSTAND_UP = 34,
    BIND_MLOOK_DOWN = 93,
    BIND_MLOOK_UP = 94,
    BIND_TALK_DOWN = 103,
    BIND_TALK_UP = 104,
    BIND_CENTERVIEW = 112,
    BIND_TOGGLECROUCH = 113,
    BIND_TOGGLEPRONE = 114,
    BIND_COUNT = 126,
};

struct KeyButton {
    int32_t down[2]; // the keys holding the button; 0 is a free entry
    uint32_t downTime;
    uint32_t msec; // held time not yet taken by a command
    bool active;
    bool wasPressed; // went down since the last command sampled it
    float analogValue;
};

struct ClientKeyButtons {
    KeyButton buttons[NUM_BUTTONS];
    uint8_t attackLatched;
    uint8_t adsThrowLatched;
};

extern const dvar_t *cl_nodelta;
extern const dvar_t *tu7_3rdPersonSpecateFix;
extern const dvar_t *cl_leanCountMin;

// The client frame's clock: the frame's time stamp and its length in milliseconds, set by the
// client frame before commands are made.
extern int com_clientFrameTime;
extern int frame_msec;

KeyButton *IN_GetKeyButton(int localClientNum, int button);
ClientKeyButtons *IN_GetKeyButtons(int localClientNum);

void IN_ButtonDown(KeyButton *b, int key, uint32_t time, float analogValue);
void IN_ButtonUp(KeyButton *b, int key, uint32_t time);
// The part of the current frame the button was held, 0..1; resets its unconsumed time.
float IN_ButtonFraction(KeyButton *b);
bool IN_IsTempStanceKeyActive(int localClientNum);
void IN_ClearKeyButtons(int localClientNum);

void IN_ExecBinding(int localClientNum, int binding, int key, float analogValue);

// Whether the predicted player may dive to prone (full standing height while sprinting).
bool IN_CanDiveToProne(const player_state_t *ps);

void IN_InitInput();
void IN_ShutdownInput();
