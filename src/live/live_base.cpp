#include "live/live_base.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"
#include "client_mp/party_host.h"
#include "live/live_bandwidth.h"
#include "live/live_comerror.h"
#include "live/live_storage_ffotd.h"
#include "nb/nb_lobby_event_handler.h"
#include "nb/nb_net.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "server/sv_query.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"
#include "win32/win_net.h"

namespace {
enum : int {
    LIVE_ADDRESS_TEXT_SIZE = 256,
    // Enough stack below the login's frame to hold what the key's digest left there.
    LIVE_STACK_SCRUB_SIZE = 16 * 1024,
    // The longest a login waits for the authentication reply, or for the lobby's connection id.
    LIVE_LOGIN_STEP_TIMEOUT_MSEC = 30000,
};

// The built-in hosts of each online environment (dev, cert, live): names that never resolve,
// so that only an operator's "authAddr:" and "lsgAddr:" words reach a service.
const char *const LIVE_AUTH_HOSTS[] = {
    "auth.dev.online.nimbrel.invalid",
    "auth.cert.online.nimbrel.invalid",
    "auth.online.nimbrel.invalid",
};
const char *const LIVE_LSG_HOSTS[] = {
    "lsg.dev.online.nimbrel.invalid",
    "lsg.cert.online.nimbrel.invalid",
    "lsg.online.nimbrel.invalid",
};
} // namespace

struct LiveLoginRecord {
    // Read by the server thread too (a connecting player's registration asks for the sign-in).
    std::atomic<liveLoginState_t> state;
    // Sys_Milliseconds time of the next try in the back-off state, and the deadline of the
    // authentication and lobby steps.
    int retryTime;
    // Failed tries in a row since the last connected login.
    int failures;
    bdAuthService *auth;
    bdLobbyService *lobby;
    nbLobbyEventHandler *eventHandler;
    uint64_t xuid;
    char accountName[bdUserTicket::NAME_SIZE + 1];
    char xuidText[24];
    uint32_t connections;
    bool multipleLogon;
    bool notificationRequested;
};

static LiveLoginRecord s_logins[MAX_GPAD_COUNT];
static bool s_peerStackStartTried;
// The peer stack goes online at the first login only: a restart drops every association.
static bool s_peerStackOnlineStartTried;
static char s_titleIdOverride[LIVE_ADDRESS_TEXT_SIZE];
static char s_authAddrOverride[LIVE_ADDRESS_TEXT_SIZE];
static char s_lsgAddrOverride[LIVE_ADDRESS_TEXT_SIZE];

static LiveLoginRecord *Live_GetLogin(int controller)
{
    ASSERT(controller >= 0 && controller < MAX_GPAD_COUNT);
    return &s_logins[controller];
}

// An empty slot leaves the built-in value in use.
static void Live_TakeOverride(int slot, char *out, int size)
{
    I_strlcpy(out, Sys_GetIdentityParam(slot), size);
}

void Live_SetTitleIDFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_TITLEID, s_titleIdOverride, sizeof(s_titleIdOverride));
}

void Live_SetAuthAddrFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_AUTHADDR, s_authAddrOverride, sizeof(s_authAddrOverride));
}

void Live_SetLsgAddrFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_LSGADDR, s_lsgAddrOverride, sizeof(s_lsgAddrOverride));
}

static int Live_EnvironmentIndex()
{
    return sys_onlineEnvironment >= ONLINE_ENV_DEV && sys_onlineEnvironment <= ONLINE_ENV_LIVE ? sys_onlineEnvironment
                                                                                                : ONLINE_ENV_DEV;
}

static const char *Live_AuthAddressText()
{
    return s_authAddrOverride[0] ? s_authAddrOverride : LIVE_AUTH_HOSTS[Live_EnvironmentIndex()];
}

static const char *Live_LsgAddressText()
{
    return s_lsgAddrOverride[0] ? s_lsgAddrOverride : LIVE_LSG_HOSTS[Live_EnvironmentIndex()];
}

const char *Live_GetLsgAddressText()
{
    return Live_LsgAddressText();
}

