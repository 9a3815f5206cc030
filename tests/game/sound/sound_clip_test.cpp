// Clips and the sound device: buffer choice and the game's generator, loss
// and refill, filling, loading (with a recording device and with the real
// layer over the loopback device), and the levels the game's clips come out at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/game_random.h"
#include "sound/sound_device.h"
#include "wave_cases.h"

namespace fs = std::filesystem;
using wav::Bytes;

namespace {

// ---- a buffer and a device that record what is asked of them -----------------

struct FakeBuffer final : IDirectSoundBuffer {
    // Starts with one reference; Release only counts down and never deletes, so the multi-buffer
    // test can check that every buffer it made ends at zero.
    ULONG refs = 1;
    bool playing = false;
    bool lost = false;
    bool statusFails = false;
    int restoreFailures = 0;  // Restore answers "still lost" this many times
    int restores = 0, plays = 0;
    // Start values of 1 and 99 are ones no test passes, so a field still holding one shows that
    // the setter or Play never reached this buffer.
    LONG volume = 1, pan = 1;
    DWORD frequency = 1, playFlags = 99, playPriority = 99;
    Bytes memory;

    // Memory starts as 0xEE bytes, so any byte a fill leaves alone stays visible in the
    // comparisons.
    explicit FakeBuffer(size_t size = 16) : memory(size, 0xEE) {}
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // owned by the test
    // On a forced failure *s is left untouched; otherwise the playing and lost flags are combined,
    // so a lost buffer that also plays reports both.
    HRESULT GetStatus(DWORD* s) override
    {
        if (statusFails)
            return E_FAIL;
        *s = (playing ? DSBSTATUS_PLAYING : 0) | (lost ? DSBSTATUS_BUFFERLOST : 0);
        return DS_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX*) override { return E_NOTIMPL; }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return E_NOTIMPL; }
    // Every call is counted and its priority and flags recorded, even while lost; the lost answer
    // is what pushes a caller to restore and refill before playing again.
    HRESULT Play(DWORD, DWORD priority, DWORD flags) override
    {
        ++plays;
        playPriority = priority;
        playFlags = flags;
        return lost ? DSERR_BUFFERLOST : DS_OK;
    }
    HRESULT Stop() override { return DS_OK; }
    HRESULT SetVolume(LONG v) override
    {
        volume = v;
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD f) override
    {
        frequency = f;
        return DS_OK;
    }
    HRESULT SetPan(LONG p) override
    {
        pan = p;
        return DS_OK;
    }
    // Each call counts; the first restoreFailures calls answer still lost and leave lost set, and
    // only the next call clears it.
    HRESULT Restore() override
    {
        ++restores;
        if (restoreFailures > 0) {
            --restoreFailures;
            return DSERR_BUFFERLOST;
        }
        lost = false;
        return DS_OK;
    }
    // Only a lock from offset 0 that fits the memory succeeds, and only the first region is
    // filled; a lost buffer refuses before the bounds are checked.
    HRESULT Lock(DWORD offset, DWORD bytes, void** p1, DWORD* n1, void**, DWORD*, DWORD) override
    {
        if (lost)
            return DSERR_BUFFERLOST;
        if (offset != 0 || bytes > memory.size())
            return DSERR_INVALIDPARAM;
        *p1 = memory.data();
        *n1 = bytes;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DS_OK; }
};

// Makes a FakeBuffer for every create or duplicate and keeps it in created; the destructor deletes
// them, so their counts can still be read after the clip is gone. Its own reference counts are
// constants.
struct RecordingDevice final : IDirectSound8 {
    std::vector<FakeBuffer*> created;
    Bytes formatBlock;  // what the first description pointed at: 18 + cbSize bytes
    DWORD flags = 0, bytes = 0;
    int creates = 0, duplicates = 0;
    // Returned from every create: a failure returns before any buffer is made, while a success
    // code such as DS_NO_VIRTUALIZATION still makes the buffer and is passed back to the caller.
    HRESULT createResult = DS_OK;
    // Zero-based number of the duplicate call that fails; -1 never matches because the counter
    // starts at 0 and only grows. With 1, the first duplicate succeeds, the second fails, and
    // duplicates reads 2.
    int failDuplicateNumber = -1;

