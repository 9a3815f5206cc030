// The DirectSound-shaped layer, heard through OpenAL Soft's loopback device:
// levels, pan, looping, frequency, shared samples, loss, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsound/dsound.h"

namespace {

// The loopback device mixes at this rate, and Format uses it by default, so a buffer played at its
// own frequency advances one source frame per rendered frame: 4410 rendered frames are 0.1 s of
// source.
constexpr DWORD kRate = 44100;

// Root-mean-square level of each output side of a rendered block, as filled in by Level.
struct Rms {
    double left = 0, right = 0;
};

// Each test gets a fresh loopback device. Buffers made through Make, plus any a test pushes
// itself, are collected in made and released in TearDown.
class Loopback : public ::testing::Test {
protected:
    // The ASSERT ends the test when the loopback device cannot be made; ds then stays null, which
    // TearDown checks before releasing it.
    void SetUp() override { ASSERT_EQ(DirectSoundCreateLoopback(kRate, &ds), DS_OK); }
    void TearDown() override
    {
        // Buffers are released before the device, and the device's last Release must then return
        // 0, so any reference a test leaves on the device fails that test.
        for (IDirectSoundBuffer* b : made) b->Release();
        if (ds != nullptr) {
            EXPECT_EQ(ds->Release(), 0u);
        }
    }

    // The derived fields are kept consistent: block align is channels times bytes per sample, and
    // bytes per second is rate times block align. For example, stereo 16-bit at 44100 Hz gives a
    // block align of 4 and 176400 bytes per second.
    static WAVEFORMATEX Format(WORD channels, WORD bits, DWORD rate = kRate)
    {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        return f;
    }

    // f is taken by value, and the description points at that copy only for the length of the
    // call. A success is recorded for release in TearDown; on failure, *out is whatever
    // CreateSoundBuffer left there.
    HRESULT Make(WAVEFORMATEX f, DWORD bytes, DWORD flags, IDirectSoundBuffer** out)
    {
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &f;
        const HRESULT hr = ds->CreateSoundBuffer(&d, out, nullptr);
        // Only successful creations are recorded, so TearDown never releases a buffer that was
        // refused.
        if (SUCCEEDED(hr))
            made.push_back(*out);
        return hr;
    }