static bool Live_IsDecimal(const char *text)
{
    if (!text[0])
        return false;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

static uint32_t Live_TitleID()
{
    if (!s_titleIdOverride[0])
        return LIVE_DEFAULT_TITLE_ID;
    if (Live_IsDecimal(s_titleIdOverride) && std::strlen(s_titleIdOverride) <= 10) {
        const unsigned long long value = std::strtoull(s_titleIdOverride, nullptr, 10);
        if (value <= 0xFFFFFFFFull)
            return static_cast<uint32_t>(value);
    }
    Com_PrintWarning(CON_CHANNEL_LIVE, "Ignoring the title id '%s': it is not a 32-bit decimal number\n",
                     s_titleIdOverride);
    return LIVE_DEFAULT_TITLE_ID;
}

// "host" or "host:port"; false when the text is malformed or the host does not resolve to a
// usable address.
static bool Live_ResolveServerAddress(const char *text, bdAddr *out)
{
    char host[LIVE_ADDRESS_TEXT_SIZE];
    size_t hostLength = std::strlen(text);
    uint16_t port = LIVE_LOBBY_PORT;
    if (const char *colon = std::strrchr(text, ':')) {
        if (!Live_IsDecimal(colon + 1) || std::strlen(colon + 1) > 5)
            return false;
        const unsigned long value = std::strtoul(colon + 1, nullptr, 10);
        if (value == 0 || value > 0xFFFF)
            return false;
        port = static_cast<uint16_t>(value);
        hostLength = static_cast<size_t>(colon - text);
    }
    if (hostLength == 0 || hostLength >= sizeof(host))
        return false;
    std::memcpy(host, text, hostLength);
    host[hostLength] = 0;
    // The any and broadcast addresses name no server (a connect to the first reaches this host).
    bdInAddr address;
    if (bdPlatformSocket::getHostByName(host, &address, 1) < 1 || !address.isValid() || address.toUInt() == 0 ||
        address.toUInt() == 0xFFFFFFFFu)
        return false;
    out->set(address, port);
    return true;
}

// What a digest of the key left on the stack below the caller's frame goes before the next
// crash record could copy it.
[[gnu::noinline]] static void Live_ScrubStack()
{
    volatile uint8_t area[LIVE_STACK_SCRUB_SIZE];
    explicit_bzero(const_cast<uint8_t *>(area), sizeof(area));
}

static void Live_ReleaseServices(LiveLoginRecord *login)
{
    if (login->lobby) {
        login->lobby->disconnect();
        login->lobby->setEventHandler(nullptr);
    }
    delete login->auth;
    login->auth = nullptr;
    login->xuid = 0;
    login->multipleLogon = false;
}

// A failed step: the lobby and the authentication service go, and the next try waits by the
// number of failures in a row.
static void Live_Base_FailLogin(int controller, LiveLoginRecord *login)
{
    Live_ReleaseServices(login);
    const int step = login->failures < LIVE_LOGIN_BACKOFF_STEPS ? login->failures : LIVE_LOGIN_BACKOFF_STEPS - 1;
    ++login->failures;
    login->retryTime = Sys_Milliseconds() + LIVE_LOGIN_BACKOFF_MSEC[step];
    login->state = LIVE_LOGIN_BACKOFF;
    Com_Printf(CON_CHANNEL_LIVE, "\tRetrying the login in %d seconds [%d]\n", LIVE_LOGIN_BACKOFF_MSEC[step] / 1000,
               controller);
}

static bool Live_StepTimedOut(int controller, const LiveLoginRecord *login, const char *step)
{
    if (Sys_Milliseconds() - login->retryTime < 0)
        return false;
    Com_Printf(CON_CHANNEL_LIVE, "\t%s timed out [%d]\n", step, controller);
    return true;
}

static const char *Live_LicenseKey()
{
    return Sys_GetIdentityParam(IDENTITY_PARAM_LICENSE);
}

void Live_Base_Init()
{
    bdCore::init(true);
    bdAuthService::setTicketMagic(LIVE_TICKET_MAGIC);
    bdLobbyConnection::setServerFrameMarker(LIVE_FRAME_MARKER);
    s_peerStackStartTried = false;
    s_peerStackOnlineStartTried = false;
    for (LiveLoginRecord &login : s_logins) {
        Live_ReleaseServices(&login);
        login.state = LIVE_LOGIN_WAIT;
        login.failures = 0;
        login.notificationRequested = false;
    }
}

void Live_Base_StartLogin()
{
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller) {
        LiveLoginRecord *login = Live_GetLogin(controller);
        if (!Live_LicenseKey()[0]) {
            Com_PrintWarning(CON_CHANNEL_LIVE, "No dedicated-server key: not signing in to the online services [%d]\n",
                             controller);
            continue;
        }
        login->failures = 0;
        login->retryTime = Sys_Milliseconds();
        login->state = LIVE_LOGIN_BACKOFF;
    }
}

