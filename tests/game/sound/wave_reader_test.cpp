// The WAV reader: well-formed files, every malformed case from a file and
// from memory, reading in pieces, and write mode's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sound/wave_reader.h"
#include "wave_cases.h"

namespace fs = std::filesystem;
using wav::Bytes;

namespace {

// Writes bytes to a file in the system temp directory, named from name with a ".wav" suffix, and
// returns its path; each caller removes the file when done.
fs::path WriteFile(const std::string& name, const Bytes& bytes)
{
    const fs::path path = fs::temp_directory_path() / ("orvex_wave_" + name + ".wav");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed back and opened by a reader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Drains the reader piece bytes at a time, expecting S_OK on every call, and joins what came back;
// the first read that yields zero bytes ends it. With 1001 samples and piece 7, 143 reads of 7
// bytes and then one of 0 return all 1001.
Bytes ReadAll(CWaveReader& r, DWORD piece)
{
    Bytes out;
    std::vector<std::uint8_t> buf(piece);
    for (;;) {
        DWORD got = 0;
        EXPECT_EQ(r.Read(buf.data(), piece, &got), S_OK);
        if (got == 0)
            return out;
        // Only the first got bytes of buf are fresh; past got it still holds bytes from the
        // previous read.
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
}

Bytes ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies every byte unformatted, and the value-initialised iterator is end
    // of stream, so the whole file comes back as written.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(WaveReader, ReadsPcmFormatAndSamplesInAnyPieces)
{
    // 1001 samples in stereo 8-bit, with a block align of 2, is not a whole number of frames, yet
    // all 1001 bytes must be reported and read. Piece 1000 leaves a one-byte tail, and piece 4096
    // is larger than the whole data chunk.
    const Bytes samples = wav::Ramp(1001);
    const Bytes file = wav::File({.channels = 2, .rate = 22050, .bits = 8}, samples);
    const fs::path path = WriteFile("stereo8", file);
    for (DWORD piece : {1u, 7u, 1000u, 4096u}) {
        CWaveReader r;
        ASSERT_EQ(r.Open(path.c_str(), nullptr, CWaveReader::kModeRead), S_OK);
        ASSERT_NE(r.Format(), nullptr);
        // A plain PCM format reads back as a full 18-byte WAVEFORMATEX with cbSize 0.
        EXPECT_EQ(r.FormatSize(), 18u);
        EXPECT_EQ(r.Format()->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(r.Format()->nChannels, 2);
        EXPECT_EQ(r.Format()->nSamplesPerSec, 22050u);
        // Block align is channels times bytes per sample: 2 × 8 / 8 = 2.
        EXPECT_EQ(r.Format()->nBlockAlign, 2);
        EXPECT_EQ(r.Format()->wBitsPerSample, 8);
        EXPECT_EQ(r.Format()->cbSize, 0);
        EXPECT_EQ(r.DataSize(), 1001u);
        // Each pass of the loop opens a fresh reader, so every piece size starts at the first
        // sample.
        EXPECT_EQ(ReadAll(r, piece), samples) << "piece " << piece;
        // Rewind starts over; the data size stays what Open found.
        ASSERT_EQ(r.Rewind(), S_OK);
        EXPECT_EQ(ReadAll(r, 300), samples);
        EXPECT_EQ(r.DataSize(), 1001u);
    }
    fs::remove(path);
}

TEST(WaveReader, NonPcmKeepsItsExtraFormatBytes)
{
    // Tag 2 is a non-PCM format. Put16 appends cbSize 5, then five extra bytes follow, so the "fmt
    // " chunk holds 16 + 2 + 5 = 23 bytes.
    Bytes record = wav::FormatRecord({.tag = 2, .channels = 1, .rate = 8000, .bits = 4});
    wav::Put16(record, 5);
    const Bytes extra = {9, 8, 7, 6, 5};
    record.insert(record.end(), extra.begin(), extra.end());
    const Bytes file =
        wav::Riff(wav::Cat({wav::Chunk("fmt ", record), wav::Chunk("data", wav::Ramp(10))}));

    CWaveReader r;
    ASSERT_EQ(r.OpenMemory(file.data(), file.size()), S_OK);
    // 18 bytes of WAVEFORMATEX plus the 5 extra bytes that cbSize announces.
    ASSERT_EQ(r.FormatSize(), 23u);
    EXPECT_EQ(r.Format()->wFormatTag, 2);
    EXPECT_EQ(r.Format()->cbSize, 5);
    // The extra bytes sit right after the structure, in the same block, starting at offset 18.
    const auto* block = reinterpret_cast<const std::uint8_t*>(r.Format());
    EXPECT_EQ(Bytes(block + 18, block + 23), extra);
    EXPECT_EQ(ReadAll(r, 64), wav::Ramp(10));
}

TEST(WaveReader, MalformedAndOddFilesFromFileAndMemory)
{
    // Each malformed case is opened once from a temp file and once from memory, and both ways must
    // reach the case's expected outcome.
    for (const wav::Case& c : wav::MalformedCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = WriteFile(c.name, c.bytes);
        for (bool fromMemory : {false, true}) {
            SCOPED_TRACE(fromMemory ? "memory" : "file");
            CWaveReader r;
            const HRESULT hr = fromMemory ? r.OpenMemory(c.bytes.data(), c.bytes.size())
                                          : r.Open(path.c_str(), nullptr, CWaveReader::kModeRead);
            switch (c.expect) {
                case wav::Expect::kFails:
                    EXPECT_EQ(hr, E_FAIL);
                    // A failed open leaves no data behind: DataSize is zero.
                    EXPECT_EQ(r.DataSize(), 0u);
                    break;
                case wav::Expect::kEmpty:
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_EQ(r.DataSize(), 0u);
                    EXPECT_EQ(ReadAll(r, 16), Bytes{});
                    break;
                case wav::Expect::kLoads:
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_EQ(ReadAll(r, 16), c.data);
                    break;
                // Here only a successful parse with a nonzero data size is checked, nothing that
                // is read.
                case wav::Expect::kDeviceRefuses:
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_GT(r.DataSize(), 0u);
                    break;
            }
            // Whatever happened, reading on is safe and bounded.
            std::uint8_t buf[256];
            DWORD got = 0;
            // After any outcome, one more read must return S_OK, or CO_E_NOTINITIALIZED when
            // nothing is open, and must never report more bytes than DataSize, which is zero after
            // a failed open.
            const HRESULT read = r.Read(buf, sizeof buf, &got);
            EXPECT_TRUE(read == S_OK || read == CO_E_NOTINITIALIZED);
            EXPECT_LE(got, r.DataSize());
        }
        fs::remove(path);
    }
}

TEST(WaveReader, ArgumentsAndMissingFiles)
{
    CWaveReader r;
    std::uint8_t buf[4];
    DWORD got = 7;
    // A reader that never opened anything.
    EXPECT_EQ(r.Open(nullptr, nullptr, CWaveReader::kModeRead), E_INVALIDARG);
    EXPECT_EQ(r.Read(buf, 4, &got), CO_E_NOTINITIALIZED);
    EXPECT_EQ(r.Rewind(), CO_E_NOTINITIALIZED);
    // This reader is still unopened, yet a null buffer or a null count gives E_INVALIDARG, not
    // CO_E_NOTINITIALIZED, so arguments are checked before the open state.
    EXPECT_EQ(r.Read(nullptr, 4, &got), E_INVALIDARG);
    EXPECT_EQ(r.Read(buf, 4, nullptr), E_INVALIDARG);
    EXPECT_EQ(r.Open("/nonexistent/sound.wav", nullptr, CWaveReader::kModeRead), E_FAIL);
    // A directory fails like a missing file, and after both failures the reader holds no format
    // and no data.
    EXPECT_EQ(r.Open(fs::temp_directory_path().c_str(), nullptr, CWaveReader::kModeRead), E_FAIL);
    EXPECT_EQ(r.DataSize(), 0u);
    EXPECT_EQ(r.Format(), nullptr);
}

// What a refusal says, for the message that names the file. A FIFO is
// refused at once, without waiting for a writer.
TEST(WaveReader, RefusalsSayWhy)
{
    using wav::Chunk;
    // fmt is a default PCM record. adpcm is tag 2 with an extra size of 30 appended and no extra
    // bytes after it, so the size claims bytes beyond the end of its chunk.
    const Bytes fmt = wav::FormatRecord({});
    const Bytes data = Chunk("data", wav::Ramp(8));
    Bytes adpcm = wav::FormatRecord({.tag = 2});
    wav::Put16(adpcm, 30);
    // Each case names what Open must put in Problem(); an empty problem means the open must
    // succeed. In fmt_cut the chunk claims 16 bytes but holds 6, under a RIFF size of 0xFFFFFFFF.
    struct RefusalCase {
        const char* name;
        Bytes bytes;  // written to the file, unless the name says otherwise
        const char* problem;
    } cases[] = {
        {"missing", {}, "no such file"},
        {"folder", {}, "a folder, not a file"},
        {"fifo", {}, "not a regular file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WAV file (no RIFF/WAVE header)"},
        {"riff_size_2", wav::Riff(Chunk("fmt ", fmt), 2), "not a WAV file (RIFF size below 4)"},
        {"no_fmt", wav::Riff(data), "not a WAV file (no \"fmt \" chunk)"},
        {"fmt_cut", wav::Riff(Chunk("fmt ", 16, Bytes(fmt.begin(), fmt.begin() + 6)), 0xFFFFFFFF),
         "not a WAV file (\"fmt \" chunk cut short)"},
        {"fmt_14", wav::Riff(wav::Cat({Chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 14)), data})),
         "not a WAV file (\"fmt \" chunk shorter than 16 bytes)"},
        {"no_extra_size", wav::Riff(wav::Cat({Chunk("fmt ", wav::FormatRecord({.tag = 2})), data})),
         "not a WAV file (no extra size after a non-PCM format)"},
        {"extra_past_fmt", wav::Riff(wav::Cat({Chunk("fmt ", adpcm), data})),
         "not a WAV file (format bytes past the end of \"fmt \")"},
        {"no_data", wav::Riff(Chunk("fmt ", fmt)), "not a WAV file (no \"data\" chunk)"},
        {"good", wav::File({}, wav::Ramp(8)), ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // remove_all clears whatever an earlier run left at this path, a file, a folder or a FIFO,
        // before the case makes its own.
        fs::path path = fs::temp_directory_path() / ("orvex_why_" + name);
        fs::remove_all(path);
        // missing leaves the path absent. WriteFile appends ".wav", so for the written cases path
        // becomes what it returns.
        if (name == "folder")
            fs::create_directory(path);
        else if (name == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (name != "missing")
            path = WriteFile(name, c.bytes);
        CWaveReader r;
        EXPECT_EQ(r.Open(path.c_str(), nullptr, CWaveReader::kModeRead),
                  *c.problem ? E_FAIL : S_OK);
        EXPECT_EQ(r.Problem(), c.problem);
        // Only the good file gets here. Three bytes are too few for the header, which sets a
        // problem; the full open that follows must clear it to "".
        if (*c.problem == 0) {
            // From memory the same, and an open that succeeds forgets the last refusal.
            EXPECT_EQ(r.OpenMemory(c.bytes.data(), 3), E_FAIL);
            EXPECT_EQ(r.Problem(), "not a WAV file (no RIFF/WAVE header)");
            EXPECT_EQ(r.OpenMemory(c.bytes.data(), c.bytes.size()), S_OK);
            EXPECT_EQ(r.Problem(), "");
        }
        fs::remove_all(path);
    }
}

// PCM in an extensible record keeps its record as read; the device is handed
// a plain PCM one. Other sample types are handed over as they are.
TEST(WaveReader, ExtensiblePcmPlaysAsPlainPcm)
{
    struct ExtensibleCase {
        const char* name;
        Bytes record;
        // Every record here is a 40-byte extensible one.
        bool plain;  // PlayableFormat is a plain PCM record
    } cases[] = {
        {"pcm", wav::ExtensibleRecord({.channels = 2, .rate = 22050, .bits = 16}), true},
        {"pcm, valid bits 0", wav::ExtensibleRecord({.channels = 2, .rate = 22050}, 1, 0), true},
        {"float", wav::ExtensibleRecord({.channels = 2, .rate = 22050, .bits = 32}, 3), false},
        {"valid bits 17 of 16", wav::ExtensibleRecord({.channels = 2, .rate = 22050}, 1, 17),
         false},
    };
    for (const ExtensibleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file =
            wav::Riff(wav::Cat({wav::Chunk("fmt ", c.record), wav::Chunk("data", wav::Ramp(16))}));
        CWaveReader r;
        ASSERT_EQ(r.OpenMemory(file.data(), file.size()), S_OK);
        // FormatSize is 40 in every case: the extensible record is kept whole, byte for byte, as
        // the next check confirms.
        ASSERT_EQ(r.FormatSize(), 40u);
        const auto* block = reinterpret_cast<const std::uint8_t*>(r.Format());
        EXPECT_EQ(Bytes(block, block + 40), c.record);
        // When plain is false, PlayableFormat is the very pointer Format returns. Otherwise it is
        // a separate plain PCM record derived from the extensible one: 22050 × 4 = 88200 bytes a
        // second, and a block of 2 channels × 2 bytes = 4.
        const WAVEFORMATEX* playable = r.PlayableFormat();
        if (!c.plain) {
            EXPECT_EQ(playable, r.Format());
            continue;
        }
        EXPECT_EQ(playable->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(playable->nChannels, 2);
        EXPECT_EQ(playable->nSamplesPerSec, 22050u);
        EXPECT_EQ(playable->nAvgBytesPerSec, 88200u);
        EXPECT_EQ(playable->nBlockAlign, 4);
        EXPECT_EQ(playable->wBitsPerSample, 16);
        EXPECT_EQ(playable->cbSize, 0);
        EXPECT_EQ(ReadAll(r, 5), wav::Ramp(16));
    }
}

TEST(WaveReader, OpeningAgainForgetsTheEarlierFile)
{
    // Mono clip a, then stereo 8-bit clip b, opened into the same reader.
    const Bytes a = wav::File({.channels = 1}, wav::Ramp(40));
    const Bytes b = wav::File({.channels = 2, .bits = 8}, wav::Ramp(6, 100));
    CWaveReader r;
    ASSERT_EQ(r.OpenMemory(a.data(), a.size()), S_OK);
    ASSERT_EQ(r.OpenMemory(b.data(), b.size()), S_OK);
    // The second open replaces both the format and the data of the first.
    EXPECT_EQ(r.Format()->nChannels, 2);
    EXPECT_EQ(r.DataSize(), 6u);
    EXPECT_EQ(ReadAll(r, 100), wav::Ramp(6, 100));
    // A failed open leaves no samples of the earlier one behind.
    const Bytes noData = wav::Riff(wav::Chunk("fmt ", wav::FormatRecord({})));
    // This header parses, but there is no "data" chunk.
    EXPECT_EQ(r.OpenMemory(noData.data(), noData.size()), E_FAIL);
    EXPECT_EQ(r.DataSize(), 0u);
    EXPECT_EQ(ReadAll(r, 100), Bytes{});
    const Bytes notWave = wav::Ramp(40);
    EXPECT_EQ(r.OpenMemory(notWave.data(), notWave.size()), E_FAIL);
    // Input with no RIFF header also clears the format, not only the data.
    EXPECT_EQ(r.Format(), nullptr);
}

// A file that shrinks after Open reads as a failure, not as stale memory.
TEST(WaveReader, FileCutShortAfterOpenFailsToRead)
{
    const Bytes file = wav::File({}, wav::Ramp(200000));
    const fs::path path = WriteFile("shrinks", file);
    CWaveReader r;
    ASSERT_EQ(r.Open(path.c_str(), nullptr, CWaveReader::kModeRead), S_OK);
    // After Open succeeds, the file is cut to 100 bytes, far short of the data chunk Open found. A
    // read asking for the whole clip must fail with E_FAIL and report 0 bytes.
    fs::resize_file(path, 100);
    std::vector<std::uint8_t> buf(200000);
    DWORD got = 0;
    EXPECT_EQ(r.Read(buf.data(), 200000, &got), E_FAIL);
    EXPECT_EQ(got, 0u);
    fs::remove(path);
}

TEST(WaveReader, WriteModeMakesHeaderFactAndEmptyData)
{
    struct WriteCase {
        const char* name;
        Bytes record;   // the format block handed to Open
        Bytes fmtData;  // what the "fmt " chunk must hold
    };
    // pcm is the 16-byte record the "fmt " chunk must hold; pcmBlock appends cbSize 0, making the
    // 18-byte WAVEFORMATEX handed to Open. adpcm is 16 + 2 + 3 = 21 bytes, and it is both handed
    // over and written whole.
    Bytes pcm = wav::FormatRecord({.channels = 2, .rate = 44100, .bits = 16});
    Bytes pcmBlock = pcm;
    wav::Put16(pcmBlock, 0);
    Bytes adpcm = wav::FormatRecord({.tag = 2, .bits = 4});
    wav::Put16(adpcm, 3);
    adpcm.insert(adpcm.end(), {0xA1, 0xA2, 0xA3});
    const WriteCase cases[] = {
        {"pcm", pcmBlock, pcm}, {"with_extra", adpcm, adpcm},  // 21 bytes: padded
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path =
            fs::temp_directory_path() / (std::string("orvex_write_") + c.name + ".wav");
        {
            // The inner scope ends w's life after Close, before the file is read back.
            CWaveReader w;
            ASSERT_EQ(
                w.Open(path.c_str(), reinterpret_cast<const WAVEFORMATEX*>(c.record.data()), 0),
                S_OK);
            ASSERT_EQ(w.Close(), S_OK);
        }
        // A "fact" chunk of four zero bytes is expected for PCM as well as for the other format.
        Bytes fact = {0, 0, 0, 0};
        const Bytes expected =
            wav::Riff(wav::Cat({wav::Chunk("fmt ", c.fmtData), wav::Chunk("fact", fact),
                                wav::Chunk("data", Bytes{})}));
        EXPECT_EQ(ReadFileBytes(path), expected);
        // Read back: the header parses, there are no samples.
        CWaveReader r;
        EXPECT_EQ(r.Open(path.c_str(), nullptr, CWaveReader::kModeRead), S_OK);
        EXPECT_EQ(r.DataSize(), 0u);
        // c.record[0] is the low byte of wFormatTag. PCM (1) reads back as 18 bytes; the other
        // case as its whole 21-byte record.
        EXPECT_EQ(r.FormatSize(), c.record[0] == 1 ? 18u : c.record.size());
        fs::remove(path);
    }
    CWaveReader w;
    // A missing directory fails to create with E_FAIL. A null format in write mode is
    // E_INVALIDARG.
    EXPECT_EQ(
        w.Open("/nonexistent/dir/x.wav", reinterpret_cast<const WAVEFORMATEX*>(pcmBlock.data()), 0),
        E_FAIL);
    EXPECT_EQ(w.Open("/tmp/x.wav", nullptr, 0), E_INVALIDARG);
}

// The game's own clips as committed: the format the game asks for, a sound
// level well inside full scale, silence at both ends of each effect, and a
// background loop whose end joins its start without a jump.
TEST(GameClips, FormatLevelsAndClickFreeEnds)
{
    // Clips sound1 to sound9. Clip 9 is the stereo loop of at least two seconds; the others are
    // mono effects longer than 0.05 s and shorter than 2 s.
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const fs::path path = fs::path(ORVEX_SOUNDS_DIR) / ("sound" + std::to_string(n) + ".wav");
        CWaveReader r;
        ASSERT_EQ(r.Open(path.c_str(), nullptr, CWaveReader::kModeRead), S_OK);
        const WAVEFORMATEX& f = *r.Format();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nSamplesPerSec, 44100u);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.nChannels, n == 9 ? 2 : 1);
        const Bytes bytes = ReadAll(r, 65536);
        ASSERT_EQ(bytes.size(), r.DataSize());
        // A frame is one 16-bit sample per channel, so frames = bytes / (2 × channels).
        const size_t channels = f.nChannels, frames = bytes.size() / (2 * channels);
        auto sample = [&](size_t frame, size_t c) {
            const size_t i = 2 * (frame * channels + c);
            // Joins two little-endian bytes, casts to int16_t to restore the sign, and scales by
            // 32768: the bytes 0xFF 0x7F give 32767 / 32768, just under 1.
            return static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) / 32768.0;
        };
        const double seconds = double(frames) / 44100;
        if (n == 9) {
            EXPECT_GE(seconds, 2.0);
        } else {
            EXPECT_GT(seconds, 0.05);
            EXPECT_LT(seconds, 2.0);
        }
        // peak is the largest absolute sample over all channels; largestStep is the largest change
        // between neighbouring frames within one channel.
        double peak = 0, largestStep = 0;
        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < channels; ++c) {
                peak = std::max(peak, std::fabs(sample(i, c)));
                if (i > 0)
                    largestStep = std::max(largestStep, std::fabs(sample(i, c) - sample(i - 1, c)));
            }
        // The peak in dB of full scale must lie between -7 and -1. A peak of 0.5 is about -6.02 dB
        // and passes; 0.9 is about -0.92 dB and fails.
        EXPECT_GT(20 * std::log10(peak), -7.0);
        EXPECT_LT(20 * std::log10(peak), -1.0);
        for (size_t c = 0; c < channels; ++c) {
            if (n == 9) {
                // The jump from the last frame back to the first may be no larger than the largest
                // jump inside the loop.
                EXPECT_LE(std::fabs(sample(0, c) - sample(frames - 1, c)), largestStep);
            } else {
                // The effects start and end within 0.002 of full scale, about 65 in raw sample
                // units.
                EXPECT_LT(std::fabs(sample(0, c)), 0.002);
                EXPECT_LT(std::fabs(sample(frames - 1, c)), 0.002);
            }
        }
    }
}
