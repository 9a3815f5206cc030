// Writes the WAV files of the reader tests' case table, so the fuzzer can
// replay them: `wave_cases_dump bad DIR` writes every malformed and odd
// case, `wave_cases_dump seeds DIR` a few well-formed files to start from.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "wave_cases.h"

namespace {

// The ofstream is a temporary, so the file is flushed and closed at the end of this one statement;
// an existing file of the same name is overwritten.
void Write(const std::string& dir, const std::string& name, const wav::Bytes& bytes)
{
    std::ofstream(dir + "/" + name + ".wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    // Anything but exactly a mode of bad or seeds and a directory prints the usage and exits with
    // 2.
    if (argc != 3 || (std::strcmp(argv[1], "bad") != 0 && std::strcmp(argv[1], "seeds") != 0)) {
        std::fprintf(stderr, "usage: wave_cases_dump bad|seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    // Each malformed case goes to its own file, named after the case.
    if (std::strcmp(argv[1], "bad") == 0) {
        for (const wav::Case& c : wav::MalformedCases()) Write(dir, c.name, c.bytes);
        return 0;
    }
    using namespace wav;
    // Bytes appended after this record make the format chunk longer than the record itself, which
    // the extra_format_bytes seed below relies on.
    Bytes adpcm = FormatRecord({.tag = 2, .channels = 1, .rate = 8000, .bits = 4});
    Put16(adpcm, 4);
    adpcm.insert(adpcm.end(), {1, 2, 3, 4});
    Write(dir, "pcm16_mono", File({}, Ramp(64)));
    Write(dir, "pcm8_stereo", File({.channels = 2, .rate = 22050, .bits = 8}, Ramp(40)));
    Write(dir, "extra_format_bytes", Riff(Cat({Chunk("fmt ", adpcm), Chunk("data", Ramp(9))})));
    Write(dir, "list_and_odd_chunk",
          Riff(Cat({Chunk("fmt ", FormatRecord({})), Chunk("LIST", Ramp(13)),
                    Chunk("fact", Bytes{0, 1, 0, 0}), Chunk("data", Ramp(32))})));
    // The data chunk precedes the format chunk here.
    Write(dir, "data_first", Riff(Cat({Chunk("data", Ramp(8)), Chunk("fmt ", FormatRecord({}))})));
    Write(dir, "extensible_pcm",
          Riff(Cat({Chunk("fmt ", ExtensibleRecord({.channels = 2})), Chunk("data", Ramp(24))})));
    // Both the data chunk and the RIFF header declare 0xFFFFFFFF bytes, far more than the 21 bytes
    // actually written.
    Write(dir, "streamed",
          Riff(Cat({Chunk("fmt ", FormatRecord({})), Chunk("data", 0xFFFFFFFFu, Ramp(21), false)}),
               0xFFFFFFFFu));
    return 0;
}