void Live_Base_Shutdown()
{
    for (LiveLoginRecord &login : s_logins) {
        Live_ReleaseServices(&login);
        delete login.lobby;
        login.lobby = nullptr;
        delete login.eventHandler;
        login.eventHandler = nullptr;
        login.state = LIVE_LOGIN_WAIT;
        login.failures = 0;
    }
}

liveLoginState_t Live_Base_GetLoginState(int controller)
{
    return Live_GetLogin(controller)->state;
}

uint32_t Live_Base_GetConnectionCount(int controller)
{
    return Live_GetLogin(controller)->connections;
}

void Live_Base_Pump()
{
    // The game's datagrams travel through the peer stack's router, which needs the socket
    // layer's settings: it starts (offline, one try) at the first pump after NET_Init.
    if (!NET_IsWinsockInitialized())
        return;
    if (!s_peerStackStartTried) {
        s_peerStackStartTried = true;
        nbNetStart(false);
    }
    nbNetPump();
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller)
        Live_Base_PumpForController(controller);
}

static bool Live_Base_Authenticate(int controller, LiveLoginRecord *login)
{
    const char *authText = Live_AuthAddressText();
    bdAddr authAddress;
    if (!Live_ResolveServerAddress(authText, &authAddress)) {
        Com_Printf(CON_CHANNEL_LIVE, "\tNo host found for auth address '%s' [%d]\n", authText, controller);
        return false;
    }
    delete login->auth;
    login->auth = new bdAuthService(Live_TitleID(), authAddress);
    const bool started = login->auth && login->auth->authorizeWithKey(Live_LicenseKey());
    Live_ScrubStack();
    login->retryTime = Sys_Milliseconds() + LIVE_LOGIN_STEP_TIMEOUT_MSEC;
    return started;
}

bool Live_Base_ConnectToLSG(int controller, LiveLoginRecord *login, bdAuthService *auth)
{
    Com_Printf(CON_CHANNEL_LIVE, "\tBD_READY [%d]\n", controller);
    if (auth->getErrorCode() != BD_AUTH_NO_ERROR) {
        Com_Printf(CON_CHANNEL_LIVE, "\tbdAuthService Error: %d [%d]\n", static_cast<int>(auth->getErrorCode()),
                   controller);
        return false;
    }
    const char *lsgText = Live_LsgAddressText();
    Com_Printf(CON_CHANNEL_LIVE, "\tGetting hosts using lsg address '%s' [%d]\n", lsgText, controller);
    bdAddr lsgAddress;
    if (!Live_ResolveServerAddress(lsgText, &lsgAddress)) {
        Com_Printf(CON_CHANNEL_LIVE, "\tNo host found for lsg address '%s' [%d]\n", lsgText, controller);
        return false;
    }
    if (!login->lobby)
        login->lobby = new bdLobbyService();
    if (!login->eventHandler)
        login->eventHandler = new nbLobbyEventHandler(controller);
    if (!login->lobby || !login->eventHandler)
        return false;
    login->lobby->setEventHandler(login->eventHandler);
    if (!login->lobby->connect(lsgAddress, auth->getCredentials(), true))
        return false;
    login->state = LIVE_LOGIN_WAIT_FOR_LOBBY;
    login->retryTime = Sys_Milliseconds() + LIVE_LOGIN_STEP_TIMEOUT_MSEC;
    return true;
}

