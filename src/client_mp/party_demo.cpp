#include "client_mp/party_demo.h"

#include <cstdio>

#include "demo/demo_download.h"
#include "qcommon/com_print.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"

namespace {

const char *const WORD_FINISHED_LOADING = "finishedloadingdemo";

bool IsJoined(const PartyMember &member)
{
    return member.status > PARTY_MEMBER_JOINING;
}

// The lobby commands of the host go out only from a lobby this machine is in.
bool CanSend(const PartyData *lobby, const char *command)
{
    if (!Party_IsActive(lobby)) {
        Com_Printf(CON_CHANNEL_NETWORK, "%s failed: party system is currently inactive\n", command);
        return false;
    }
    if (!Party_IsInParty(lobby)) {
        Com_Printf(CON_CHANNEL_NETWORK, "%s failed: we are not in a party\n", command);
        return false;
    }
    return true;
}

// This machine hosts the lobby and may send it the command's word.
bool HostSends(const PartyData *lobby, const char *command)
{
    return CanSend(lobby, command) && Party_AreWeHost(lobby);
}

void SendWordToMembers(const PartyData *lobby, const char *word)
{
    char text[PARTY_WORD_SIZE];
    Party_PrefixedWord(lobby, word, text, sizeof(text));
    for (const PartyMember &member : lobby->members) {
        if (IsJoined(member) && !NET_IsLocalAddress(member.address))
            NET_OutOfBandPrint(NS_CLIENT1, member.address, text);
    }
}

} // namespace

void Party_PrefixedWord(const PartyData *lobby, const char *word, char *out, int size)
{
    std::snprintf(out, static_cast<size_t>(size), "%i%s", lobby->messagePrefix, word);
}

void Party_SendToMembers(PartyData *lobby, const char *command, const char *word)
{
    if (HostSends(lobby, command))
        SendWordToMembers(lobby, word);
}

void Lobby_PlayDemo(PartyData *lobby)
{
    if (!HostSends(lobby, "xpartyplaydemo"))
        return;
    // A new film: every member loads it afresh and reports again when it has, so the lobby
    // synchronises until then instead of taking the last film's reports.
    for (PartyMember &member : lobby->members)
        member.finishedLoadingDemo = false;
    SendWordToMembers(lobby, "playdemo");
}

void Lobby_StopDemo(PartyData *lobby)
{
    Party_SendToMembers(lobby, "xpartystopdemo", "stopdemo");
}

void Lobby_ReportFinishedLoadingDemo(PartyData *lobby)
{
    Demo_NoteFinishedLoading();
    if (!Party_IsInParty(lobby))
        return;
    if (Party_AreWeHost(lobby)) {
        // The host's own members are on this machine.
        for (PartyMember &member : lobby->members) {
            if (IsJoined(member) && NET_IsLocalAddress(member.address))
                member.finishedLoadingDemo = true;
        }
        return;
    }
    char text[PARTY_WORD_SIZE];
    Party_PrefixedWord(lobby, WORD_FINISHED_LOADING, text, sizeof(text));
    NET_OutOfBandPrint(NS_CLIENT1, lobby->hostAddress, text);
}

bool Lobby_HandleDemoMessage(PartyData *lobby, const char *word, netadr_t from)
{
    char expected[PARTY_WORD_SIZE];
    if (!lobby || !word)
        return false;
    Party_PrefixedWord(lobby, WORD_FINISHED_LOADING, expected, sizeof(expected));
    if (I_stricmp(word, expected))
        return false;
    if (!Party_IsInParty(lobby) || !Party_AreWeHost(lobby))
        return true;
    for (PartyMember &member : lobby->members) {
        if (IsJoined(member) && NET_CompareAdr(member.address, from)) {
            member.finishedLoadingDemo = true;
            break;
        }
    }
    return true;
}
