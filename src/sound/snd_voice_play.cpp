// Talker playback: one looping buffer per talker, written as voice arrives, started once enough
// is buffered, its rate nudged to keep the buffered amount near the target.
#include "sound/snd_voice_chat.h"

#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

// Plays voice through DirectSound buffers used as rings. VoicePlaybackInit opens the device,
// VoicePlayCreate hands out a record with its own buffer, VoicePlayWrite copies bytes in at
// writeOffset, and VoicePlayUpdate starts playback and follows the play cursor. The last two meet
// in bytesBuffered: writing raises it, the cursor's progress lowers it, and its value decides when
// to start, how fast to play and when to stop. VoicePlayUpdate has to run regularly, because
// playback starts and the count falls nowhere else.
enum : int {
    VOICE_SAMPLE_RECORD_COUNT = 20,
};

static IDirectSound8 *s_playbackDevice;
static VoiceSample s_samples[VOICE_SAMPLE_RECORD_COUNT];
// Runs parallel to s_samples: entry i is true from a successful VoicePlayCreate until
// VoicePlayRelease.
static bool s_sampleInUse[VOICE_SAMPLE_RECORD_COUNT];

bool VoicePlaybackInit(void *window)
{
    if (s_playbackDevice)
        return true;
    if (DirectSoundCreate8(nullptr, &s_playbackDevice, nullptr) != DS_OK) {
        s_playbackDevice = nullptr;
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: [play] failed to initialize DirectSound\n");
        return false;
    }
    if (IDirectSound8_SetCooperativeLevel(s_playbackDevice, window, DSSCL_PRIORITY) != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error: [play] failure when calling SetCooperativeLevel()\n");
        // Shutdown also clears the pointer; if it stayed set, the next VoicePlaybackInit would
        // return true for a device whose setup had failed.
        VoicePlaybackShutdown();
        return false;
    }
    return true;
}

void VoicePlaybackShutdown()
{
    IDirectSound8_Release(s_playbackDevice);
    s_playbackDevice = nullptr;
}