    ~RecordingDevice()
    {
        for (FakeBuffer* b : created) delete b;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** out, void*) override
    {
        ++creates;
        if (FAILED(createResult))
            return createResult;
        // Only the first description is recorded, so later creates for copies of the same clip do
        // not overwrite what the test compares.
        if (formatBlock.empty()) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(d->lpwfxFormat);
            // 18 bytes is the fixed part of a WAVEFORMATEX; cbSize counts the extra bytes that
            // follow it, so the copy covers the whole block the caller handed over.
            formatBlock.assign(p, p + 18 + d->lpwfxFormat->cbSize);
            flags = d->dwFlags;
            bytes = d->dwBufferBytes;
        }
        created.push_back(new FakeBuffer(d->dwBufferBytes));
        *out = created.back();
        return createResult;
    }
    // A duplicate gets fresh memory of the recorded size rather than the source's contents; the
    // tests here count duplicates and check their references but never read their samples.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer*, IDirectSoundBuffer** out) override
    {
        if (duplicates++ == failDuplicateNumber)
            return DSERR_OUTOFMEMORY;
        created.push_back(new FakeBuffer(bytes));
        *out = created.back();
        return DS_OK;
    }
};

// One file per name in the temporary directory, overwritten if it already exists; callers remove
// it when done.
fs::path WriteFile(const std::string& name, const Bytes& bytes)
{
    const fs::path path = fs::temp_directory_path() / ("orvex_clip_" + name + ".wav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The reader is opened over the caller's bytes, so those bytes must outlive every use of the
// reader.
CWaveReader* MemoryReader(const Bytes& file)
{
    auto* r = new CWaveReader;
    EXPECT_EQ(r->OpenMemory(file.data(), file.size()), S_OK);
    return r;
}

// How many draws the game's generator made since it was seeded with `seed`.
int DrawsSince(std::uint32_t seed)
{
    // A private generator reseeded with the same seed replays the sequence the game's generator
    // has been drawing from.
    GameRandom probe;
    probe.Seed(seed);
    // The generator has no accessor for its state: compare the next values.
    const int next = GameRng().Next();
    // The k-th value of the replayed sequence equals the game's next value when k draws were made
    // before, e.g. 0 when nothing drew. Beyond 8 it answers -1, and equal values earlier in the
    // sequence would make it answer too low.
    for (int draws = 0; draws < 8; ++draws) {
        if (probe.Next() == next)
            return draws;
    }
    return -1;
}

// The three controls a clip needs for Play to set volume, frequency and pan.
constexpr DWORD kClipFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

}  // namespace

// ---- choosing a buffer ----------------------------------------------------------

TEST(PickIdleBuffer, FirstIdleElseADrawFromTheGamesGenerator)
{
    enum State { kIdle, kPlays, kStatusFails, kNull };
    struct PickCase {
        const char* name;
        std::vector<State> buffers;
        // Draws counts how many times the game's generator must have been drawn during the pick.
        int expected;  // index; -2: the draw decides
        int draws;
    } cases[] = {
        {"first idle", {kIdle, kPlays, kIdle}, 0, 0},
        {"skips playing", {kPlays, kPlays, kIdle}, 2, 0},
        {"a failed query counts as idle", {kPlays, kStatusFails, kPlays}, 1, 0},
        {"null entries are skipped", {kNull, kIdle}, 1, 0},
        {"all play: one draw", {kPlays, kPlays, kPlays}, -2, 1},
        {"the single buffer plays: one draw", {kPlays}, 0, 1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized once before any address is taken, so the pointers stored in array stay valid.
        std::vector<FakeBuffer> fakes(c.buffers.size());
        std::vector<IDirectSoundBuffer*> array;
        for (size_t i = 0; i < c.buffers.size(); ++i) {
            fakes[i].playing = c.buffers[i] == kPlays;
            fakes[i].statusFails = c.buffers[i] == kStatusFails;
            array.push_back(c.buffers[i] == kNull ? nullptr : &fakes[i]);
        }
        // No reader is given, so the constructor has nothing to fill the fakes with, and the pick
        // sees only their status.
        CSoundClip clip(array.data(), 16, static_cast<DWORD>(array.size()), nullptr, 0);
        // Three seeds give three different draws, so a fixed choice that happened to match one
        // draw would still fail.
        for (std::uint32_t seed : {1u, 77u, 12345u}) {
            GameRng().Seed(seed);
            GameRandom expect;
            expect.Seed(seed);
            IDirectSoundBuffer* picked = clip.PickIdleBuffer();
            // The drawn index is the draw modulo the count, e.g. a draw of 7 over three buffers
            // picks index 1. With a single buffer the modulo is always 0, which is why that case
            // expects 0 while still counting one draw.
            const int index =
                c.expected == -2 ? expect.Next() % static_cast<int>(array.size()) : c.expected;
            EXPECT_EQ(picked, array[index]) << "seed " << seed;
            EXPECT_EQ(DrawsSince(seed), c.draws) << "seed " << seed;
        }
    }
}

// ---- loss ----------------------------------------------------------------------

TEST(RecoverLostBuffer, RestoresUntilTheDeviceGivesItBack)
{
    CSoundClip clip(nullptr, 0, 0, nullptr, 0);
    bool restored = true;
    // A null buffer is refused before any status query, and restored is left as set.
    EXPECT_EQ(clip.RecoverLostBuffer(nullptr, &restored), CO_E_NOTINITIALIZED);

    FakeBuffer fine;
    // A buffer that was never lost answers S_FALSE with restored false and no Restore call.
    EXPECT_EQ(clip.RecoverLostBuffer(&fine, &restored), S_FALSE);
    EXPECT_FALSE(restored);
    EXPECT_EQ(fine.restores, 0);

    for (int failures : {0, 1, 4}) {
        FakeBuffer lost;
        lost.lost = true;
        lost.restoreFailures = failures;
        restored = false;
        EXPECT_EQ(clip.RecoverLostBuffer(&lost, &restored), S_OK);
        EXPECT_TRUE(restored);
        EXPECT_FALSE(lost.lost);
        // Traced through the expected count: 0 failures give 2 Restore calls, 1 gives 2, 4 gives
        // 6.
        EXPECT_EQ(lost.restores, failures + 1 + (failures % 2 == 0 ? 1 : 0)) << failures;
    }

    FakeBuffer broken;
    broken.statusFails = true;
    // A failed status query is passed back as its own code, not treated as a loss.
    EXPECT_EQ(clip.RecoverLostBuffer(&broken, &restored), E_FAIL);
    EXPECT_FALSE(restored);
}

// ---- filling ---------------------------------------------------------------------

TEST(FillFromWave, ShortDataIsFollowedBySilenceOrRepeated)
{
    struct FillCase {
        const char* name;
        WORD bits;
        bool repeat;
    } cases[] = {
        {"8-bit, silence", 8, false}, {"16-bit, silence", 16, false}, {"8-bit, repeat", 8, true}};
    // Six bytes of data against a 16-byte buffer leaves ten bytes for the fill rule to decide.
    const Bytes data = wav::Ramp(6);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = wav::File({.channels = 1, .bits = c.bits}, data);
        FakeBuffer b(16);
        IDirectSoundBuffer* array[] = {&b};
        CSoundClip clip(array, 16, 1, MemoryReader(file), 0);  // fills once, no repeat
        Bytes expected = data;
        // Silence depends on sample width: 8-bit samples are unsigned with the midpoint 0x80,
        // while 16-bit samples are signed with silence at 0.
        expected.resize(16, c.bits == 8 ? 0x80 : 0x00);
        EXPECT_EQ(b.memory, expected);
        if (c.repeat) {
            EXPECT_EQ(clip.FillFromWave(&b, true), S_OK);
            // Repeating restarts the data from its beginning: 6 + 6 + 4 = 16 bytes.
            const Bytes repeated = wav::Cat({data, data, Bytes(data.begin(), data.begin() + 4)});
            EXPECT_EQ(b.memory, repeated);
        }
    }
    CSoundClip none(nullptr, 0, 0, nullptr, 0);
    EXPECT_EQ(none.FillFromWave(nullptr, false), CO_E_NOTINITIALIZED);
}

// ---- playing -----------------------------------------------------------------------

TEST(SoundClip, PlaySetsOnlyTheControlsItWasMadeWith)
{
    const Bytes file = wav::File({}, wav::Ramp(16));
    struct ControlCase {
        DWORD flags;
        LONG frequency;
        bool volumeSet, frequencySet, panSet;
    } cases[] = {
        {kClipFlags, -1, true, false, true},
        {kClipFlags, 22050, true, true, true},
        {DSBCAPS_CTRLVOLUME, 22050, true, false, false},
        {0, 22050, false, false, false},
    };
    for (const ControlCase& c : cases) {
        FakeBuffer b(16);
        IDirectSoundBuffer* array[] = {&b};
        CSoundClip clip(array, 16, 1, MemoryReader(file), c.flags);
        // The buffer is expected to see priority 0 and the looping flag; a frequency of -1 leaves
        // the frequency untouched, as the first case checks.
        EXPECT_EQ(clip.Play(0, DSBPLAY_LOOPING, -1500, c.frequency, -300), DS_OK);
        EXPECT_EQ(b.plays, 1);
        EXPECT_EQ(b.playFlags, DSBPLAY_LOOPING);
        EXPECT_EQ(b.playPriority, 0u);
        // Each control is set only when its capability flag was given at creation; with flags 0
        // not even the volume is set, and the sentinel 1 remains.
        EXPECT_EQ(b.volume, c.volumeSet ? -1500 : 1);
        EXPECT_EQ(b.frequency, c.frequencySet ? 22050u : 1u);
        EXPECT_EQ(b.pan, c.panSet ? -300 : 1);
    }
    CSoundClip empty(nullptr, 0, 0, nullptr, 0);
    EXPECT_EQ(empty.Play(0, 0, 0, -1, 0), CO_E_NOTINITIALIZED);
}

TEST(SoundClip, LostBufferIsRestoredAndRefilledFromTheFile)
{
    const Bytes samples = wav::Ramp(32);
    const fs::path path = WriteFile("refill", wav::File({}, samples));
    RecordingDevice recorder;
    CSoundDevice device;
    device.device = &recorder;
    CSoundClip* clip = nullptr;
    // The last argument is the number of buffers; with one, recorder.created[0] is the clip's only
    // buffer.
    ASSERT_EQ(device.CreateClip(&clip, path.c_str(), kClipFlags, GUID_NULL, 1), S_OK);
    FakeBuffer& b = *recorder.created[0];
    EXPECT_EQ(b.memory, samples);

    // The device takes the memory away, and gives it back on the second try.
    b.lost = true;
    // One failed restore before success, so recovery must try more than once.
    b.restoreFailures = 1;
    // Overwriting the memory proves that the samples seen afterwards were copied again from the
    // file and were not simply left over.
    std::fill(b.memory.begin(), b.memory.end(), 0x5A);
    EXPECT_EQ(clip->Play(0, 0, -500, -1, 0), DS_OK);
    EXPECT_EQ(b.memory, samples);
    EXPECT_EQ(b.plays, 1);
    delete clip;
    // Detached from the recorder, a stack object, before that recorder goes out of scope.
    device.device = nullptr;
    fs::remove(path);
}

// ---- loading ------------------------------------------------------------------------

TEST(CreateClip, ArgumentsAndFilesThatYieldNothing)
{
    CSoundDevice none;
    CSoundClip* clip = nullptr;
    // A device with no underlying device refuses both calls before looking at any argument.
    EXPECT_EQ(none.CreateClip(&clip, "x.wav", 0, GUID_NULL, 1), CO_E_NOTINITIALIZED);
    EXPECT_EQ(none.SetPrimaryFormat(2, 44100, 16), CO_E_NOTINITIALIZED);

    RecordingDevice recorder;
    CSoundDevice device;
    device.device = &recorder;
    const fs::path good = WriteFile("good", wav::File({}, wav::Ramp(8)));
    // A file whose data chunk holds zero bytes.
    const fs::path empty =
        WriteFile("empty", wav::Riff(wav::Cat({wav::Chunk("fmt ", wav::FormatRecord({})),
                                               wav::Chunk("data", Bytes{})})));
    EXPECT_EQ(device.CreateClip(nullptr, good.c_str(), 0, GUID_NULL, 1), E_INVALIDARG);
    EXPECT_EQ(device.CreateClip(&clip, nullptr, 0, GUID_NULL, 1), E_INVALIDARG);
    // A null out pointer, a null path and a buffer count of 0 are each argument errors; the
    // missing file and the empty data chunk then fail with E_FAIL.
    EXPECT_EQ(device.CreateClip(&clip, good.c_str(), 0, GUID_NULL, 0), E_INVALIDARG);
    EXPECT_EQ(device.CreateClip(&clip, "/nonexistent/sound5.wav", 0, GUID_NULL, 1), E_FAIL);
    EXPECT_EQ(device.CreateClip(&clip, empty.c_str(), 0, GUID_NULL, 1), E_FAIL);
    // No buffer was asked for in any of these cases, so every refusal came before the device was
    // involved.
    EXPECT_EQ(recorder.creates, 0);
    EXPECT_EQ(clip, nullptr);
    device.device = nullptr;
    fs::remove(good);
    fs::remove(empty);
}

TEST(CreateClip, HandsTheWholeFormatBlockAndSizeToTheDevice)
{
    Bytes record = wav::FormatRecord({.tag = 2, .channels = 1, .rate = 8000, .bits = 4});
    // Appends cbSize = 4, which the four bytes after it fill, so the device must receive the
    // record plus those extra bytes.
    wav::Put16(record, 4);
    record.insert(record.end(), {0xC1, 0xC2, 0xC3, 0xC4});
    const fs::path path = WriteFile(
        "adpcm",
        wav::Riff(wav::Cat({wav::Chunk("fmt ", record), wav::Chunk("data", wav::Ramp(50))})));
    RecordingDevice recorder;
    CSoundDevice device;
    device.device = &recorder;
    CSoundClip* clip = nullptr;
    ASSERT_EQ(device.CreateClip(&clip, path.c_str(), kClipFlags, GUID_NULL, 1), S_OK);
    EXPECT_EQ(recorder.formatBlock, record);
    // The buffer size is the data chunk's length, 50 bytes.
    EXPECT_EQ(recorder.bytes, 50u);
    EXPECT_EQ(recorder.flags, kClipFlags);
    delete clip;
    device.device = nullptr;
    fs::remove(path);
}

TEST(CreateClip, MoreBuffersAreDuplicatesOrCopiesAndFailuresLeakNothing)
{
    const fs::path path = WriteFile("multi", wav::File({}, wav::Ramp(20)));
    struct MultiCase {
        const char* name;
        DWORD flags;
        HRESULT createResult;
        int failDuplicate;
        HRESULT expected;
        int creates, duplicates;
    } cases[] = {
        {"duplicates", kClipFlags, DS_OK, -1, S_OK, 1, 3},
        {"effects: copies", kClipFlags | DSBCAPS_CTRLFX, DS_OK, -1, S_OK, 4, 0},
        {"no virtualization passes", kClipFlags, DS_NO_VIRTUALIZATION, -1, DS_NO_VIRTUALIZATION, 1,
         3},
        {"the third fails", kClipFlags, DS_OK, 1, DSERR_OUTOFMEMORY, 1, 2},
        {"the first fails", kClipFlags, DSERR_BADFORMAT, -1, DSERR_BADFORMAT, 1, 0},
    };
    for (const MultiCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDevice recorder;
        recorder.createResult = c.createResult;
        recorder.failDuplicateNumber = c.failDuplicate;
        CSoundDevice device;
        device.device = &recorder;
        CSoundClip* clip = nullptr;
        EXPECT_EQ(device.CreateClip(&clip, path.c_str(), c.flags, GUID_NULL, 4), c.expected);
        EXPECT_EQ(recorder.creates, c.creates);
        EXPECT_EQ(recorder.duplicates, c.duplicates);
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->BufferCount(), 4u);
            delete clip;
        }
        // Every buffer made was released, by the clip or by the failed load.
        for (FakeBuffer* b : recorder.created) EXPECT_EQ(b->refs, 0u);
        device.device = nullptr;
    }
    fs::remove(path);
}

