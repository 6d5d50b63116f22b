#pragma once
// The server console on standard input and output: the log of everything printed, the typed
// lines waiting for the event loop, and the fatal-error text.

enum : int {
    CONSOLE_TEXT_SIZE = 512,
    CONSOLE_LOG_LIMIT = 16384,
};

void Sys_CreateConsole(void *instance);
void Sys_ShowConsole();
void Sys_DestroyConsole();
bool Sys_IsConsoleCreated();
// Appends printed text to the console's log (main thread only).
void Sys_AppendToConsole(const char *text);
void Conbuf_AppendText(const char *text);
// Copies text with colour codes dropped and line ends made "\r\n"; returns the length.
int Conbuf_CleanText(char *out, const char *text, int size);
// The typed lines, each ending in "\n", or null when nothing was typed.
const char *Sys_ConsoleInput();
// The descriptor a wait for typed input can poll, or -1 once standard input is closed or ended.
int Sys_ConsoleInputWaitFd();
// A wait on that descriptor ended; quiet when it saw no input there: then the next read of typed
// lines skips its own look (anything typed since ends the next wait at once).
void Sys_ConsoleInputWaited(bool quiet);
// Takes one typed line as the input line's Enter does.
void Sys_ConsoleTypeLine(const char *line);
// Keeps the fatal-error text and shows it.
void Sys_SetErrorText(const char *text);
const char *Sys_GetErrorText();
void Sys_HideStartupWindow();
void Sys_DestroyStartupWindow();
// The text of the console's log as the operator sees it, and the length it counts.
const char *Conbuf_GetLog();
int Conbuf_GetLogLength();