static bool Voice_CreatePlayBuffer(VoiceSample *sample)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(sample->channelCount);
    format.nSamplesPerSec = static_cast<uint32_t>(sample->sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<uint16_t>(sample->channelCount * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    // CTRLFREQUENCY and CTRLVOLUME let Voice_AdjustRate and VoicePlaySetVolume work on this
    // buffer; GLOBALFOCUS keeps it audible while another window has the focus.
    desc.dwFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = static_cast<uint32_t>(sample->dwBufferSize);
    desc.lpwfxFormat = &format;
    if (IDirectSound8_CreateSoundBuffer(s_playbackDevice, &desc, &sample->playBuffer, nullptr) != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Failed to create sound buffer!\n");
        sample->playBuffer = nullptr;
        return false;
    }
    return true;
}

// Records come back when their buffer is released, so restarts of voice never run out of them.
VoiceSample *VoicePlayCreate()
{
    if (!s_playbackDevice)
        return nullptr;
    for (int i = 0; i < VOICE_SAMPLE_RECORD_COUNT; ++i) {
        if (s_sampleInUse[i])
            continue;
        VoiceSample &sample = s_samples[i];
        // A reused record still holds the counters and cursors of its last talker, so it is wiped
        // before the new values go in.
        memset(&sample, 0, sizeof(sample));
        sample.dwBufferSize = VOICE_PLAY_BUFFER_BYTES;
        sample.endPosition = -1;
        sample.secondMarker = -1;
        sample.sampleRate = VOICE_PLAY_SAMPLE_RATE;
        sample.channelCount = 1;
        sample.rateState = VOICE_RATE_NORMAL;
        // A failed buffer ends the search instead of trying another record; the in-use flag is not
        // set yet, so this record stays free.
        if (!Voice_CreatePlayBuffer(&sample))
            break;
        s_sampleInUse[i] = true;
        return &sample;
    }
    Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to create DirectSound play buffer\n");
    return nullptr;
}

// Finds the record by address, so null, a foreign pointer or a second release matches no entry in
// use and changes nothing.
void VoicePlayRelease(VoiceSample *sample)
{
    for (int i = 0; i < VOICE_SAMPLE_RECORD_COUNT; ++i) {
        if (&s_samples[i] != sample || !s_sampleInUse[i])
            continue;
        IDirectSoundBuffer_Release(sample->playBuffer);
        sample->playBuffer = nullptr;
        s_sampleInUse[i] = false;
    }
}

static void Voice_PrintLockError(HRESULT result, int offset, int length)
{
    switch (result) {
    case DSERR_INVALIDPARAM:
        Com_PrintError(CON_CHANNEL_SOUND, "DSERR_INVALIDPARAM\n");
        Com_PrintError(CON_CHANNEL_SOUND, " Offset : %i, length: %i\n", offset, length);
        break;
    case DSERR_INVALIDCALL:
        Com_PrintError(CON_CHANNEL_SOUND, "DSERR_INVALIDCALL\n");
        break;
    case DSERR_PRIOLEVELNEEDED:
        Com_PrintError(CON_CHANNEL_SOUND, "DSERR_PRIOLEVELNEEDED\n");
        break;
    case DSERR_BUFFERLOST:
        Com_PrintError(CON_CHANNEL_SOUND, "DSERR_BUFFERLOST\n");
        break;
    default:
        break;
    }
    Com_PrintError(CON_CHANNEL_SOUND, "Error trying to lock sample!\n");
}

static bool Voice_Upload(VoiceSample *sample, const uint8_t *bytes, int count)
{
    void *first = nullptr;
    void *second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // A span that runs past the end of the ring comes back as two regions. With a 1,000-byte
    // buffer, writeOffset 900 and count 250, first covers the 100 bytes from 900 and second the
    // 150 bytes from 0.
    HRESULT result = IDirectSoundBuffer_Lock(sample->playBuffer, static_cast<uint32_t>(sample->writeOffset),
                                             static_cast<uint32_t>(count), &first, &firstBytes, &second, &secondBytes, 0);
    if (result != DS_OK) {
        Voice_PrintLockError(result, sample->writeOffset, count);
        return false;
    }
    // The buffer gives at most what was asked, in one or two regions.
    firstBytes = firstBytes < static_cast<uint32_t>(count) ? firstBytes : static_cast<uint32_t>(count);
    secondBytes = secondBytes < static_cast<uint32_t>(count) - firstBytes ? secondBytes : static_cast<uint32_t>(count) - firstBytes;
    memcpy(first, bytes, firstBytes);
    if (second && secondBytes)
        memcpy(second, bytes + firstBytes, secondBytes);
    // Unlock takes the pointers Lock gave and the bytes written to each. A failure makes
    // VoicePlayWrite return -1 with its counters unmoved.
    result = IDirectSoundBuffer_Unlock(sample->playBuffer, first, firstBytes, second, secondBytes);
    if (result != DS_OK) {
        if (result == DSERR_INVALIDPARAM)
            Com_PrintError(CON_CHANNEL_SOUND, "DSERR_INVALIDPARAM\n");
        else if (result == DSERR_INVALIDCALL)
            Com_PrintError(CON_CHANNEL_SOUND, "DSERR_INVALIDCALL\n");
        Com_PrintError(CON_CHANNEL_SOUND, "Error trying to unlock sample!\n");
        return false;
    }
    return true;
}

static int Voice_VolumeLevel()
{
    const dvar_t *level = Dvar_FindByName("winvoice_voice_level");
    return level ? Dvar_GetInt(level) : 255;
}

// Returns the bytes taken, which may be fewer than count, 0 when there is nothing to write or no
// room, and -1 without a device or buffer or when the copy fails.
int VoicePlayWrite(VoiceSample *sample, const void *bytes, int count)
{
    if (!s_playbackDevice || !sample || !sample->playBuffer)
        return -1;
    if (count <= 0 || !bytes)
        return 0;
    // Unplayed bytes must not be overwritten, so only the free part is filled: a 1,000-byte ring
    // with 900 buffered takes 100 of 250 bytes.
    const int room = sample->dwBufferSize - sample->bytesBuffered;
    const int upload = count < room ? count : room;
    if (upload <= 0)
        return 0;
    ASSERT(upload <= sample->dwBufferSize);
    if (!Voice_Upload(sample, static_cast<const uint8_t *>(bytes), upload))
        return -1;
    VoicePlaySetVolume(sample, Voice_VolumeLevel());
    // Counts how much of the ring has been filled since the last reset, up to its full size;
    // VoicePlayUpdate adds it when the cursor has wrapped.
    const int length = sample->currentBufferLength + upload;
    sample->currentBufferLength = length < sample->dwBufferSize ? length : sample->dwBufferSize;
    sample->bytesBuffered += upload;
    if (sample->playing)
        sample->lastWriteOffset = sample->writeOffset;
    sample->writeOffset = (sample->writeOffset + upload) % sample->dwBufferSize;
    ++sample->writes;
    return upload;
}

static void Voice_SetPosition(VoiceSample *sample, int position)
{
    if (IDirectSoundBuffer_SetCurrentPosition(sample->playBuffer, static_cast<uint32_t>(position)) != DS_OK)
        Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to set current position to %i when playing sound buffer!\n",
                       position);
}

// Stop leaves the play cursor where it was, so it is moved to 0 together with writeOffset, and the
// next voice written is the first played. With playing at 0, VoicePlayUpdate waits for
// VOICE_PLAY_START_BYTES again.
static void Voice_ResetTalker(VoiceSample *sample)
{
    IDirectSoundBuffer_Stop(sample->playBuffer);
    sample->currentBufferLength = 0;
    sample->writeOffset = 0;
    sample->lastWriteOffset = 0;
    sample->lastPlayCursor = 0;
    Voice_SetPosition(sample, 0);
    sample->playing = 0;
    sample->bytesBuffered = 0;
}

