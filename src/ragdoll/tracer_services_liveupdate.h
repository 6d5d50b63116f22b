#pragma once
// What the asset editor's live updates ask of the tracers: a tracer definition changed in
// place. No tracer is loaded here, so none is found and the update fails.

bool Tracer_LiveUpdate(const char *assetName, const char *text);
