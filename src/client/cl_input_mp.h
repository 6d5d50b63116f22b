#pragma once
// The user-command packet: acknowledgements, the unacknowledged reliable commands, the commands
// made since the packet before last (each sent cl_packetdup + 1 times), the client game's
// prediction and an end marker; everything after the first 9 bytes compressed, then handed to
// the connection's net channel in the layout the server's reader expects.

enum : int {
    CL_PACKET_MESSAGE_SIZE = 2048,
    // The server id and the two acknowledgements stay uncompressed.
    CL_PACKET_HEADER_BYTES = 9,
};

// Builds, records and sends one packet; nothing while a demo plays or in CA_CINEMATIC, CA_LOGO
// or without a net channel. A message that does not fit its buffer raises the drop error
// "Overflow compressed msg buf in CL_WritePacket()" and nothing is sent.
void CL_WritePacket(int localClientNum);
// The same without the drop: false, and nothing sent, when the message does not fit. For the
// disconnect, which also runs while an error or the quit tears the client down.
bool CL_WritePacketIfFits(int localClientNum);
// Whether the packet rate (cl_maxpackets) lets the next packet go.
bool CL_ReadyToSendPacket(int localClientNum);
void CL_SendCmd(int localClientNum);
