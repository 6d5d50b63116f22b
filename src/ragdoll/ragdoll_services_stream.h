#pragma once
// The tracer definition lookup the config-string parser uses.

struct TracerDef;

// The tracer definition of that name; null when none is loaded.
TracerDef *Tracer_Register(const char *name);