// ---- over the real layer, heard through the loopback device ---------------------------

class LoopbackClip : public ::testing::Test {
protected:
    // The loopback device renders at 44100 frames a second into memory instead of a speaker.
    void SetUp() override { ASSERT_EQ(DirectSoundCreateLoopback(44100, &device.device), DS_OK); }
    void TearDown() override
    {
        for (CSoundClip* c : clips) delete c;
    }

    // Without a result pointer a failed load is a test failure; with one the caller judges the
    // code. Every clip made is kept so TearDown deletes it.
    CSoundClip* Load(const std::string& path, HRESULT* result = nullptr)
    {
        CSoundClip* clip = nullptr;
        const HRESULT hr = device.CreateClip(&clip, path.c_str(), kClipFlags, GUID_NULL, 1);
        if (result != nullptr)
            *result = hr;
        else
            EXPECT_EQ(hr, S_OK) << path;
        if (clip != nullptr)
            clips.push_back(clip);
        return clip;
    }
    std::vector<float> Render(DWORD frames)
    {
        // Two floats per frame, left then right.
        std::vector<float> out(2 * frames);
        EXPECT_EQ(DirectSoundRenderLoopback(device.device, out.data(), frames), DS_OK);
        return out;
    }
    // RMS of one side (0 left, 1 right) of a rendered block.
    static double Rms(const std::vector<float>& out, int side)
    {
        double sum = 0;
        for (size_t i = side; i < out.size(); i += 2) sum += out[i] * out[i];
        // Divided by the frame count, the number of samples on one side.
        return std::sqrt(sum / (out.size() / 2));
    }

