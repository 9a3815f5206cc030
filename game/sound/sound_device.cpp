/*
 * Wraps a sound device and the clips loaded on it. CreateClip reads a WAV file with CWaveReader
 * and makes one buffer sized to its samples. When more voices are asked for, it adds duplicates
 * that share those samples, or separate buffers when effects are requested. It then hands the
 * buffers and the reader to a new CSoundClip. The clip keeps the reader open, so a buffer found
 * lost can be restored through RecoverLostBuffer and refilled with FillFromWave. Play picks a
 * buffer with PickIdleBuffer, applies only the controls its creation flags allow, and starts it.
 */
#include "sound/sound_device.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/game_random.h"

namespace {

// Why the device refused a clip's buffer, in words.
std::string DescribeRefusal(HRESULT hr, const WAVEFORMATEX& f)
{
    // Every branch writes into text through snprintf, which truncates at 200 bytes, so the
    // returned string is always terminated.
    char text[200];
    // For example, a 24-bit stereo PCM file at 48000 Hz with 6-byte frames gives "unsupported
    // format (PCM, 24 bits, stereo, 48000 Hz, 6-byte frames; ...)", followed by what does play.
    if (hr == DSERR_BADFORMAT) {
        char kind[40], channels[24];
        if (f.wFormatTag == WAVE_FORMAT_PCM)
            std::snprintf(kind, sizeof kind, "PCM");
        else if (f.wFormatTag == kWaveFormatExtensible)
            std::snprintf(kind, sizeof kind, "extensible, not plain PCM");
        else
            std::snprintf(kind, sizeof kind, "format tag 0x%04X", unsigned{f.wFormatTag});
        if (f.nChannels == 1 || f.nChannels == 2)
            std::snprintf(channels, sizeof channels, "%s", f.nChannels == 1 ? "mono" : "stereo");
        else
            std::snprintf(channels, sizeof channels, "%u channels", unsigned{f.nChannels});
        std::snprintf(text, sizeof text,
                      "unsupported format (%s, %u bits, %s, %u Hz, %u-byte frames; "
                      "8- or 16-bit PCM, mono or stereo, plays)",
                      kind, unsigned{f.wBitsPerSample}, channels, unsigned{f.nSamplesPerSec},
                      unsigned{f.nBlockAlign});
    } else if (hr == DSERR_OUTOFMEMORY) {
        std::snprintf(text, sizeof text, "out of memory");
    } else {
        std::snprintf(text, sizeof text, "the sound device refused it (0x%08X)",
                      static_cast<unsigned>(hr));
    }
    return text;
}

}  // namespace

// ---- device -------------------------------------------------------------------

CSoundDevice::~CSoundDevice()
{
    if (device != nullptr)
        device->Release();
}

HRESULT CSoundDevice::Initialize(HWND window, DWORD cooperativeLevel)
{
    // A second Initialize drops the earlier device before opening a new one.
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
    HRESULT hr = DirectSoundCreate8(nullptr, &device, nullptr);
    if (FAILED(hr))
        return hr;
    hr = device->SetCooperativeLevel(window, cooperativeLevel);
    if (FAILED(hr))
        return hr;
    return S_OK;
}

