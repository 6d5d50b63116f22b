#pragma once
// The text face of the dvar system: console commands, the configuration writers, the dumps
// and the info strings built from flagged dvars.
#include "qcommon/dvar.h"

enum : int {
    DVAR_INFO_STRING_SIZE = 1024,
    DVAR_BIG_INFO_STRING_SIZE = 20480,
};

// Registers "toggle", "set", "seta", "reset", "dvarlist", "dvardump" and the others.
void Dvar_AddCommands();
// Console handlers the start-up also runs on the command line's "set" and "seta" lines.
void Dvar_Set_f();
void Dvar_SetA_f();
void Dvar_Toggle_f();
void Dvar_TogglePrint_f();
void Dvar_SetToTime_f();
void Dvar_Reset_f();
void Dvar_List_f();
void Dvar_Dump_f();
void Dvar_RegisterBool_f();
void Dvar_RegisterInt_f();
void Dvar_RegisterFloat_f();
void Dvar_RegisterColor_f();
void Dvar_AddConfigFlag_f();
// "toggle" with only a dvar name; false when the type cannot be toggled.
bool Dvar_ToggleSimple(const dvar_t *dvar);

// Dumps the dvars passing the wildcard filter (null for all) on a print channel.
void Dvar_DumpToChannel(int channel, const char *filter);

// "seta" lines of the archived dvars, and "set" lines of every dvar's reset value.
void Dvar_WriteVariables(int file);
void Dvar_WriteDefaults(int file);

// Info strings of the dvars whose flags share a bit with bit; each call overwrites the result.
const char *Dvar_InfoString(int localClientNum, uint32_t bit);
const char *Dvar_InfoString_Big(uint32_t bit);
void Dvar_SetInfoConfigValues(int firstIndex, int count, uint32_t bit);
void Dvar_RegisterInfoBuffers();

// Secrets (passwords, keys and tokens) are shown and logged only as a mask and never sent in an
// info string.
bool Dvar_IsSecretName(const char *name);
bool Dvar_IsSecret(const dvar_t *dvar);
// A console line to show: the value given to a secret dvar becomes the mask.
void Dvar_MaskSecretInCommand(const char *line, char *out, int outSize);
// Empties the values of the secret dvars (quit: nothing may report them afterwards).
void Dvar_WipeSecretValues();
// The value text to print for a dvar: the mask for a secret, else valueText.
const char *Dvar_PrintableText(const dvar_t *dvar, const char *valueText);
extern const char *const DVAR_SECRET_MASK;