    CSoundDevice device;
    std::vector<CSoundClip*> clips;
};

TEST_F(LoopbackClip, AClipStillSoundingDoesNotStartASecondCopy)
{
    Bytes ramp;
    // Sample i holds the value i, so the rendered level tells which sample is sounding: after
    // 10000 frames it reads 10000.
    for (int i = 0; i < 30000; ++i) wav::Put16(ramp, static_cast<std::uint32_t>(i));
    const fs::path path = WriteFile("ramp", wav::File({}, ramp));
    CSoundClip* clip = Load(path.string());
    ASSERT_NE(clip, nullptr);

    GameRng().Seed(99);
    ASSERT_EQ(clip->Play(0, 0, 0, -1, 0), DS_OK);
    // The first play finds the single buffer idle and draws nothing.
    EXPECT_EQ(DrawsSince(99), 0);
    Render(10000);
    GameRng().Seed(99);
    ASSERT_EQ(clip->Play(0, 0, 0, -1, 0), DS_OK);
    // The second play finds its only buffer still sounding and makes one draw; the draw can only
    // pick that buffer.
    EXPECT_EQ(DrawsSince(99), 1);  // every buffer was playing
    // One voice, going on: neither restarted (0) nor doubled (2 x 10000).
    const auto out = Render(10);
    // Scaled back by 32768, the left and right levels read about 10000: the mono clip sounds at
    // full level on both sides.
    EXPECT_NEAR(out[0] * 32768.0, 10000, 2);
    EXPECT_NEAR(out[1] * 32768.0, 10000, 2);
    fs::remove(path);
}

