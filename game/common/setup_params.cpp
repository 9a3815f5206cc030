/*
 * Loads, bounds and writes the thirteen setup integers. ReadSetupFile reads the file and hands its
 * text to ParseSetupText, which reads one number per field in the order Fields gives.
 * BoundSetupParams then caps two fields. FormatSetupLine and WriteSetupFile write the values back
 * as one space-separated line in that same order.
 */
#include "common/setup_params.h"

#include <array>
#include <cctype>
#include <climits>

#include "win/regular_file.h"

namespace {

// No real parameter file comes near this; more is ignored.
constexpr std::size_t kMaxFileBytes = 4096;

// The fields' names as the setup dialog labels them, in file order.
constexpr const char* kFieldNames[13] = {"Button Thresh",
                                         "Button Sensitivity",
                                         "Y",
                                         "U",
                                         "V",
                                         "Dil. Iterations",
                                         "Erode",
                                         "Dilate",
                                         "Multiple shapes",
                                         "AutoReset",
                                         "ResetTime",
                                         "Flip",
                                         "CleanSize"};

// The file's fields in order.
std::array<int*, 13> Fields(SetupParams& p)
{
    // This order is the file's and must match kFieldNames entry by entry, because parse messages
    // name a field by its position here.
    return {&p.buttonThresh,   &p.buttonSensitivityPercent,
            &p.yThresh,        &p.uThresh,
            &p.vThresh,        &p.dilateIterations,
            &p.erode,          &p.dilate,
            &p.multipleShapes, &p.autoReset,
            &p.resetTime,      &p.flip,
            &p.cleanSize};
}

// Reads one "%d": blanks, an optional sign, decimal digits. Values beyond the
// int range saturate. Returns false when no number stands at `pos`.
bool ReadInt(const std::string& text, std::size_t& pos, int& value)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    // pos has already moved past the blanks, even when false is returned.
    std::size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return false;
    // Digits stop being added once v passes INT_MAX, so v stays within long long however many
    // digits follow; they are still consumed.
    long long v = 0;
    for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p)
        if (v <= INT_MAX)
            v = v * 10 + (text[p] - '0');
    v = negative ? -v : v;
    // For "-3000000000", v reaches 3000000000, is negated and clamps to INT_MIN; "-2147483648"
    // lands on INT_MIN exactly.
    value = static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    pos = p;
    return true;
}

}  // namespace

SetupFileRead ReadSetupFile(SetupParams& params, const std::string& path, std::string* problem)
{
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &text, &error);
    // A missing file means the defaults, not the values held before.
    if (read == FileRead::Missing) {
        params = SetupParams{};
        return SetupFileRead::Missing;
    }
    // A file over the size limit is still parsed, with whatever text the read gave; any other
    // failure leaves params untouched.
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        if (problem)
            *problem =
                path + ": " + DescribeFileRead(read, error) + "; the settings keep their values";
        return SetupFileRead::Unreadable;
    }
    return ParseSetupText(text, params, path, problem);
}

SetupFileRead ParseSetupText(const std::string& text, SetupParams& params, const std::string& name,
                             std::string* problem)
{
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const std::array<int*, 13> fields = Fields(params);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int value;
        // Fields before this one are already stored: "10 20 x" sets the first two and reports
        // field 3 (Y).
        if (!ReadInt(text, pos, value)) {
            if (problem)
                *problem = name + ": field " + std::to_string(i + 1) + " (" + kFieldNames[i] +
                           ") is not a number; it and the fields after it keep their values";
            return SetupFileRead::Partial;
        }
        *fields[i] = value;
    }
    // Anything after the thirteenth number is ignored.
    return SetupFileRead::Complete;
}

bool BoundSetupParams(SetupParams& params, std::vector<std::string>* notes)
{
    struct Bound {
        int SetupParams::*field;
        int most;
        const char* name;
    };
    // Only upper limits are checked, and only on these two fields; lower values pass unchanged.
    constexpr Bound kBounds[] = {
        {&SetupParams::cleanSize, kMaxCleanSize, "CleanSize"},
        {&SetupParams::dilateIterations, kMaxDilateIterations, "Dil. Iterations"},
    };
    bool changed = false;
    for (const Bound& b : kBounds) {
        // A value equal to its limit is kept.
        if (params.*b.field <= b.most)
            continue;
        if (notes)
            notes->push_back(std::string(b.name) + " " + std::to_string(params.*b.field) +
                             " is more than a frame can take; " + std::to_string(b.most) +
                             " is used");
        params.*b.field = b.most;
        changed = true;
    }
    return changed;
}

std::string FormatSetupLine(const SetupParams& params)
{
    // Fields needs a non-const struct, so the pointers are taken into a copy.
    SetupParams copy = params;
    std::string line;
    for (int* field : Fields(copy)) {
        if (!line.empty())
            line += ' ';
        // The numbers are joined by single spaces, with no line end.
        line += std::to_string(*field);
    }
    return line;
}

bool WriteSetupFile(const SetupParams& params, const std::string& path)
{
    return WriteFileAtomically(path, FormatSetupLine(params));
}
