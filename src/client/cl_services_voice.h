#pragma once
// Stand-in for the server module's voice traffic totals (its demo recorder reads and clears
// them); the client's voice code adds to them from the render thread.

void SV_AddVoiceBytesSent(int bytes);
void SV_AddVoiceBytesReceived(int bytes);
int SV_GetVoiceBytesSent();
int SV_GetVoiceBytesReceived();
void SV_ResetVoiceByteTotals();
