#pragma once
// The online base layer: the dedicated server's login to the online services, on the main
// thread, one record per controller. Each try resolves the authentication host, logs in with
// the dedicated-server key, resolves the lobby host and connects the lobby service with the
// credentials of the ticket; a failed try waits 3 s, then 10 s, then 60 s for each failure in a
// row before the next. The lobby service is pumped every frame once it is connected.
#include <cstdint>

#include "qcommon/dvar.h"

class bdAuthService;
class bdLobbyService;

// The states of a controller's login.
enum liveLoginState_t : int {
    LIVE_LOGIN_BACKOFF = 0,        // waiting for the next try
    LIVE_LOGIN_AUTHENTICATE = 1,   // the next pump resolves the host and logs in with the key
    LIVE_LOGIN_PUMP_AUTH = 2,      // the authentication service runs
    LIVE_LOGIN_WAIT_FOR_LOBBY = 3, // the lobby service connects
    LIVE_LOGIN_CONNECTED = 4,      // signed in
    LIVE_LOGIN_WAIT = 5,           // held: not started, no key, or logged out
};

enum : int {
    LIVE_LOBBY_PORT = 3074,
    LIVE_LOGIN_BACKOFF_STEPS = 3,
};

// The back-off after the first, the second and every later failure in a row.
inline constexpr int LIVE_LOGIN_BACKOFF_MSEC[LIVE_LOGIN_BACKOFF_STEPS] = {3000, 10000, 60000};

// Values of this deployment agreed with the online services: the magic that a correctly
// deciphered ticket starts with, the marker of the lobby server's enciphered frames and the
// title id used without a "titleid:" word. None of them is a secret.
inline constexpr uint32_t LIVE_TICKET_MAGIC = 0x4E425431;
inline constexpr uint32_t LIVE_FRAME_MARKER = 0x4E424D31;
inline constexpr uint32_t LIVE_DEFAULT_TITLE_ID = 3074;

// Starts the online library and holds every login (state 5).
void Live_Base_Init();
// Arms the login of every controller with the identity's key: the first try runs at the next
// pump. Without a key the login stays held.
void Live_Base_StartLogin();
// Services the online base layer between start-up steps: the peer stack (started offline once
// the socket layer is up) and the login.
void Live_Base_Pump();
// Advances the controller's login state machine once.
void Live_Base_PumpForController(int controller);
// Ends every login: the lobby service disconnects, the authentication service goes, the logins
// are held again.
void Live_Base_Shutdown();
liveLoginState_t Live_Base_GetLoginState(int controller);
// How many times the controller's login reached the connected state: a new lobby connection
// changes it.
uint32_t Live_Base_GetConnectionCount(int controller);

// The login record of a controller.
struct LiveLoginRecord;
// After a finished authentication: prints "\tBD_READY [%d]\n", refuses a failed login with its
// error code, else resolves the lobby host and starts the lobby service's connect (state 3).
bool Live_Base_ConnectToLSG(int controller, LiveLoginRecord *login, bdAuthService *auth);

// The online layer's per-frame step, given the result of SV_MainThreadFrame: the peer stack,
// the login, the lobby host, the telemetry stream while signed in, the query socket and the
// automatic shutdown.
void Live_Frame(int serverFrameResult);

// True when the controller's login is connected (state 4).
bool Live_IsSignedIn(int controllerIndex);
// A controller's sign-in state: not signed in, signed in (its login connected), or signed in
// with its lobby service connected as well.
enum liveSignInState_t : int {
    LIVE_SIGNIN_NONE = 0,
    LIVE_SIGNIN_SIGNED_IN = 1,
    LIVE_SIGNIN_ONLINE = 2,
};
liveSignInState_t Live_GetSignInState(int controllerIndex);
// Signed in and the lobby service connected.
bool Live_IsOnline(int controllerIndex);
// The server's own user id, from the user name of its ticket; asserts that it is signed in.
uint64_t Live_GetXuid(int controllerIndex);
// The account name of a signed-in controller ("" otherwise) and its id as decimal text ("0"
// when not signed in).
const char *Live_GetAccountName(int controllerIndex);
const char *Live_GetXuidString(int controllerIndex);
// The controller's lobby service while it is connected; null with a message otherwise.
bdLobbyService *Live_GetLobbyService(int controllerIndex);

// The lobby server asked for the controller's notifications to be fetched; the flag is cleared
// as it is read.
bool Live_TakeNotificationRequest(int controllerIndex);
void Live_SetNotificationRequest(int controllerIndex);
// Another server logged in with this server's key: the login ends at the next pump and backs
// off.
void Live_OnMultipleLogon(int controllerIndex);

// Each reads its identity slot (1, 2 or 3) and, when it is set, uses it in place of the
// built-in title id or address. Addresses are "host" or "host:port" (port 3074 when none).
void Live_SetTitleIDFromCommandLine();
void Live_SetAuthAddrFromCommandLine();
void Live_SetLsgAddrFromCommandLine();
// The lobby service's address as the login reaches it: the identity's "lsgAddr:" text, else the
// environment's built-in host.
const char *Live_GetLsgAddressText();
// Copies the server identity's name (at most size - 1 characters, always terminated).
void Live_GetGamertag(int controller, char *buffer, int size);
// The 64-bit user id of the server identity (0 when unknown).
void Live_GetXuidForController(int controller, uint64_t *xuid);

// The online features' dvars and the pending invite.
void Live_RegisterFeatureDvars();

// The dvar that carries an accepted invite as decimal text; null while the online layer has
// registered none.
extern const dvar_t *live_inviteDvar;
const dvar_t *Live_GetInviteDvar();
void Live_SetInvitePending(bool pending);
bool Live_IsInvitePending();

// The first local controller with a UI context, or -1: the dedicated server has no local
// controller with menus.
int Com_GetSignedInController();
// 0 to 3; 1 is open. The NAT type of the local online address is not measured here, so it is
// the override while one is set ("strictnat" 3, "opennat" 1), else open.
int Live_UpdateLocalNATType();
// 0 takes the override away.
void Live_SetNATTypeOverride(int natType);
