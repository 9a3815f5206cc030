#include "mains_region.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "win/regular_file.h"

namespace {

// Where the mains run at 60 Hz: the Americas but for most of South America,
// a few countries of the Pacific, West Africa and Asia. Japan runs on both
// (east 50, west 60) and is left at 50, its capital's.
constexpr const char* kSixtyHertz[] = {
    "AG", "AI", "AS", "AW", "BM", "BR", "BS", "BZ", "CA", "CO", "CR", "CU", "DO", "EC", "FM",
    "GT", "GU", "GY", "HN", "HT", "KN", "KR", "KY", "LR", "MH", "MP", "MS", "MX", "NI", "PA",
    "PE", "PH", "PR", "PW", "SA", "SR", "SV", "TC", "TT", "TW", "US", "VE", "VG", "VI"};

std::string Getenv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadSmallFile(const char* path)
{
    std::string text;
    int error = 0;
    if (ReadRegularFile(path, 1024 * 1024, &text, &error) != FileRead::Ok)
        return {};
    return text;
}

// The zone name of TZ, /etc/timezone or /etc/localtime; empty when none.
std::string TimeZoneHere()
{
    const auto afterZoneinfo = [](std::string path) {
        const std::size_t at = path.find("zoneinfo/");
        return at == std::string::npos ? path : path.substr(at + 9);
    };
    std::string zone = Getenv("TZ");
    if (!zone.empty() && zone[0] == ':')
        zone.erase(0, 1);
    if (!zone.empty())
        return afterZoneinfo(zone);
    zone = ReadSmallFile("/etc/timezone");
    zone = zone.substr(0, zone.find_first_of("\r\n"));
    if (!zone.empty())
        return zone;
    char link[512];
    const ssize_t n = ::readlink("/etc/localtime", link, sizeof link - 1);
    return n > 0 ? afterZoneinfo(std::string(link, std::size_t(n))) : std::string();
}

}  // namespace

std::string LocaleCountry(const std::string& locale)
{
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string::npos)
        return {};
    std::string country = locale.substr(underscore + 1, 2);
    const bool letters =
        country.size() == 2 &&
        std::all_of(country.begin(), country.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const std::size_t next = underscore + 3;
    const bool ends = next >= locale.size() || locale[next] == '.' || locale[next] == '@';
    return letters && ends ? country : std::string();
}

std::string ZoneCountry(const std::string& zone, const std::string& zoneTable)
{
    if (zone.empty())
        return {};
    std::istringstream lines(zoneTable);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string country, coordinates, name;
        if (std::getline(fields, country, '\t') && std::getline(fields, coordinates, '\t') &&
            std::getline(fields, name, '\t') && name == zone)
            return country.substr(0, 2);
    }
    return {};
}

int CountryMains(const std::string& country)
{
    return std::find(std::begin(kSixtyHertz), std::end(kSixtyHertz), country) !=
                   std::end(kSixtyHertz)
               ? 60
               : 50;
}

MainsChoice ChooseMains(const std::string& locale, const std::string& zone,
                        const std::string& zoneTable)
{
    if (const std::string country = LocaleCountry(locale); !country.empty())
        return {CountryMains(country), "the locale " + locale};
    if (const std::string country = ZoneCountry(zone, zoneTable); !country.empty())
        return {CountryMains(country), "the time zone " + zone};
    return {};
}

MainsChoice MainsHere()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MEASUREMENT", "LANG"})
        if (locale = Getenv(name); !locale.empty())
            break;
    return ChooseMains(locale, TimeZoneHere(), ReadSmallFile("/usr/share/zoneinfo/zone.tab"));
}
