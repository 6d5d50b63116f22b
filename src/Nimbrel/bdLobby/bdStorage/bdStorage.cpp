/*
 * Sends file uploads, downloads and listings as remote tasks of service 10. Each method supplies a
 * lambda that writes its parameters and a capacity worked out from the same arguments, and
 * StorageCall does the rest: it empties the task, checks the capacity, makes the call and attaches
 * the result records. A field added to a lambda therefore needs matching room in that method's
 * capacity.
 */
#include "Nimbrel/bdLobby/bdStorage/bdStorage.h"

#include <cstring>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "storage";
static constexpr uint8_t SERVICE_ID = 10;
static constexpr uint8_t TASK_UPLOAD_FILE = 1;
static constexpr uint8_t TASK_GET_FILE = 3;
static constexpr uint8_t TASK_LIST_FILES_BY_OWNER = 5;
static constexpr uint8_t TASK_LIST_ALL_PUBLISHER_FILES = 6;
static constexpr uint8_t TASK_GET_PUBLISHER_FILE = 7;
static constexpr uint32_t UPLOAD_ROOM = 71;
// Room for the optional owner id of an upload: 8 bytes and the tag.
static constexpr uint32_t OWNER_ROOM = 9;
static constexpr uint32_t GET_FILE_ROOM = 73;
static constexpr uint32_t LIST_BY_OWNER_ROOM = 84;
static constexpr uint32_t LIST_PUBLISHER_ROOM = 75;
static constexpr uint32_t GET_PUBLISHER_FILE_ROOM = 64;

// A name's bytes in the request: its length and 2, or 130 when 128 bytes hold no terminator.
static uint32_t NameRoom(const char *name)
{
    // strnlen never looks past NAME_SIZE bytes, so a name without a terminator is not overrun. A
    // name of 8 characters gives 10, and a null name gives 2.
    return name ? static_cast<uint32_t>(strnlen(name, bdStorage::NAME_SIZE)) + 2 : 2;
}

template <class Writer>
static bdReference<bdRemoteTask> StorageCall(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task,
                                             uint64_t capacity, uint8_t taskID, const Writer &writeParams,
                                             bdTaskResult *results, uint32_t count)
{
    // Emptied before the capacity check, so that a refused request does not leave the caller
    // holding an earlier task.
    task.release();
    // The capacity test comes first because the cast below it would cut a larger value. results is
    // tested last, so a null pointer does not stop the request; it only leaves the task without a
    // result to fill.
    if (capacity <= UINT32_MAX && bdTaskCall::call(manager, task, static_cast<uint32_t>(capacity), SERVICE_ID, taskID,
                                                   LOG_CHANNEL, writeParams) &&
        results)
        task->setTaskResult(results, count);
    return task;
}

bdReference<bdRemoteTask> bdStorage::uploadFile(bdReference<bdRemoteTask> &task, const char *fileName,
                                                const void *data, uint32_t size, uint32_t visibility,
                                                uint64_t ownerID, bdFileID *result)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // Any visibility other than 1 is written as false. An owner id of 0 leaves the field out
        // altogether, and the capacity below follows the same condition.
        return buffer.writeString(fileName, NAME_SIZE) && buffer.writeBool(visibility == 1) &&
               buffer.writeBlob(data, size) && (ownerID == 0 || buffer.writeUInt64(ownerID));
    };
    // Widening the first term makes the whole sum 64-bit, so a size near UINT32_MAX is refused by
    // StorageCall and does not wrap. An 8-character name with 1000 bytes of data and an owner
    // needs 10 + 1000 + 71 + 9 = 1090.
    const uint64_t capacity = uint64_t{NameRoom(fileName)} + size + UPLOAD_ROOM + (ownerID ? OWNER_ROOM : 0);
    return StorageCall(m_remoteTaskManager, task, capacity, TASK_UPLOAD_FILE, writeParams, result, 1);
}

bdReference<bdRemoteTask> bdStorage::getFile(bdReference<bdRemoteTask> &task, const char *fileName,
                                             bdFileData *result, uint64_t ownerID)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // Unlike uploadFile, the owner id is written even when it is 0.
        return buffer.writeString(fileName, NAME_SIZE) && buffer.writeUInt64(ownerID);
    };
    return StorageCall(m_remoteTaskManager, task, NameRoom(fileName) + GET_FILE_ROOM, TASK_GET_FILE, writeParams,
                       result, 1);
}

bdReference<bdRemoteTask> bdStorage::listFilesByOwner(bdReference<bdRemoteTask> &task, uint64_t ownerID,
                                                      uint32_t value, bdFileInfo *results, uint16_t maxResults,
                                                      uint16_t offset, const char *filter)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // A null filter is left out of the request, with nothing written in its place; it comes
        // last, so the fields before it keep their positions.
        return buffer.writeUInt64(ownerID) && buffer.writeUInt32(value) && buffer.writeUInt16(maxResults) &&
               buffer.writeUInt16(offset) && (!filter || buffer.writeString(filter, NAME_SIZE));
    };
    // NameRoom(nullptr) would still add 2, so it is called only when there is a filter. A
    // 5-character filter gives 7 + 84 = 91.
    const uint32_t capacity = filter ? NameRoom(filter) + LIST_BY_OWNER_ROOM : LIST_BY_OWNER_ROOM;
    return StorageCall(m_remoteTaskManager, task, capacity, TASK_LIST_FILES_BY_OWNER, writeParams, results,
                       maxResults);
}

bdReference<bdRemoteTask> bdStorage::listAllPublisherFiles(bdReference<bdRemoteTask> &task, uint32_t value,
                                                           bdFileInfo *results, uint16_t maxResults, uint16_t offset,
                                                           const char *filter)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // The same fields as in listFilesByOwner without the owner id, which is why
        // LIST_PUBLISHER_ROOM is 9 below LIST_BY_OWNER_ROOM.
        return buffer.writeUInt32(value) && buffer.writeUInt16(maxResults) && buffer.writeUInt16(offset) &&
               (!filter || buffer.writeString(filter, NAME_SIZE));
    };
    const uint32_t capacity = filter ? NameRoom(filter) + LIST_PUBLISHER_ROOM : LIST_PUBLISHER_ROOM;
    // maxResults is both the limit in the request and the length of the results array.
    return StorageCall(m_remoteTaskManager, task, capacity, TASK_LIST_ALL_PUBLISHER_FILES, writeParams, results,
                       maxResults);
}

bdReference<bdRemoteTask> bdStorage::getPublisherFile(bdReference<bdRemoteTask> &task, const char *fileName,
                                                      bdFileData *result)
{
    // Only the name is sent. Without the owner id of getFile the fixed room is 9 smaller, 64
    // against 73.
    const auto writeParams = [&](bdByteBuffer &buffer) { return buffer.writeString(fileName, NAME_SIZE); };
    return StorageCall(m_remoteTaskManager, task, NameRoom(fileName) + GET_PUBLISHER_FILE_ROOM,
                       TASK_GET_PUBLISHER_FILE, writeParams, result, 1);
}
