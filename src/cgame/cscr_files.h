#pragma once
// The client scripts' developer file slot: one text file under "scriptdata", written a line at a
// time or read whole and walked as comma-separated cells a line at a time. Failures print a line
// on the script channel and report -1 (or ""); none raises a script error.

// Closes the open file or frees the read text (the client scripts shut down).
void CScr_CloseScriptFiles();

// Function handlers.
void CScr_OpenFile();
void CScr_CloseFile();
void CScr_FPrintln();
void CScr_FPrintFields();
void CScr_FReadLn();
void CScr_FGetArg();
