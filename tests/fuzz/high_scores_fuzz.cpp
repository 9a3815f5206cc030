// libFuzzer target: the high-score file's reading rules. Whatever the text,
// every name is terminated within its field, and the list as the game saves
// it reads back whole and the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/high_score_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    HighScoreEntry entries[5];
    ParseHighScores(text, entries);
    for (const HighScoreEntry& e : entries)
        if (std::memchr(e.name, '\0', sizeof e.name) == nullptr)
            std::abort();
    HighScoreEntry again[5];
    if (!ParseHighScores(FormatHighScores(entries), again).empty())
        std::abort();
    for (int i = 0; i < 5; ++i) {
        const char* name = entries[i].name[0] ? entries[i].name : kDefaultHighScoreName;
        if (again[i].score != entries[i].score || std::strcmp(again[i].name, name) != 0)
            std::abort();
    }
    return 0;
}
