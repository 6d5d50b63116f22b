#pragma once
// The records the telemetry recorder writes itself at the start of every stream: "connections"
// (who this server is, its build and its command line without the service key) and "sessions".

// Records both for a signed-in controller while the recorder runs.
void Blackbox_RecordConnection(int controller);
// Copies the command line with every occurrence of the key cut out, and a cut-off start of the
// key at the end as well (an empty key cuts nothing); the result is terminated within size.
void Blackbox_CutKeyFromCommandLine(const char *commandLine, const char *key, char *out, int size);