// The account of the ticket: the user name it names (only its printable characters), else the
// identity's name.
static void Live_AccountOfTicket(const bdUserTicket &ticket, char (&name)[bdUserTicket::NAME_SIZE + 1])
{
    size_t length = 0;
    while (length < bdUserTicket::NAME_SIZE && ticket.m_userName[length] >= 0x20 && ticket.m_userName[length] < 0x7F)
        ++length;
    std::memcpy(name, ticket.m_userName, length);
    name[length] = 0;
    if (!name[0])
        I_strlcpy(name, Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), sizeof(name));
}

static void Live_Base_Connected(int controller, LiveLoginRecord *login)
{
    login->state = LIVE_LOGIN_CONNECTED;
    login->failures = 0;
    ++login->connections;
    char(&account)[bdUserTicket::NAME_SIZE + 1] = login->accountName;
    Live_AccountOfTicket(login->auth->getUserTicket(), account);
    login->xuid = bdAuthUtility::getUserID(account);
    delete login->auth;
    login->auth = nullptr;
    Com_Printf(CON_CHANNEL_LIVE, "\tSigned in to the online services as %s (%llx) [%d]\n", account,
               static_cast<unsigned long long>(login->xuid), controller);
    if (!s_peerStackOnlineStartTried) {
        s_peerStackOnlineStartTried = true;
        nbNetStart(true);
    }
}

void Live_Base_PumpForController(int controller)
{
    LiveLoginRecord *login = Live_GetLogin(controller);
    switch (login->state) {
    case LIVE_LOGIN_BACKOFF:
        if (Sys_Milliseconds() - login->retryTime >= 0)
            login->state = LIVE_LOGIN_AUTHENTICATE;
        break;
    case LIVE_LOGIN_AUTHENTICATE:
        if (Live_Base_Authenticate(controller, login))
            login->state = LIVE_LOGIN_PUMP_AUTH;
        else
            Live_Base_FailLogin(controller, login);
        break;
    case LIVE_LOGIN_PUMP_AUTH:
        if (login->auth->pump() == bdAuthService::BD_AUTH_IDLE) {
            if (!Live_Base_ConnectToLSG(controller, login, login->auth))
                Live_Base_FailLogin(controller, login);
        } else if (Live_StepTimedOut(controller, login, "The authentication service")) {
            Live_Base_FailLogin(controller, login);
        }
        break;
    case LIVE_LOGIN_WAIT_FOR_LOBBY:
    case LIVE_LOGIN_CONNECTED: {
        login->lobby->pump();
        const bdLobbyConnection::Status status = login->lobby->getStatus();
        if (login->multipleLogon) {
            Com_PrintError(CON_CHANNEL_LIVE, "PLATFORM_NB_MULTIPLE_LOGON\n");
            Live_Base_FailLogin(controller, login);
        } else if (status == bdLobbyConnection::BD_CONNECTED) {
            if (login->state == LIVE_LOGIN_WAIT_FOR_LOBBY)
                Live_Base_Connected(controller, login);
        } else if (status == bdLobbyConnection::BD_CONNECTING && login->state == LIVE_LOGIN_WAIT_FOR_LOBBY) {
            if (Live_StepTimedOut(controller, login, "The lobby service"))
                Live_Base_FailLogin(controller, login);
        } else {
            Com_Printf(CON_CHANNEL_LIVE, "\tThe lobby service %s [%d]\n",
                       login->state == LIVE_LOGIN_CONNECTED ? "closed the connection" : "could not be reached",
                       controller);
            Live_Base_FailLogin(controller, login);
        }
        break;
    }
    case LIVE_LOGIN_WAIT:
        break;
    }
}

