#pragma once
// What the script debug information asks of the remote debug link before the link exists: no
// debugger connects here, so no message is read and every message written goes nowhere.

void Sys_BeginDebugSocketMessage(int type);
void Sys_WriteDebugSocketString(const char *text);
void Sys_WriteDebugSocketUInt(unsigned int value);
void Sys_WriteDebugSocketInt(int value);
void Sys_EndDebugSocketMessage();
// The next binary node of the incoming message; false when there is none.
bool Sys_ReadDebugSocketData(const void **data, int *size);