TEST_F(LoopbackClip, ALostClipPlaysFreshlyCopiedSamples)
{
    Bytes ramp;
    for (int i = 0; i < 4000; ++i) wav::Put16(ramp, static_cast<std::uint32_t>(i * 8));
    const fs::path path = WriteFile("lost", wav::File({}, ramp));
    CSoundClip* clip = Load(path.string());
    ASSERT_NE(clip, nullptr);
    // Every buffer is taken away before the first play, so Play must restore the buffer and copy
    // the samples again before the render can hear them.
    ASSERT_EQ(DirectSoundTestLoseBuffers(device.device), DS_OK);
    ASSERT_EQ(clip->Play(0, 0, 0, -1, 0), DS_OK);
    const auto out = Render(3000);
    // Every 97th frame is checked against the ramp, whose sample i holds i times 8.
    for (int i = 0; i < 3000; i += 97) ASSERT_NEAR(out[2 * i] * 32768.0, i * 8, 2) << i;
    fs::remove(path);
}

TEST_F(LoopbackClip, MalformedFilesFailToLoadAndOddOnesLoad)
{
    for (const wav::Case& c : wav::MalformedCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = WriteFile(c.name, c.bytes);
        HRESULT hr = S_OK;
        Load(path.string(), &hr);
        switch (c.expect) {
            case wav::Expect::kFails:
            // A file with no samples is refused with the same code as a malformed one.
            case wav::Expect::kEmpty:
                EXPECT_EQ(hr, E_FAIL);
                break;
            case wav::Expect::kLoads:
                EXPECT_EQ(hr, S_OK);
                break;
            case wav::Expect::kDeviceRefuses:
                EXPECT_EQ(hr, DSERR_BADFORMAT);
                break;
        }
        fs::remove(path);
    }
}