    // A 16-bit buffer of `frames` frames holding a 441 Hz sine at `amp` of
    // full scale on the left (and `rightAmp` on the right when stereo).
    IDirectSoundBuffer* Sine(WORD channels, DWORD frames, double amp, double rightAmp = -1)
    {
        IDirectSoundBuffer* b = nullptr;
        // The size is frames times channels times 2 bytes. Volume, pan and frequency controls are
        // all enabled so that later SetVolume, SetPan and SetFrequency calls are allowed; without
        // these flags they return DSERR_CONTROLUNAVAIL.
        EXPECT_EQ(Make(Format(channels, 16), frames * channels * 2,
                       DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, &b),
                  DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        // DSBLOCK_ENTIREBUFFER ignores the offset and size and hands back the whole buffer as one
        // region, so no second region is asked for.
        EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* s = static_cast<std::int16_t*>(p);
        for (DWORD i = 0; i < frames; ++i) {
            // 441 Hz at 44100 Hz is exactly 100 frames per period. Any block of a whole number of
            // hundreds of frames therefore holds whole periods, and its RMS is exactly amp /
            // sqrt(2).
            const double v = std::sin(2 * M_PI * 441.0 * i / kRate);
            // Sample i of the left side sits at i * channels, which for mono is every sample.
            s[i * channels] = static_cast<std::int16_t>(std::lround(32767 * amp * v));
            // A negative rightAmp, the default -1, gives the right side the same amplitude as the
            // left; 0 silences it.
            if (channels == 2)
                s[i * 2 + 1] = static_cast<std::int16_t>(
                    std::lround(32767 * (rightAmp < 0 ? amp : rightAmp) * v));
        }
        EXPECT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
        return b;
    }

    std::vector<float> Render(DWORD frames)
    {
        // The mix always comes out interleaved stereo, two floats per frame, whatever the channel
        // count of the buffers. Each call advances the device by `frames`.
        std::vector<float> out(frames * 2);
        EXPECT_EQ(DirectSoundRenderLoopback(ds, out.data(), frames), DS_OK);
        return out;
    }

    // RMS of each side over frames [from, to) of a rendered block.
    static Rms Level(const std::vector<float>& out, size_t from, size_t to)
    {
        Rms r;
        for (size_t i = from; i < to; ++i) {
            r.left += out[2 * i] * out[2 * i];
            r.right += out[2 * i + 1] * out[2 * i + 1];
        }
        // The range must be non-empty; every caller passes to > from.
        r.left = std::sqrt(r.left / (to - from));
        r.right = std::sqrt(r.right / (to - from));
        return r;
    }

    // The steady level of a buffer played once at volume and pan.
    Rms PlayedLevel(IDirectSoundBuffer* b, LONG volume, LONG pan)
    {
        EXPECT_EQ(b->SetVolume(volume), DS_OK);
        EXPECT_EQ(b->SetPan(pan), DS_OK);
        // Looping keeps the voice sounding through both renders, whatever the buffer's length.
        EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        Render(1000);  // OpenAL glides to a new gain within the first block it mixes
        // 7000 frames is 70 whole periods of the 441 Hz sine, so the RMS carries no partial-period
        // error.
        const auto out = Render(7000);
        // Stopping lets the next case in a loop set a new volume and pan before it plays the same
        // buffer again.
        b->Stop();
        return Level(out, 0, 7000);
    }

    IDirectSound8* ds = nullptr;
    std::vector<IDirectSoundBuffer*> made;
};

// Converts hundredths of a decibel to an amplitude factor as 10^(v / 2000). For example, -500
// gives 10^-0.25 ≈ 0.562, and -2000 gives 0.1.
double Gain(LONG hundredthsDb)
{
    return std::pow(10.0, hundredthsDb / 2000.0);
}

TEST_F(Loopback, VolumeAndPanAreExactGainsPerSide)
{
    // 0.5 / sqrt(2) ≈ 0.354, which every expected gain scales.
    const double full = 0.5 / std::sqrt(2.0);  // RMS of a sine at half scale
    // Pan only attenuates the side it moves away from. Pan 600 leaves the right at the volume gain
    // and takes the left down a further Gain(-600), so {-500, 600} expects 0.562 × 0.501 on the
    // left. DSBVOLUME_MIN is expected to be silent.
    struct LevelCase {
        LONG volume, pan;
        double left, right;  // expected gains
    } cases[] = {
        {0, 0, 1, 1},
        {-500, 0, Gain(-500), Gain(-500)},  // 0.562
        {-1000, 0, Gain(-1000), Gain(-1000)},
        {-1500, 0, Gain(-1500), Gain(-1500)},
        {0, -2000, 1, 0.1},
        {0, 2000, 0.1, 1},
        {-500, 600, Gain(-500) * Gain(-600), Gain(-500)},
        {0, DSBPAN_LEFT, 1, 0},
        {0, DSBPAN_RIGHT, 0, 1},
        {DSBVOLUME_MIN, 0, 0, 0},
    };
    // Mono and stereo buffers must give the same gains on each side, so a mono source reaches both
    // output sides at full gain before volume and pan.
    for (WORD channels : {1, 2}) {
        IDirectSoundBuffer* b = Sine(channels, kRate, 0.5);
        for (const LevelCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << channels << " ch, volume " << c.volume << " pan " << c.pan);
            const Rms r = PlayedLevel(b, c.volume, c.pan);
            // The tolerance is 1% of the full level plus a small absolute floor, so the cases that
            // expect 0 pass on a reading that is effectively silent.
            EXPECT_NEAR(r.left, full * c.left, full * 0.01 + 1e-5);
            EXPECT_NEAR(r.right, full * c.right, full * 0.01 + 1e-5);
        }
    }
}

TEST_F(Loopback, StereoSidesStayApart)
{
    // rightAmp 0.0 is not negative, so only the left side of the stereo buffer holds the sine.
    IDirectSoundBuffer* b = Sine(2, kRate, 0.5, 0.0);
    const Rms r = PlayedLevel(b, 0, 0);
    EXPECT_NEAR(r.left, 0.5 / std::sqrt(2.0), 0.004);
    // Nothing of the left side may bleed into the right output.
    EXPECT_LT(r.right, 1e-4);
}

TEST_F(Loopback, OnceStopsAtTheEndLoopingGoesOn)
{
    // 4410 frames at 44100 Hz.
    const DWORD frames = 4410;  // 0.1 s
    IDirectSoundBuffer* once = Sine(1, frames, 0.5);
    DWORD status = 0;
    // Flags of 0 play the buffer once, so the status has only the playing bit, without
    // DSBSTATUS_LOOPING.
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(once->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    // Three lengths are rendered; a once-played voice must end after the first and report a status
    // of 0.
    auto out = Render(3 * frames);
    ASSERT_EQ(once->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    // 100 frames are skipped at each edge of the sounding stretch to step over the ramps at start
    // and end. 0.3 sits below the expected ≈0.354.
    EXPECT_GT(Level(out, 100, frames - 100).left, 0.3);
    EXPECT_LT(Level(out, frames + 100, 3 * frames).left, 1e-6);

    // A second buffer is used so the looping check starts from a fresh play position.
    IDirectSoundBuffer* loop = Sine(1, frames, 0.5);
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    out = Render(5 * frames);
    ASSERT_EQ(loop->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // Every pass sounds the same, and the join has no gap.
    for (DWORD i = 200; i < 4 * frames; i += 37)
        ASSERT_NEAR(out[2 * (i + frames)], out[2 * i], 1e-4) << i;
    // The fifth pass still sounds at full level.
    EXPECT_GT(Level(out, 4 * frames, 5 * frames).left, 0.3);
    // Stop clears both the playing and the looping bits.
    EXPECT_EQ(loop->Stop(), DS_OK);
    ASSERT_EQ(loop->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
}

TEST_F(Loopback, PlayingAgainGoesOnInsteadOfRestarting)
{
    // A rising ramp: the level tells the play position.
    const DWORD frames = 20000;
    IDirectSoundBuffer* b = nullptr;
    // Flags of 0: no controls are needed, and the gain stays at unity so the output equals sample
    // / 32768.
    ASSERT_EQ(Make(Format(1, 16), frames * 2, 0, &b), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    for (DWORD i = 0; i < frames; ++i)
        static_cast<std::int16_t*>(p)[i] = static_cast<std::int16_t>(i);
    ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);

    // Played once; after 10000 rendered frames the play position stands at frame 10000 of the
    // 20000-frame ramp.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    Render(10000);
    // Play on a buffer that is already playing. The first frame that follows is expected to be
    // sample 10000, not 0, so the position carries on.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const auto out = Render(100);
    // The tolerance is 2 steps of a 16-bit sample.
    EXPECT_NEAR(out[0], 10000 / 32768.0, 2 / 32768.0);
    EXPECT_NEAR(out[2 * 99], 10099 / 32768.0, 2 / 32768.0);
}

TEST_F(Loopback, FrequencyChangesTheSpeed)
{
    // 8820 frames at 44100 Hz.
    const DWORD frames = 8820;  // 0.2 s at its own rate
    IDirectSoundBuffer* b = Sine(1, frames, 0.5);
    // At twice the rate the voice takes two source frames per output frame, so the 8820 frames are
    // used up after 4410 output frames. The 200 extra rendered frames leave room for that.
    ASSERT_EQ(b->SetFrequency(2 * kRate), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    auto out = Render(frames / 2 + 200);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);  // done in half the time
    // Back to the clip's own rate.
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    // A buffer played once that has reached its end starts again, and at its original rate the
    // 8820 frames outlast the 4610 frames rendered next.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    out = Render(frames / 2 + 200);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
}

TEST_F(Loopback, DuplicatesShareSamplesButNotVoices)
{
    IDirectSoundBuffer* b = Sine(1, kRate, 0.5);
    IDirectSoundBuffer* dup = nullptr;
    // The duplicate is not made through Make, so it is pushed onto made by hand to be released in
    // TearDown.
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
    made.push_back(dup);
    // Silence written through the original is what the duplicate plays.
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Zero bytes are silence for 16-bit PCM, unlike the 0x80 of 8-bit.
    std::memset(p, 0, n);
    ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
    // Only the duplicate is played. The original's status of 0 below shows the play state is per
    // buffer, and the silent output shows the samples are shared.
    ASSERT_EQ(dup->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);  // its own voice
    const auto out = Render(4410);
    EXPECT_LT(Level(out, 0, 4410).left, 1e-6);
}

TEST_F(Loopback, LostBuffersRefuseUntilRestored)
{
    IDirectSoundBuffer* b = Sine(1, kRate, 0.5);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Forces every buffer of the device into the lost state, as a lost device would.
    ASSERT_EQ(DirectSoundTestLoseBuffers(ds), DS_OK);
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    // Lost replaces the playing and looping bits rather than adding to them.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    // Play and Lock both refuse a lost buffer until Restore is called.
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    // The voice that was looping before the loss no longer sounds.
    EXPECT_LT(Level(Render(4410), 0, 4410).left, 1e-6);  // a lost buffer is silent
    // Restore clears the loss but does not resume playback, so the status drops to 0 and a new
    // Play is accepted.
    EXPECT_EQ(b->Restore(), DS_OK);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
}

TEST_F(Loopback, LockWrapsIntoASecondRegion)
{
    IDirectSoundBuffer* b = nullptr;
    // 8-bit mono, 100 bytes, so byte offsets and frame offsets are the same.
    ASSERT_EQ(Make(Format(1, 8), 100, 0, &b), DS_OK);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 50 bytes from offset 80 run past the end. The first region covers bytes 80 to 99 (20 bytes),
    // and the remaining 30 wrap to the start of the buffer.
    ASSERT_EQ(b->Lock(80, 50, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 30u);
    // p1 sits 80 bytes after p2, so both regions lie in the same storage, with p2 at its start.
    EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 80);
    // A new buffer starts as silence, which for unsigned 8-bit PCM is the midpoint 0x80.
    EXPECT_EQ(static_cast<std::uint8_t*>(p2)[0], 0x80);  // 8-bit silence
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // Without room for the second region, or past the end: refused.
    EXPECT_EQ(b->Lock(80, 50, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    // An offset equal to the buffer size is already past the end.
    EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // A size of 0 is accepted only together with DSBLOCK_ENTIREBUFFER.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    // The earlier Unlock ended the only lock, so this one has nothing to match.
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DSERR_INVALIDPARAM);  // not locked
}

TEST_F(Loopback, RefusesWhatItCannotPlay)
{
    struct FormatCase {
        const char* name;
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT expected;
    };
    // Copies a format and applies one change, so each case differs from ok in a single field.
    auto with = [](WAVEFORMATEX f, auto change) {
        change(f);
        return f;
    };
    // Stereo 16-bit at kRate. With 400 bytes it is accepted; each bad case changes one field of
    // it.
    const WAVEFORMATEX ok = Format(2, 16);
    const FormatCase cases[] = {
        {"float", with(ok, [](auto& f) { f.wFormatTag = 3; }), 400, DSERR_BADFORMAT},
        {"0 channels", with(ok, [](auto& f) { f.nChannels = 0; }), 400, DSERR_BADFORMAT},
        {"3 channels",
         with(ok,
              [](auto& f) {
                  // The block align is kept consistent with 3 channels, so only the channel count
                  // is wrong.
                  f.nChannels = 3;
                  f.nBlockAlign = 6;
              }),
         600, DSERR_BADFORMAT},
        {"24 bits",
         with(ok,
              [](auto& f) {
                  // 24-bit stereo with a matching block align of 6, so only the sample width is
                  // wrong.
                  f.wBitsPerSample = 24;
                  f.nBlockAlign = 6;
              }),
         600, DSERR_BADFORMAT},
        {"4 bits",
         with(ok,
              [](auto& f) {
                  // 4-bit mono with a block align of 1, so only the sample width is wrong.
                  f.wBitsPerSample = 4;
                  f.nBlockAlign = 1;
              }),
         400, DSERR_BADFORMAT},
        {"rate 0", with(ok, [](auto& f) { f.nSamplesPerSec = 0; }), 400, DSERR_BADFORMAT},
        {"rate 99", with(ok, [](auto& f) { f.nSamplesPerSec = 99; }), 400, DSERR_BADFORMAT},
        {"rate 200001", with(ok, [](auto& f) { f.nSamplesPerSec = 200001; }), 400, DSERR_BADFORMAT},
        {"block align 0", with(ok, [](auto& f) { f.nBlockAlign = 0; }), 400, DSERR_BADFORMAT},
        {"block align 3", with(ok, [](auto& f) { f.nBlockAlign = 3; }), 400, DSERR_BADFORMAT},
        {"3 bytes", ok, 3, DSERR_INVALIDPARAM},
        {"256 MB", ok, DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
        {"8-bit mono, one frame", Format(1, 8), 4, DS_OK},
        {"stereo, a partial frame", ok, 401, DS_OK},
        {"100 Hz", Format(1, 16, 100), 400, DS_OK},
        {"200 kHz", Format(1, 16, 200000), 400, DS_OK},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null value that is not a real buffer, so the check below shows that a refusal
        // writes null into *out.
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(Make(c.format, c.bytes, DSBCAPS_CTRLVOLUME, &b), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(b, nullptr);
        }
    }

    DSBUFFERDESC d{};
    IDirectSoundBuffer* b = nullptr;
    // A null description, a dwSize of 0 and a secondary buffer without a format are each refused.
    EXPECT_EQ(ds->CreateSoundBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);  // dwSize 0
    d.dwSize = sizeof d;
    d.dwBufferBytes = 400;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);  // no format
    WAVEFORMATEX f = ok;
    d.lpwfxFormat = &f;
    // 3D control is reported as not implemented rather than as a bad parameter.
    d.dwFlags = DSBCAPS_CTRL3D;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), E_NOTIMPL);
    d.dwFlags = 0;
    // Any non-null outer unknown is refused.
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, reinterpret_cast<void*>(1)), DSERR_NOAGGREGATION);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(Loopback, ControlsNeedTheirFlagsAndRanges)
{
    IDirectSoundBuffer* plain = nullptr;
    // Flags of 0, so none of the three controls may be used on this buffer.
    ASSERT_EQ(Make(Format(1, 16), 400, 0, &plain), DS_OK);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->Play(1, 0, 0), DSERR_INVALIDPARAM);  // reserved
    EXPECT_EQ(plain->Play(0, 1, 0), DSERR_INVALIDPARAM);  // priority needs a deferred voice
    // An unknown Play flag bit is refused.
    EXPECT_EQ(plain->Play(0, 0, 0x10), DSERR_INVALIDPARAM);

    // This buffer has all three controls, so the calls that follow fail only on their ranges.
    IDirectSoundBuffer* b = Sine(1, 400, 0.5);
    // Volume is taken in -10000..0, pan in -10000..10000 and frequency in 100..200000, the same
    // rate bounds the format checks use.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(200000), DS_OK);
    EXPECT_EQ(b->SetFormat(nullptr), DSERR_INVALIDCALL);  // only the primary has a settable format
}

TEST_F(Loopback, PrimaryFormatNeedsPriorityLevel)
{
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    // A primary buffer is asked for with no size and no format.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    made.push_back(primary);
    const WAVEFORMATEX cd = Format(2, 16, 44100);
    // The primary's format can be set only after SetCooperativeLevel has raised the level to
    // DSSCL_PRIORITY.
    EXPECT_EQ(primary->SetFormat(&cd), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(primary->SetFormat(&cd), DS_OK);
    WAVEFORMATEX got{};
    ASSERT_EQ(primary->GetFormat(&got), DS_OK);
    EXPECT_EQ(got.nSamplesPerSec, 44100u);
    // 2 channels × 16 bits / 8 = 4.
    EXPECT_EQ(got.nBlockAlign, 4);
    WAVEFORMATEX bad = cd;
    bad.wBitsPerSample = 12;
    // 12-bit samples are refused even on the primary.
    EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);
    // Levels 0 and 5 are both refused.
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 5), DSERR_INVALIDPARAM);
    // A primary buffer with a nonzero size is refused.
    d.dwBufferBytes = 4;
    IDirectSoundBuffer* other = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &other, nullptr), DSERR_INVALIDPARAM);
}

TEST(DirectSoundCreate, RefusesOtherDevicesAndAggregation)
{
    // A non-null value that is not a device, so the check below shows that a refusal writes null.
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    const GUID other{1, 2, 3, {4}};
    // Only the default device, asked for with a null GUID, can be created; this GUID is refused
    // with DSERR_NODRIVER.
    EXPECT_EQ(DirectSoundCreate8(&other, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, reinterpret_cast<void*>(1)), DSERR_NOAGGREGATION);
    // A null out pointer is refused.
    EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
}

// Runs where OpenAL is given no backend at all (ALSOFT_DRIVERS=none).
TEST(NoDevice, CreationFails)
{
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // The test has meaning only when OpenAL was started without backends; anywhere else it is
    // skipped.
    if (drivers == nullptr || std::strcmp(drivers, "none") != 0)
        GTEST_SKIP() << "OpenAL has a backend here";
    // A non-null value that is not a device, so the check below shows the failure writes null.
    IDirectSound8* ds = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

}  // namespace