void Live_Frame(int serverFrameResult)
{
    (void)serverFrameResult;
    Live_RaiseQueuedComError();
    nbNetPump();
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller)
        Live_Base_PumpForController(controller);
    LiveStorage_FFOTDFrame();
    PartyHost_Frame();
    Live_Bandwidth_Frame();
    // The telemetry stream goes out once it is full while the controller is signed in.
    if (Live_IsSignedIn(0))
        Blackbox_Send(0, false, true);
    // The query socket and the performance counters, then the automatic shutdown.
    SV_Query_Pump();
    SV_Perf_Frame();
    SV_AutoShutdown_Frame();
}

bool Live_IsSignedIn(int controllerIndex)
{
    if (controllerIndex < 0 || controllerIndex >= MAX_GPAD_COUNT)
        return false;
    const LiveLoginRecord &login = s_logins[controllerIndex];
    return login.state == LIVE_LOGIN_CONNECTED;
}

bool Live_IsOnline(int controllerIndex)
{
    if (controllerIndex < 0 || controllerIndex >= MAX_GPAD_COUNT)
        return false;
    const LiveLoginRecord &login = s_logins[controllerIndex];
    return login.state == LIVE_LOGIN_CONNECTED && login.lobby &&
           login.lobby->getStatus() == bdLobbyConnection::BD_CONNECTED;
}

liveSignInState_t Live_GetSignInState(int controllerIndex)
{
    if (Live_IsOnline(controllerIndex))
        return LIVE_SIGNIN_ONLINE;
    return Live_IsSignedIn(controllerIndex) ? LIVE_SIGNIN_SIGNED_IN : LIVE_SIGNIN_NONE;
}

uint64_t Live_GetXuid(int controllerIndex)
{
    ASSERT(Live_IsSignedIn( controllerIndex ));
    return Live_GetLogin(controllerIndex)->xuid;
}

const char *Live_GetAccountName(int controllerIndex)
{
    if (!Live_IsSignedIn(controllerIndex))
        return "";
    return s_logins[controllerIndex].accountName;
}

const char *Live_GetXuidString(int controllerIndex)
{
    if (!Live_IsSignedIn(controllerIndex))
        return "0";
    LiveLoginRecord &login = s_logins[controllerIndex];
    std::snprintf(login.xuidText, sizeof(login.xuidText), "%" PRIu64, login.xuid);
    return login.xuidText;
}

bdLobbyService *Live_GetLobbyService(int controllerIndex)
{
    if (!Live_IsOnline(controllerIndex)) {
        Com_PrintError(CON_CHANNEL_LIVE, "Error retrieving the Nimbrel lobby.\n");
        return nullptr;
    }
    return s_logins[controllerIndex].lobby;
}

bool Live_TakeNotificationRequest(int controllerIndex)
{
    LiveLoginRecord *login = Live_GetLogin(controllerIndex);
    const bool requested = login->notificationRequested;
    login->notificationRequested = false;
    return requested;
}

void Live_SetNotificationRequest(int controllerIndex)
{
    Live_GetLogin(controllerIndex)->notificationRequested = true;
}

void Live_OnMultipleLogon(int controllerIndex)
{
    Live_GetLogin(controllerIndex)->multipleLogon = true;
}

void Live_GetGamertag(int controller, char *buffer, int size)
{
    I_strlcpy(buffer, Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), size);
}

void Live_GetXuidForController(int controller, uint64_t *xuid)
{
    *xuid = Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
}

const dvar_t *live_inviteDvar;
static bool s_invitePending;

void Live_RegisterFeatureDvars()
{
    // The online features' own switches are not specified; the storage the fast file of the day
    // may come from is a setting.
    LiveStorage_RegisterDvars();
}

const dvar_t *Live_GetInviteDvar()
{
    return live_inviteDvar;
}

void Live_SetInvitePending(bool pending)
{
    s_invitePending = pending;
}

bool Live_IsInvitePending()
{
    return s_invitePending;
}

int Com_GetSignedInController()
{
    return -1;
}

static int s_natTypeOverride;

int Live_UpdateLocalNATType()
{
    return s_natTypeOverride ? s_natTypeOverride : 1;
}

void Live_SetNATTypeOverride(int natType)
{
    s_natTypeOverride = natType >= 0 && natType <= 3 ? natType : 0;
}