// What a refused clip is said to be refused for, from the reader or from the
// device's answer about the format.
TEST_F(LoopbackClip, RefusalsSayWhy)
{
    const Bytes samples = wav::Ramp(64);
    auto file = [&](const Bytes& record) {
        return wav::Riff(wav::Cat({wav::Chunk("fmt ", record), wav::Chunk("data", samples)}));
    };
    Bytes floatRecord = wav::FormatRecord({.tag = 3, .bits = 32});
    wav::Put16(floatRecord, 0);
    const char* plays = "; 8- or 16-bit PCM, mono or stereo, plays)";
    struct WhyCase {
        const char* name;
        Bytes bytes;  // empty: no file
        HRESULT result;
        std::string problem;
    } cases[] = {
        {"missing", {}, E_FAIL, "no such file"},
        {"not_wav", wav::Ramp(40), E_FAIL, "not a WAV file (no RIFF/WAVE header)"},
        {"no_samples", wav::File({}, {}), E_FAIL, "no samples"},
        {"float", file(floatRecord), DSERR_BADFORMAT,
         std::string("unsupported format (format tag 0x0003, 32 bits, mono, 44100 Hz, "
                     "4-byte frames") +
             plays},
        {"extensible_float", file(wav::ExtensibleRecord({.channels = 2, .bits = 32}, 3)),
         DSERR_BADFORMAT,
         std::string("unsupported format (extensible, not plain PCM, 32 bits, stereo, 44100 Hz, "
                     "8-byte frames") +
             plays},
        {"pcm_24", wav::File({.bits = 24}, wav::Ramp(63)), DSERR_BADFORMAT,
         std::string("unsupported format (PCM, 24 bits, mono, 44100 Hz, 3-byte frames") + plays},
        {"three_channels", wav::File({.channels = 3}, wav::Ramp(60)), DSERR_BADFORMAT,
         std::string("unsupported format (PCM, 16 bits, 3 channels, 44100 Hz, 6-byte frames") +
             plays},
        {"two_bytes", wav::File({}, wav::Ramp(2)), DSERR_INVALIDPARAM,
         "the sound device refused it (0x80070057)"},
        {"good", wav::File({}, samples), S_OK, ""},
        {"extensible_pcm", file(wav::ExtensibleRecord({})), S_OK, ""},
    };
    for (const WhyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.bytes.empty() ? fs::path("/nonexistent/sound5.wav")
                                              : WriteFile(std::string("why_") + c.name, c.bytes);
        CSoundClip* clip = nullptr;
        // Preset so the call must overwrite it; a successful load is expected to leave it empty.
        std::string problem = "left over";
        EXPECT_EQ(device.CreateClip(&clip, path.c_str(), kClipFlags, GUID_NULL, 1, &problem),
                  c.result);
        EXPECT_EQ(problem, c.problem);
        // On failure clip stays null, and deleting a null pointer does nothing.
        delete clip;
        if (!c.bytes.empty())
            fs::remove(path);
    }
}

