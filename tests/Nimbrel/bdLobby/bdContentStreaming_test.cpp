#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdContentStreaming.h"
#include "Nimbrel/bdLobby/bdContentStreaming/bdPooledStorage.h"
#include "Nimbrel/bdLobby/bdStorage/bdStorage.h"
#include "support/bd_http_server.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_test_support.h"

namespace {
// Locations as the storage service hands them out.
bdTestBytes Locations(const std::vector<std::string> &urls)
{
    bdTestTypedWriter records;
    for (size_t i = 0; i < urls.size(); ++i)
        records.string(urls[i]).u16(static_cast<uint16_t>(i + 1)).string("server" + std::to_string(i)).u64(500 + i);
    return bdTest_ResultSection(static_cast<uint32_t>(urls.size()), static_cast<uint32_t>(urls.size()),
                                records.bytes());
}

// A file record whose URL is the download location.
bdTestBytes FileRecord(const std::string &url)
{
    bdByteBuffer buffer(2048, true);
    buffer.writeUInt64(77);
    buffer.writeUInt32(1);
    buffer.writeUInt32(2);
    buffer.writeUInt32(10240);
    buffer.writeUInt64(3);
    buffer.writeString("owner", 64);
    buffer.writeUInt16(4);
    buffer.writeString("file.bin", 128);
    buffer.writeString(url.c_str(), 384);
    buffer.writeUInt16(1);
    buffer.writeBlob(nullptr, 0);
    buffer.writeUInt32(0);
    buffer.writeArrayStart(BD_DT_UINT64, 0, 8);
    buffer.writeArrayEnd();
    buffer.writeUInt32(0);
    buffer.writeUInt64(0);
    return bdTest_ResultSection(1, 1, bdTestBytes(buffer.getData(), buffer.getData() + buffer.getDataSize()));
}

std::string Md5Hex(const std::string &data)
{
    uint8_t digest[16];
    uint32_t length = sizeof(digest);
    bdHashMD5 md5;
    md5.hash(data.data(), static_cast<uint32_t>(data.size()), digest, &length);
    std::string hex;
    char byte[3];
    for (uint8_t b : digest) {
        snprintf(byte, sizeof(byte), "%02x", b);
        hex += byte;
    }
    return hex;
}

class bdContentStreamingTest : public bdLibraryTest {
protected:
    // Pumps the lobby, its server and the transfer object until done (bounded; the HTTP thread
    // runs on its own).
    template <class Done> bool pumpUntil(bdTestConnectedLobby &lobby, bdContentStreamingBase &streaming, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            lobby.service.pump();
            lobby.server.pump();
            streaming.pump();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    std::string nextRequest(bdTestConnectedLobby &lobby)
    {
        bdTestLobbyServer::Request request;
        return lobby.nextRequest(request) ? bdTest_DescribeRequest(request) : "none";
    }
    uint32_t requestsFor(const std::string &method) const
    {
        uint32_t count = 0;
        for (const bdTestHTTPServer::Request &request : m_http.requests())
            count += request.method == method ? 1 : 0;
        return count;
    }

    bdTestHTTPServer m_http;
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdContentStreamingTest, UploadDownloadAndRemoveGoThroughTheLobbyAndHTTP)
{
    ASSERT_TRUE(m_http.ready());
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdContentStreaming *streaming = lobby.service.getContentStreaming();
    ASSERT_NE(nullptr, streaming);

    std::string data(10240, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    m_http.setStatus("/broken", 500);
    bdFileID fileID;
    bdReference<bdRemoteTask> task;
    const uint8_t meta[4] = {1, 2, 3, 4};
    streaming->uploadFile(task, 4, data.data(), nullptr, 10240, "file.bin", 1, meta, sizeof(meta), 0, nullptr,
                          &fileID, "short");
    ASSERT_TRUE(task.notNull());
    EXPECT_EQ("50: u8=5 str=file.bin u16=4 u32=10240 u16=1 blob32 str=short end", nextRequest(lobby));
    lobby.server.sendTaskReply(31, 0, Locations({m_http.url("/broken"), m_http.url("/files/1")}), false);
    ASSERT_TRUE(pumpUntil(lobby, *streaming,
                          [&] { return streaming->getState() == bdContentStreamingBase::POST_HTTP_OPERATION; }));
    EXPECT_EQ(1, m_log.count("HTTP PUT failed for site " + m_http.url("/broken")));
    EXPECT_EQ(data, m_http.file("/files/1"));
    const bdTestHTTPServer::Request put = m_http.requests().back();
    EXPECT_EQ(Md5Hex(data), put.headers.at("x-checksum"));
    EXPECT_EQ("31", put.headers.at("x-transactionid"));
    EXPECT_EQ("50: u8=6 str=file.bin u16=4 u16=2 str=server1 u32=10240 u16=1 blob4 arr10[] str=short end",
              nextRequest(lobby));
    bdTestTypedWriter id;
    id.u64(9001);
    lobby.server.sendTaskReply(32, 0, bdTest_ResultSection(1, 1, id.bytes()), false);
    ASSERT_TRUE(pumpUntil(lobby, *streaming, [&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(9001u, fileID.m_id);
    EXPECT_EQ(bdContentStreamingBase::DONE, streaming->getState());

    std::string received(16384, '\0');
    bdFileMetaData record;
    streaming->downloadFile(task, 77, received.data(), static_cast<uint32_t>(received.size()), nullptr, &record, 0, 0);
    EXPECT_EQ("50: u8=9 u64=77 u32=16384 end", nextRequest(lobby));
    lobby.server.sendTaskReply(33, 0, FileRecord(m_http.url("/files/1")), false);
    ASSERT_TRUE(pumpUntil(lobby, *streaming, [&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    uint32_t bytes = 0;
    float rate = 0.0f;
    streaming->getHTTPOperationProgress(bytes, rate);
    EXPECT_EQ(data, received.substr(0, bytes));

    m_http.putFile("/files/copy", "x");
    streaming->removeFile(task, 1);
    EXPECT_EQ("50: u8=8 u16=1 end", nextRequest(lobby));
    lobby.server.sendTaskReply(34, 0, Locations({m_http.url("/files/1"), m_http.url("/files/copy")}), false);
    ASSERT_TRUE(pumpUntil(lobby, *streaming, [&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    EXPECT_EQ(2u, requestsFor("DELETE"));
    EXPECT_FALSE(m_http.hasFile("/files/1"));
    EXPECT_FALSE(m_http.hasFile("/files/copy"));
}

TEST_F(bdContentStreamingTest, UploadTriesAtMostThreeLocations)
{
    ASSERT_TRUE(m_http.ready());
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdContentStreaming *streaming = lobby.service.getContentStreaming();
    for (const char *path : {"/a", "/b", "/c", "/d"})
        m_http.setStatus(path, 503);
    bdReference<bdRemoteTask> task;
    streaming->uploadFile(task, 1, "abc", nullptr, 3, "f", 0, nullptr, 0, 0, nullptr, nullptr, nullptr);
    nextRequest(lobby);
    lobby.server.sendTaskReply(40, 0,
                               Locations({m_http.url("/a"), m_http.url("/b"), m_http.url("/c"), m_http.url("/d")}),
                               false);
    ASSERT_TRUE(pumpUntil(lobby, *streaming, [&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_FAILED, task->getStatus());
    EXPECT_EQ(BD_CONTENTSTREAMING_HTTP_ERROR, task->getErrorCode());
    EXPECT_EQ(3u, requestsFor("PUT"));
    EXPECT_EQ(1, m_log.count("HTTP PUT failed"));
    EXPECT_EQ(503u, streaming->getHTTPResponseCode());
}

TEST_F(bdContentStreamingTest, MetaDataLimitsAndBusyObjectsRefuseToStart)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    const std::string meta(256, 'm');
    bdReference<bdRemoteTask> task;
    lobby.service.getContentStreaming()->uploadFile(task, 1, "abc", nullptr, 3, "f", 0, meta.data(), 256, 0, nullptr,
                                                    nullptr, nullptr);
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(1, m_log.count("Failed to init upload of meta data size 256 (max 255)"));

    bdPooledStorage *pooled = lobby.service.getPooledStorage();
    pooled->setSummary(task, 5, "sum", 3, meta.data(), 256, 0, nullptr);
    ASSERT_TRUE(task.notNull());
    EXPECT_EQ("58: u8=17 u64=5 u32=3 blob256 arr10[] blob32 end", nextRequest(lobby));

    // A second operation while the first runs is refused and leaves it alone.
    bdReference<bdRemoteTask> second;
    pooled->downloadFile(second, 5, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(1, m_log.count("BD_CONTENTSTREAMING_FAILED_TO_START_HTTP"));
    EXPECT_EQ(bdContentStreamingBase::PRE_HTTP_OPERATION, pooled->getState());

    // A download into an interceptor asks for the largest size.
    bdContentStreaming *streaming = lobby.service.getContentStreaming();
    bdFileMetaData record;
    class Sink : public bdDownloadInterceptor {
        uint32_t handleDownload(const void *, uint32_t size) override { return size; }
    } sink;
    streaming->downloadFile(task, 8, nullptr, 0, &sink, &record, 0, 0);
    EXPECT_EQ("50: u8=9 u64=8 u32=1073741824 end", nextRequest(lobby));
}

// Both file shares ask for a summary the same way, each under its own service.
TEST_F(bdContentStreamingTest, SummaryDownloadsGoToTheirOwnService)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    char buffer[16];
    bdReference<bdRemoteTask> own;
    lobby.service.getContentStreaming()->getSummary(own, 9, buffer, sizeof(buffer), 0, 0);
    ASSERT_TRUE(own.notNull());
    EXPECT_EQ("50: u8=19 u64=9 end", nextRequest(lobby));
    bdReference<bdRemoteTask> pooled;
    lobby.service.getPooledStorage()->getSummary(pooled, 9, buffer, sizeof(buffer), 0, 0);
    ASSERT_TRUE(pooled.notNull());
    EXPECT_EQ("58: u8=19 u64=9 end", nextRequest(lobby));
}

TEST_F(bdContentStreamingTest, StorageCallsCarryTheirFiles)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdStorage *storage = lobby.service.getStorage();
    bdReference<bdRemoteTask> task;
    bdFileID id;
    storage->uploadFile(task, "stats", "abcd", 4, 1, 0, &id);
    EXPECT_EQ("10: u8=1 str=stats bool=1 blob4 end", nextRequest(lobby));
    uint8_t buffer[8];
    bdFileData file(buffer, sizeof(buffer));
    storage->getFile(task, "stats", &file, 12);
    EXPECT_EQ("10: u8=3 str=stats u64=12 end", nextRequest(lobby));
    bdTestTypedWriter blob;
    blob.blob(bdTestBytes{1, 2, 3});
    lobby.server.sendTaskReply(51, 0, bdTest_ResultSection(1, 1, blob.bytes()), false);
    lobby.server.sendTaskReply(52, 0, bdTest_ResultSection(1, 1, blob.bytes()), false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() == bdRemoteTask::BD_DONE; }));
    EXPECT_EQ(3u, file.m_fileSize);
    bdFileInfo infos[2];
    storage->listAllPublisherFiles(task, 0, infos, 2, 0, "name");
    EXPECT_EQ("10: u8=6 u32=0 u16=2 u16=0 str=name end", nextRequest(lobby));
}
