#pragma once
// What the common restart asks of the telemetry stream before it exists.

// Hands the telemetry stream of a controller over; no stream is recorded here.
void Blackbox_Send(int controller, bool force, bool respectBandwidth);
