#pragma once
// What the lobby's push messages hand to the game's messaging and video-account code. Both
// belong to a player's client: a dedicated server decodes no instant message and keeps no video
// account.
#include <cstdint>

// Whether the game's instant-message decoder took the message for the controller.
bool LiveMessages_HandleInstantMessage(int controller, uint64_t senderID, const char *senderName, const void *data,
                                       uint32_t length);
// The result of the controller's video-account registration.
void LiveYouTube_HandleRegistration(int controller, uint32_t result);
