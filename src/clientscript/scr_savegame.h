#pragma once
// The restore of a saved script state into the server instance: every saved object with its
// fields and array entries, the suspended threads with their stacks and code positions, and the
// roots of the instance. The stream is read twice: once to check it (types, ids, sizes, code
// positions) without touching the instance, then to restore it.
#include "clientscript/scr_entity.h"

struct MemoryFile;

// False (with a printed reason) when the stream is refused; nothing was restored then. An entity
// object's number must be below its class's entity table size, each class's entity array hold only
// entity objects of that class under their own numbers, and the removed-entity list be a chain of
// dead entities. What the game's shutdown walks must be there in the VM's shapes: the game variable
// an object, the level, animation, time and pause roots present as the structs and the array the VM makes, no thread a value
// or a thread's self, no thread waiting (the stream can hold no notify list), and no objects that
// hold each other where the shutdown clears none of them (arrays, dead threads, entities outside
// their class's array), since nothing would ever free them. Every code position must begin an
// instruction of a loaded function, a function value be a function's start.
bool Scr_LoadGameState(scriptInstance_t inst, unsigned int sys, MemoryFile *memFile,
                       const unsigned int (&entityTableSizes)[CLASS_NUM_COUNT]);
// The live object of a saved id (0 for 0): a new struct when the stream did not hold it; 0 for an
// id past the object pool.
unsigned int Scr_ConvertSavedId(scriptInstance_t inst, unsigned int savedId);
// The live object of a saved id the stream held; 0 for any other id.
unsigned int Scr_GetRestoredId(scriptInstance_t inst, unsigned int savedId);
// A saved code position: where an instruction of a loaded function begins; null for none, and for
// a position that does not resolve or falls inside an instruction (with ok false).
const char *Scr_ReadCodePos(scriptInstance_t inst, MemoryFile *memFile, bool *ok);
// Ends the restore: drops the restore's reference on every saved object.
void Scr_ReleaseRestoredObjects(scriptInstance_t inst);