// Stereo PCM in an extensible record, streamed and cut mid-frame: each side
// plays its own samples, up to the last whole frame.
TEST_F(LoopbackClip, ExtensibleStreamedPcmPlaysItsSamples)
{
    Bytes frames;
    for (int i = 0; i < 3000; ++i) {
        // Left side rises by 4 per frame while the right side falls by the same step, so a swap of
        // the sides would show.
        wav::Put16(frames, static_cast<std::uint32_t>(i * 4));
        wav::Put16(frames, static_cast<std::uint32_t>(-i * 4));
    }
    // 3000 frames of 4 bytes are 12000 bytes; removing 3 leaves 2999 whole frames and one stray
    // byte.
    frames.resize(frames.size() - 3);  // the recording stopped inside the last frame
    // Both the RIFF size and the data size are given as 0xFFFFFFFF, far larger than the file, so
    // the load must go by the bytes actually present.
    const Bytes file =
        wav::Riff(wav::Cat({wav::Chunk("fmt ", wav::ExtensibleRecord({.channels = 2})),
                            wav::Chunk("data", 0xFFFFFFFFu, frames, false)}),
                  0xFFFFFFFFu);
    const fs::path path = WriteFile("extensible_streamed", file);
    CSoundClip* clip = Load(path.string());
    ASSERT_NE(clip, nullptr);
    WAVEFORMATEX format{};
    ASSERT_EQ(clip->Buffer(0)->GetFormat(&format), DS_OK);
    // The extensible record reaches the buffer as plain PCM.
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    ASSERT_EQ(clip->Play(0, 0, 0, -1, 0), DS_OK);
    const auto out = Render(3000);
    for (int i = 0; i < 2999; i += 97) {
        ASSERT_NEAR(out[2 * i] * 32768.0, i * 4, 2) << i;
        ASSERT_NEAR(out[2 * i + 1] * 32768.0, -i * 4, 2) << i;
    }
    // The cut frame is not played: silence after frame 2998.
    EXPECT_NEAR(out[2 * 2999], 0.0, 1e-6);
    fs::remove(path);
}