static void Voice_AdjustRate(VoiceSample *sample)
{
    const int buffered = sample->bytesBuffered;
    ASSERT(buffered > 0);
    // The state has hysteresis. If low, target and high were 100, 200 and 300 bytes, 320 would
    // switch to fast, 250 would stay fast and 200 would return to normal; a single limit would
    // make the rate flip back and forth.
    if (buffered < VOICE_PLAY_LOW_BYTES)
        sample->rateState = VOICE_RATE_SLOW;
    else if (buffered > VOICE_PLAY_HIGH_BYTES)
        sample->rateState = VOICE_RATE_FAST;
    else if ((sample->rateState == VOICE_RATE_FAST && buffered <= VOICE_PLAY_TARGET_BYTES) ||
             (sample->rateState == VOICE_RATE_SLOW && buffered >= VOICE_PLAY_TARGET_BYTES))
        sample->rateState = VOICE_RATE_NORMAL;
    const float rate = static_cast<float>(sample->sampleRate);
    uint32_t frequency = static_cast<uint32_t>(sample->sampleRate);
    // The change is one percent either way, about 7,920 or 8,080 for a rate of 8,000.
    if (sample->rateState == VOICE_RATE_SLOW)
        frequency = static_cast<uint32_t>(rate - rate * 0.01f);
    else if (sample->rateState == VOICE_RATE_FAST)
        frequency = static_cast<uint32_t>(rate * 1.01f);
    IDirectSoundBuffer_SetFrequency(sample->playBuffer, frequency);
}

static bool Voice_StartPlaying(VoiceSample *sample)
{
    const HRESULT result = IDirectSoundBuffer_Play(sample->playBuffer, 0, 0, DSBPLAY_LOOPING);
    if (result != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to play DirectSound play buffer (%i)!\n", result);
        return false;
    }
    // Playback must begin where the count of played bytes begins, or the next update would
    // subtract a distance that was never played.
    Voice_SetPosition(sample, sample->lastPlayCursor);
    sample->playing = 1;
    sample->rateState = VOICE_RATE_NORMAL;
    return true;
}

void VoicePlayUpdate(VoiceSample *sample)
{
    if (!s_playbackDevice || !sample || !sample->playBuffer)
        return;
    if (!sample->playing) {
        if (sample->bytesBuffered >= VOICE_PLAY_START_BYTES && !Voice_StartPlaying(sample))
            return;
        if (!sample->playing)
            return;
    }
    uint32_t playCursor = 0;
    uint32_t writeCursor = 0;
    if (IDirectSoundBuffer_GetCurrentPosition(sample->playBuffer, &playCursor, &writeCursor) != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to get cursor positions \n");
        return;
    }
    // Voice_AdjustRate asserts a positive count, so an empty ring is dealt with before it.
    if (sample->bytesBuffered <= 0) {
        Voice_ResetTalker(sample);
        return;
    }
    Voice_AdjustRate(sample);
    // A negative distance means the cursor has wrapped: from 900 to 100 in a full 1,000-byte ring
    // is -800 + 1,000 = 200 bytes. Whole laps between two updates cannot be seen in this
    // difference.
    int played = static_cast<int>(playCursor) - sample->lastPlayCursor;
    if (played < 0)
        played += sample->currentBufferLength;
    // A cursor the buffer reports outside what was written counts as nothing played.
    if (played < 0)
        played = 0;
    sample->bytesBuffered -= played;
    // An empty ring is stopped, since a looping buffer would go on to repeat old voice. The reset
    // has already put lastPlayCursor at 0, so playCursor is kept only in the other case.
    if (sample->bytesBuffered <= 0)
        Voice_ResetTalker(sample);
    else
        sample->lastPlayCursor = static_cast<int>(playCursor);
}

// Unlike Voice_ResetTalker, this keeps bytesBuffered, writeOffset and lastPlayCursor. Returns
// false when the talker was not playing.
bool VoicePlayStop(VoiceSample *sample)
{
    if (!s_playbackDevice || !sample || !sample->playBuffer || !sample->playing)
        return false;
    IDirectSoundBuffer_Stop(sample->playBuffer);
    sample->endPosition = -1;
    sample->secondMarker = -1;
    sample->playing = 0;
    Voice_SetPosition(sample, 0);
    return true;
}

bool VoicePlaySetVolume(VoiceSample *sample, int level)
{
    if (!sample || !sample->playBuffer)
        return false;
    sample->volume = level;
    // DirectSound volume is in hundredths of a decibel, from -10,000 to 0. Level 0 gives -10,000,
    // 125 gives -5,000 and 250 gives 0; level 255 gives 200 and is clamped to 0.
    int volume = level * 40 - 10000;
    volume = volume < DSBVOLUME_MIN ? DSBVOLUME_MIN : volume > DSBVOLUME_MAX ? DSBVOLUME_MAX : volume;
    const HRESULT result = IDirectSoundBuffer_SetVolume(sample->playBuffer, volume);
    if (result != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to set volume (%i)\n", result);
        return false;
    }
    return true;
}
