/*
 * Reads, parses and writes the five-entry high-score list. ReadHighScoreFile loads the file and
 * hands its text to ParseHighScores, which fills the entries field by field. FormatHighScores
 * produces the text to write back, and SetHighScoreName fits each name into the fixed 12-byte
 * field.
 */
#include "common/high_score_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "win/regular_file.h"

namespace {

// Far beyond five lines; a larger file is kept as it is.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

}  // namespace

void SetHighScoreName(HighScoreEntry& e, const std::string& name)
{
    std::size_t n = std::min(name.size(), sizeof e.name - 1);
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    std::memcpy(e.name, name.data(), n);
    e.name[n] = '\0';
}

std::string ParseHighScores(const std::string& text, HighScoreEntry (&entries)[5])
{
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto skipSpace = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    std::string fault;
    for (int i = 0; i < 5; ++i) {
        const std::string entry = "entry " + std::to_string(i + 1);
        skipSpace();
        std::size_t end = pos;
        if (end < text.size() && (text[end] == '-' || text[end] == '+'))
            ++end;
        const std::size_t digits = end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // A sign with no digits, or no digits at all, ends the reading here and leaves this entry
        // and the later ones untouched.
        if (end == digits)
            return entry + " cannot be read";
        // Out-of-range numbers saturate to the int limits; strtoll itself saturates at the long
        // long limits first.
        entries[i].score = static_cast<int>(
            std::clamp(std::strtoll(text.substr(pos, end - pos).c_str(), nullptr, 10),
                       static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
        pos = end;
        skipSpace();
        end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        // The score is already stored, so an entry whose name is missing keeps its new score with
        // its old name.
        if (end == pos)
            return entry + " cannot be read";
        SetHighScoreName(entries[i], text.substr(pos, end - pos));
        // An over-long name is still stored cut and reading goes on; only the first such entry is
        // reported.
        if (fault.empty() && end - pos >= sizeof entries[i].name)
            fault = entry + " has a name longer than 11 bytes";
        pos = end;
    }
    skipSpace();
    if (fault.empty() && pos != text.size())
        fault = "it holds more than five entries";
    return fault;
}

std::string FormatHighScores(const HighScoreEntry (&entries)[5])
{
    std::string text;
    for (const HighScoreEntry& e : entries) {
        // An entry never read has no name; written empty, it would shift
        // every later field on reading.
        text += std::to_string(e.score) + ' ' + (e.name[0] ? e.name : kDefaultHighScoreName) + '\n';
    }
    return text;
}

HighScoreRead ReadHighScoreFile(HighScoreEntry (&entries)[5], std::string* why,
                                const std::string& path)
{
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &text, &error);
    // A file that cannot be opened gives the defaults; one that is read
    // leaves what it does not hold as it was.
    if (read == FileRead::Missing || read == FileRead::NotRegular || read == FileRead::Unreadable) {
        for (HighScoreEntry& e : entries) {
            e.score = 0;
            SetHighScoreName(e, kDefaultHighScoreName);
        }
    }
    // Only this return leaves *why untouched; every other path writes it, so why must not be null.
    if (read == FileRead::Missing)
        return HighScoreRead::Missing;
    *why = read == FileRead::Ok ? ParseHighScores(text, entries)
                                : DescribeFileRead(read, error, kMaxFileBytes);
    return why->empty() ? HighScoreRead::Whole : HighScoreRead::Kept;
}
