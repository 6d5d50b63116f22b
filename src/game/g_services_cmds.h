#pragma once
// What the server asks of the game's client commands before they are built: a command the
// server's own table did not take goes to the game, which knows none yet. The last one seen per
// client is kept.
enum : int {
    G_CLIENT_COMMAND_WORD_SIZE = 64,
};

// The client's command, tokenized as the server's arguments.
void G_ClientCommand(int clientNum);
// The first word of the last command the game received from the client ("" for none).
const char *G_GetLastClientCommand(int clientNum);
void G_ClearClientCommands();