HRESULT CSoundDevice::SetPrimaryFormat(DWORD channels, DWORD samplesPerSec, DWORD bitsPerSample)
{
    if (device == nullptr)
        return CO_E_NOTINITIALIZED;
    // The primary buffer is made only to set the output format and is released right after
    // SetFormat.
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    HRESULT hr = device->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr))
        return hr;

    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = samplesPerSec;
    wfx.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    // For example, 2 channels of 16 bits give 2 * 2 = 4-byte frames, and at 44100 Hz that is
    // 176400 bytes per second.
    wfx.nBlockAlign = static_cast<WORD>(wfx.wBitsPerSample / 8 * wfx.nChannels);
    wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
    hr = primary->SetFormat(&wfx);
    primary->Release();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CSoundDevice::CreateClip(CSoundClip** clip, const char* fileName, DWORD creationFlags,
                                 const GUID& algorithm3D, DWORD bufferCount, std::string* problem)
{
    std::string ignored;
    // When no problem string is given, it points at a local, so every path below can write it
    // unchecked.
    problem = problem != nullptr ? problem : &ignored;
    problem->clear();
    if (device == nullptr)
        return CO_E_NOTINITIALIZED;
    if (fileName == nullptr || clip == nullptr || bufferCount < 1)
        return E_INVALIDARG;

    // The trailing () zeroes every slot, which releaseMade relies on to skip buffers that were
    // never made.
    std::unique_ptr<IDirectSoundBuffer*[]> buffers(new (std::nothrow)
                                                       IDirectSoundBuffer*[bufferCount]());
    std::unique_ptr<CWaveReader> reader(new (std::nothrow) CWaveReader);
    if (!buffers || !reader) {
        *problem = "out of memory";
        return E_OUTOFMEMORY;
    }

    // What Open says is not looked at: a file that yields no samples, for
    // whatever reason, fails the same way.
    reader->Open(fileName, nullptr, CWaveReader::kModeRead);
    // A missing file, a non-WAV file and an empty data chunk all end here, and the reader's own
    // reason is preferred over "no samples".
    if (reader->DataSize() == 0) {
        *problem = reader->Problem().empty() ? "no samples" : reader->Problem();
        return E_FAIL;
    }

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = creationFlags;
    // Each buffer holds the whole clip at once.
    desc.dwBufferBytes = reader->DataSize();
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(reader->PlayableFormat());
    desc.guid3DAlgorithm = algorithm3D;

    // Buffers made so far are released when a later one fails.
    auto releaseMade = [&] {
        for (DWORD i = 0; i < bufferCount; ++i)
            if (buffers[i] != nullptr)
                buffers[i]->Release();
    };
    HRESULT result = device->CreateSoundBuffer(&desc, &buffers[0], nullptr);
    if (FAILED(result)) {
        *problem = DescribeRefusal(result, *desc.lpwfxFormat);
        return result;
    }
    // DS_NO_VIRTUALIZATION is a success code that is passed back to the caller, and every other
    // success is reported as S_OK.
    if (result != DS_NO_VIRTUALIZATION)
        result = S_OK;

    // With a count of 3, buffers 1 and 2 are duplicates of buffer 0 unless DSBCAPS_CTRLFX is set.
    for (DWORD i = 1; i < bufferCount; ++i) {
        // Buffers with effects cannot share samples; the others are duplicates.
        const HRESULT hr = (creationFlags & DSBCAPS_CTRLFX)
                               ? device->CreateSoundBuffer(&desc, &buffers[i], nullptr)
                               : device->DuplicateSoundBuffer(buffers[0], &buffers[i]);
        if (FAILED(hr)) {
            releaseMade();
            *problem = DescribeRefusal(hr, *desc.lpwfxFormat);
            return hr;
        }
    }

    *clip = new (std::nothrow)
        CSoundClip(buffers.get(), reader->DataSize(), bufferCount, reader.get(), creationFlags);
    // No clip exists, so the buffers still belong to this function and are released here.
    if (*clip == nullptr) {
        releaseMade();
        *problem = "out of memory";
        return E_OUTOFMEMORY;
    }
    // The reader passes to the clip only after the clip was made.
    reader.release();
    return result;
}

// ---- clip ---------------------------------------------------------------------

CSoundClip::CSoundClip(IDirectSoundBuffer** from, DWORD size, DWORD count, CWaveReader* wave,
                       DWORD flags)
    : buffers(count > 0 ? new (std::nothrow) IDirectSoundBuffer*[count] : nullptr),
      bufferSize(size),
      reader(wave),
      bufferCount(buffers ? count : 0),
      creationFlags(flags)
{
    // The pointers are copied into the clip's own array. If that array could not be allocated,
    // bufferCount is 0 and nothing is copied or filled.
    for (DWORD i = 0; i < bufferCount; ++i) buffers[i] = from[i];
    // Only the first buffer is filled, because duplicates play its samples.
    if (bufferCount > 0)
        FillFromWave(buffers[0], false);
}

CSoundClip::~CSoundClip()
{
    for (DWORD i = 0; i < bufferCount; ++i)
        if (buffers[i] != nullptr)
            buffers[i]->Release();
    delete reader;
}

HRESULT CSoundClip::Play(LONG priority, LONG flags, LONG volume, LONG frequency, LONG pan)
{
    if (!buffers)
        return CO_E_NOTINITIALIZED;
    IDirectSoundBuffer* buffer = PickIdleBuffer();
    if (buffer == nullptr)
        return E_FAIL;

    bool restored = false;
    HRESULT hr = RecoverLostBuffer(buffer, &restored);
    if (FAILED(hr))
        return hr;
    // A lost buffer's samples are gone, so a buffer restored here is refilled before it plays.
    if (restored) {
        hr = FillFromWave(buffer, false);
        if (FAILED(hr))
            return hr;
    }

    // Each setting is applied only when the buffer was created with that control, and their
    // results are not checked.
    if (creationFlags & DSBCAPS_CTRLVOLUME)
        buffer->SetVolume(volume);
    if (frequency != -1 && (creationFlags & DSBCAPS_CTRLFREQUENCY))
        buffer->SetFrequency(static_cast<DWORD>(frequency));
    if (creationFlags & DSBCAPS_CTRLPAN)
        buffer->SetPan(pan);
    return buffer->Play(0, static_cast<DWORD>(priority), static_cast<DWORD>(flags));
}

