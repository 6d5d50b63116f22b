#pragma once
// The game log ("games_mp.log" by default): opened in append mode when the game starts and closed
// at its end; each line is written whole with a time prefix.

enum : int {
    GAME_LOG_LINE_SIZE = 1024,
};

// Opens the log named by g_log and writes its header lines; prints "Not logging to disk.\n"
// when g_log is empty.
void G_OpenGameLog();
void G_CloseGameLog();
void G_LogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The line as it is written: the time prefix and the message, cut at the line size.
void G_FormatLogLine(char *out, int outSize, int levelTime, const char *message);
