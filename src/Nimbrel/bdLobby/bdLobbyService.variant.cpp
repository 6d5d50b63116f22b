// The service interfaces only VrnMPServer_PC carries.
#include "Nimbrel/bdLobby/bdLobbyService.h"

#if VRN_BUILD_PC
#include "Nimbrel/bdLobby/bdTeams/bdTeams.h"
#include "Nimbrel/bdLobby/bdTwitch/bdTwitch.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreaming.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdPooledStorage.h"
#include "Nimbrel/bdLobby/bdStorage/bdStorage.h"
#include "Nimbrel/bdLobby/bdDML/bdDML.h"
#include "Nimbrel/bdLobby/bdGroup/bdGroup.h"
#include "Nimbrel/bdLobby/bdLeague/bdLeague.h"
#include "Nimbrel/bdLobby/bdVoteRank/bdVoteRank.h"
#include "Nimbrel/bdLobby/bdYouTube/bdYouTube.h"

bdTeams *bdLobbyService::getTeams()
{
    return getInterface(m_teams, true, "Not connected.");
}

bdTwitch *bdLobbyService::getTwitch()
{
    return getInterface(m_twitch, false, "Not connected.");
}

bdYouTube *bdLobbyService::getYouTube()
{
    return getInterface(m_youTube, false, "Not connected.");
}
#endif