IDirectSoundBuffer* CSoundClip::PickIdleBuffer()
{
    if (!buffers || bufferCount == 0)
        return nullptr;
    // Null slots are skipped and the first slot that is not playing wins. For example, with 4
    // buffers where 0 and 1 are busy, buffer 2 is picked.
    for (DWORD i = 0; i < bufferCount; ++i) {
        if (buffers[i] == nullptr)
            continue;
        DWORD status = 0;
        // A buffer whose status cannot be read counts as idle.
        if (FAILED(buffers[i]->GetStatus(&status)))
            status = 0;
        if (!(status & DSBSTATUS_PLAYING))
            return buffers[i];
    }
    // Every buffer plays: the draw comes from the game's own sequence.
    return buffers[static_cast<DWORD>(GameRng().Next()) % bufferCount];
}

HRESULT CSoundClip::RecoverLostBuffer(IDirectSoundBuffer* buffer, bool* restored)
{
    if (buffer == nullptr)
        return CO_E_NOTINITIALIZED;
    // After this point, restored stays false on both the GetStatus failure and the S_FALSE return,
    // and is true only on S_OK.
    if (restored != nullptr)
        *restored = false;
    DWORD status = 0;
    HRESULT hr = buffer->GetStatus(&status);
    if (FAILED(hr))
        return hr;
    if (!(status & DSBSTATUS_BUFFERLOST))
        return S_FALSE;
    // While another program holds the device, Restore keeps failing.
    do {
        // Each pass calls Restore, sleeps 10 ms if the buffer is still lost, then calls Restore
        // again in the loop test. The loop ends on the first result other than DSERR_BUFFERLOST.
        hr = buffer->Restore();
        if (hr == DSERR_BUFFERLOST)
            usleep(10 * 1000);
    } while ((hr = buffer->Restore()) == DSERR_BUFFERLOST);
    if (restored != nullptr)
        *restored = true;
    return S_OK;
}

HRESULT CSoundClip::FillFromWave(IDirectSoundBuffer* buffer, bool repeatIfLonger)
{
    if (buffer == nullptr)
        return CO_E_NOTINITIALIZED;
    HRESULT hr = RecoverLostBuffer(buffer);
    if (FAILED(hr))
        return hr;

    void* locked = nullptr;
    DWORD lockedBytes = 0;
    // The whole clip size is locked from offset 0, and lockedBytes is what the device actually
    // granted.
    hr = buffer->Lock(0, bufferSize, &locked, &lockedBytes, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    auto* region = static_cast<std::uint8_t*>(locked);
    const WAVEFORMATEX* wfx = reader != nullptr ? reader->Format() : nullptr;
    // 8-bit PCM is unsigned, so its silence is the midpoint 0x80, while 16-bit samples are signed
    // and silent at 0.
    const std::uint8_t silence = wfx != nullptr && wfx->wBitsPerSample == 8 ? 0x80 : 0x00;

    DWORD read = 0;
    if (reader != nullptr) {
        // Rewinding first makes every fill start at the first sample, whatever an earlier fill or
        // refill read.
        reader->Rewind();
        hr = reader->Read(region, lockedBytes, &read);
        if (FAILED(hr)) {
            buffer->Unlock(locked, lockedBytes, nullptr, 0);
            return hr;
        }
    }
    // For example, with lockedBytes 1000 and a 300-byte clip, filled goes 300, 600, 900, and a
    // last read of 100 reaches 1000.
    if (read < lockedBytes && repeatIfLonger && read > 0) {
        // The samples again until the region is full.
        DWORD filled = read;
        while (filled < lockedBytes) {
            reader->Rewind();
            DWORD more = 0;
            hr = reader->Read(region + filled, lockedBytes - filled, &more);
            if (FAILED(hr)) {
                buffer->Unlock(locked, lockedBytes, nullptr, 0);
                return hr;
            }
            if (more == 0)
                break;  // a reader with nothing to give would never fill it
            filled += more;
        }
        read = filled;
    }
    // Without repeat, or after a read of zero, the tail is silence. For example, 300 of 1000 bytes
    // read leaves 700 bytes of silence.
    if (read < lockedBytes)
        std::memset(region + read, silence, lockedBytes - read);
    // Unlock gets the same pointer and size as every other path after the lock.
    buffer->Unlock(locked, lockedBytes, nullptr, 0);
    return S_OK;
}
