/*
 * Passes the lobby server's pushes on to the live and UI layers, with the controller index given
 * at construction as the only state. Instant messages take the longest path: the message layer is
 * offered them first, and what it does not handle is printed as filtered text.
 */
#include "nb/nb_lobby_event_handler.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "live/live_base.h"
#include "live/live_friends.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"

static constexpr int INVALID_CONTROLLER_PORT = -1;
static constexpr int CLAN_INVITATION_POPUP_VALUE = 2700;
// An instant message carries at most this many bytes.
static constexpr uint32_t INSTANT_MESSAGE_MAX_SIZE = 4096;
static constexpr int INSTANT_MESSAGE_HEADER_SIZE = 256;
static constexpr int INSTANT_MESSAGE_NAME_SIZE = 65;

nbLobbyEventHandler::nbLobbyEventHandler(int controllerIndex) : m_controllerIndex(controllerIndex)
{
    ASSERT(INVALID_CONTROLLER_PORT != m_controllerIndex);
}

// Bytes from the lobby server reach the console only as printable characters.
static int nbAppendPrintable(char *out, int used, int capacity, const uint8_t *bytes, uint32_t count)
{
    // Stops at capacity and adds no terminator, so callers must keep room for one.
    for (uint32_t i = 0; i < count && used < capacity; ++i)
        out[used++] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    return used;
}

void nbLobbyEventHandler::onInstantMessage(uint64_t senderID, const char *senderName, const void *data,
                                           uint32_t length)
{
    char name[INSTANT_MESSAGE_NAME_SIZE];
    const char *sender = senderName ? senderName : "";
    // strnlen stops at 64 bytes, so a longer name is cut and the terminator lands at index 64 at
    // most.
    name[nbAppendPrintable(name, 0, sizeof(name) - 1, reinterpret_cast<const uint8_t *>(sender),
                           static_cast<uint32_t>(strnlen(sender, sizeof(name) - 1)))] = 0;
    Com_DPrintf(CON_CHANNEL_LIVE, "instant message from %s\n", name);
    if (LiveMessages_HandleInstantMessage(m_controllerIndex, senderID, sender, data, length))
        return;
    char text[INSTANT_MESSAGE_HEADER_SIZE + INSTANT_MESSAGE_MAX_SIZE + 2];
    int used = std::snprintf(text, INSTANT_MESSAGE_HEADER_SIZE,
                             "Controllerindex %d received unhandled message from %s(%" PRIu64 ")\n", m_controllerIndex,
                             name, senderID);
    // snprintf returns the length it wanted: 300 would come down to 255, where its terminator
    // stands, and a negative error result becomes 0.
    used = used < 0 ? 0 : (used < INSTANT_MESSAGE_HEADER_SIZE ? used : INSTANT_MESSAGE_HEADER_SIZE - 1);
    // Null data shows no bytes, whatever length says.
    const uint32_t shown = data ? (length < INSTANT_MESSAGE_MAX_SIZE ? length : INSTANT_MESSAGE_MAX_SIZE) : 0;
    used = nbAppendPrintable(text, used, INSTANT_MESSAGE_HEADER_SIZE + INSTANT_MESSAGE_MAX_SIZE,
                             static_cast<const uint8_t *>(data), shown);
    // The text ends at 256 + 4096 = 4352 at most, and the two spare bytes take the newline and the
    // terminator.
    text[used++] = '\n';
    text[used] = 0;
    // Printed through "%s", so percent signs in the message are not read as formats.
    Com_PrintWarning(CON_CHANNEL_LIVE, "%s", text);
}

void nbLobbyEventHandler::onMultipleLogon(uint64_t)
{
    Live_OnMultipleLogon(m_controllerIndex);
}

void nbLobbyEventHandler::onNewNotification()
{
    Live_SetNotificationRequest(m_controllerIndex);
}

void nbLobbyEventHandler::onTeamInvitation()
{
    UI_OpenPopupWithText(Com_ControllerIndex_GetLocalClientNum(m_controllerIndex),
                         "menu_mp_killstreak_select", "MENU_INVITE", "MENU_CLAN_INVITATION_RECEIVED",
                         CLAN_INVITATION_POPUP_VALUE);
}

void nbLobbyEventHandler::onYouTubeRegistration(const bdYouTubeRegistrationResult &result)
{
    LiveYouTube_HandleRegistration(m_controllerIndex, result.m_value);
}
