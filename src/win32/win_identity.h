#pragma once
// The dedicated server's identity: from one row of "identities.csv" named by "id:", or from the
// separate command-line arguments.

enum : int {
    IDENTITY_PARAM_COUNT = 7,
    IDENTITY_PARAM_SERVERID = 0,
    IDENTITY_PARAM_TITLEID = 1,
    IDENTITY_PARAM_AUTHADDR = 2,
    IDENTITY_PARAM_LSGADDR = 3,
    IDENTITY_PARAM_LICENSE = 4,
    IDENTITY_PARAM_ENV = 5,
    IDENTITY_PARAM_CLIENTPLATFORM = 6,
    IDENTITY_FILE_MAX_SIZE = 65535,
};

enum clientPlatform_t : int {
    CLIENT_PLATFORM_PC = 0,
    CLIENT_PLATFORM_PS3 = 1,
    CLIENT_PLATFORM_XENON = 2,
    CLIENT_PLATFORM_WIIU = 3,
};

enum onlineEnvironment_t : int {
    ONLINE_ENV_DEV = 0,
    ONLINE_ENV_CERT = 1,
    ONLINE_ENV_LIVE = 2,
};

extern int sys_clientPlatform;
extern int sys_onlineEnvironment;

// The client platform of the server's identity (sys_clientPlatform, clientPlatform_t).
int Com_GetClientPlatform();
bool Com_IsConsoleClientPlatform();

// Reads the identity; a missing argument or row ends the process through Sys_Error.
void Sys_InitDedicatedIdentity(const char *commandLine);
const char *Sys_GetIdentityParam(int p);
// The text after the first occurrence of keyword (ignoring case) up to a blank or tab; the
// occurrence counts only at the start of the line or after a blank.
bool Sys_GetCmdlineArgument(const char *commandLine, const char *keyword, char *out, int size);
// Fills slots 0, 4, 5 and 6 from the row of "identities.csv" (in the working folder, or at path)
// whose first cell is name.
bool Sys_LoadIdentity(const char *name);
bool Sys_LoadIdentityFrom(const char *path, const char *name);
// The client platform, the online environment and the dump folder from the identity's slots.
void Sys_ApplyIdentity();