#ifdef ORVEX_SOUNDS_DIR
// The game's own clips at the game's volumes: an effect at -500 comes out at
// 10^(-500/2000) of its full level on both sides, the background loop at
// -1500 keeps looping.
TEST_F(LoopbackClip, GameClipsComeOutAtTheirVolumesCentred)
{
    const std::string dir = ORVEX_SOUNDS_DIR;
    struct LevelCase {
        int clip;
        LONG volume;
        DWORD flags;
        DWORD frames;  // measured from the start
    } cases[] = {{7, -500, 0, 11000},
                 {8, -1000, 0, 12000},
                 {4, -500, 0, 60000},
                 {9, -1500, DSBPLAY_LOOPING, 176400}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.clip);
        double full[2] = {}, played[2] = {};
        // Two passes per clip, one at volume 0 and one at the case's volume, each on a freshly
        // loaded clip starting from silence, so the two measurements cover the same samples.
        for (LONG volume : {LONG{0}, c.volume}) {
            CSoundClip* clip = Load(dir + "/sound" + std::to_string(c.clip) + ".wav");
            ASSERT_NE(clip, nullptr);
            ASSERT_EQ(clip->Play(0, c.flags, volume, -1, 0), DS_OK);
            const auto out = Render(c.frames);
            for (int side = 0; side < 2; ++side)
                (volume == 0 ? full : played)[side] = Rms(out, side);
            // Removed from the list before deleting so TearDown does not delete it again.
            clips.pop_back();
            delete clip;
        }
        // For -500 this is 10^-0.25, about 0.5623; for -1000 about 0.3162; for -1500 about 0.1778.
        const double expected = std::pow(10.0, c.volume / 2000.0);
        for (int side = 0; side < 2; ++side) {
            EXPECT_GT(full[side], 0.01);
            // The measured ratio must be within 1% of that value on each side.
            EXPECT_NEAR(played[side] / full[side], expected, expected * 0.01) << "side " << side;
        }
        std::printf("clip %d at %d: gain left %.4f right %.4f (expected %.4f)\n", c.clip,
                    static_cast<int>(c.volume), played[0] / full[0], played[1] / full[1], expected);
        if (c.clip != 9) {  // a mono effect is centred: the same on both sides
            EXPECT_NEAR(full[0], full[1], full[0] * 1e-4);
        }
    }

    // The loop: four seconds of stereo, heard for eleven, without a gap.
    CSoundClip* loop = Load(dir + "/sound9.wav");
    ASSERT_EQ(loop->Play(0, DSBPLAY_LOOPING, -1500, -1, 0), DS_OK);
    const auto out = Render(11 * 44100);
    DWORD status = 0;
    ASSERT_EQ(loop->Buffer(0)->GetStatus(&status), DS_OK);
    // The loop is expected to be both playing and looping after eleven seconds.
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // The loop lasts four seconds, so samples one period apart on the left side must be equal,
    // checked every 4999 frames from frame 1000.
    const size_t period = 4 * 44100;
    for (size_t i = 1000; i + period < out.size() / 2; i += 4999)
        ASSERT_NEAR(out[2 * (i + period)], out[2 * i], 1e-5) << i;
    // Each whole second on the left must stay above a small level, which a gap at the loop point
    // would break.
    for (int second = 0; second < 11; ++second) {
        const std::vector<float> part(out.begin() + 2 * 44100 * second,
                                      out.begin() + 2 * 44100 * (second + 1));
        EXPECT_GT(Rms(part, 0), 0.005) << "second " << second;
    }
}
#endif
