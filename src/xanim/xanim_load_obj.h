#pragma once
// Loose animation files, "xanim/%s" or "xanim/streamed/%s.ahi" (version 19): the header, the
// root motion, the part names with their rotation and translation key lists, and the note
// tracks, turned into the packed streams of an XAnimParts. Every count, frame number and bound
// of the file is checked first; a file that fails gets an "ERROR:" line on the "anim" channel and
// null, and nothing is allocated for it.
#include <cstdint>

#include "xanim/xanim.h"

// Every lasting allocation comes from alloc (zero-filled memory); the caller names and
// registers the record.
XAnimParts *XAnimLoadFile(const char *name, XAnimAllocFn alloc, bool streamed);
// The same from the bytes of a file already read, version first.
XAnimParts *XAnimLoadFileBuffer(const char *name, const uint8_t *data, int len, XAnimAllocFn alloc);
