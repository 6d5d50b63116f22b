#pragma once
// What the variable store, the operators, the entity objects and the arrays need of the
// object-file loader (canonical strings), the load cycle (temporary memory), the animation trees
// and the variable checks before those exist.
#include <cstdint>

#include "clientscript/scr_variable.h"

struct XAnim_s;

// Canonical strings (ids shared by both instances, 1 first).
unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText);
const char *Scr_GetCanonicalString(unsigned int canonId);

// The calling thread's temporary script memory; TempMemorySetPos rewinds it to an earlier position.
void *TempMalloc(int size);
void TempMemorySetPos(char *pos);

// The animation list of tree number index of the server's animation set.
XAnim_s *Scr_GetAnims(scriptInstance_t inst, unsigned int index);

// The last word of the instance's compile record (part of the loaded scripts' checksum).
unsigned int Scr_GetLoadChecksum(scriptInstance_t inst);

// Console commands of the store: the dead-code and the data-cycle reports.
void Scr_Deadcode_f();
void Scr_FindCycles_f();

// The leak report of an instance at shutdown; detaches the debug record.
void Scr_CheckLeaks(scriptInstance_t inst);
