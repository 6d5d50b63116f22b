/*
 * Speaks the tool's side of the debug monitor protocol over the loopback connection. Each public
 * call sends one request and then reads its answer from the same stream, so bytes left unread
 * would be taken for the next header. Failures show up as default replies or short chunk lists.
 */
#include "support/dm_client.h"

static const uint32_t DM_TEST_STATUS_FAILED = 0x82DA0000u;

std::string DmCommandRequest(const std::string &command, uint32_t replyLimit)
{
    // The count leaves out the terminating zero: "abc" announces 3 bytes and sends 4.
    return BigEndian32(0) + BigEndian32(static_cast<uint32_t>(command.size())) + BigEndian32(replyLimit) + command +
           std::string(1, '\0');
}

std::string DmContinuationRequest(uint32_t count)
{
    return BigEndian32(1) + BigEndian32(count) + BigEndian32(0);
}

DmTestReply DmTestClient::ReadTextReply()
{
    DmTestReply reply;
    const std::string header = LoopbackTcpClient::Receive(8);
    if (header.size() != 8)
        return reply;
    reply.status = ReadBigEndian32(header, 0);
    reply.length = ReadBigEndian32(header, 4);
    reply.text = reply.length ? LoopbackTcpClient::Receive(reply.length) : std::string();
    // A header that announces no text counts as received; text cut short does not.
    reply.received = reply.text.size() == reply.length;
    return reply;
}

DmTestReply DmTestClient::Command(const std::string &command, uint32_t replyLimit)
{
    if (!Send(DmCommandRequest(command, replyLimit)))
        return DmTestReply();
    return ReadTextReply();
}

std::vector<DmTestChunk> DmTestClient::Continue(uint32_t count)
{
    std::vector<DmTestChunk> chunks;
    if (!Send(DmContinuationRequest(count)))
        return chunks;
    uint32_t total = 0;
    while (total < count) {
        const std::string header = LoopbackTcpClient::Receive(8);
        if (header.size() != 8)
            break;
        DmTestChunk chunk = {ReadBigEndian32(header, 0), std::string()};
        // A failure header ends the answer; its second word is not read as a length.
        if (chunk.status == DM_TEST_STATUS_FAILED) {
            chunks.push_back(chunk);
            break;
        }
        // Chunk lengths are little-endian, unlike the big-endian status before them.
        const uint32_t length = ReadLittleEndian32(header, 4);
        chunk.bytes = LoopbackTcpClient::Receive(length);
        total += length;
        chunks.push_back(chunk);
    }
    return chunks;
}

DmTestReply DmTestClient::Upload(const std::string &bytes)
{
    if (!Send(BigEndian32(1) + BigEndian32(static_cast<uint32_t>(bytes.size())) + BigEndian32(0) + bytes))
        return DmTestReply();
    return ReadTextReply();
}
