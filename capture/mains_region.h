// The frequency of the mains the user's lights most likely run on, from the
// country of their region: lights flicker at twice it, and a camera set for
// the wrong one shows a rolling band of brightness.
#pragma once

#include <string>

// The country of a locale name ("de_AT.UTF-8@euro" -> "AT"); empty for one
// without a territory ("C", "POSIX", "C.UTF-8", "de").
std::string LocaleCountry(const std::string& locale);
// The country of a time zone ("America/New_York") as the time zone table
// (zone.tab: "CC<tab>coordinates<tab>zone...") lists it; empty when not
// listed.
std::string ZoneCountry(const std::string& zone, const std::string& zoneTable);
// 60 for the countries whose mains run at 60 Hz, 50 for the rest.
int CountryMains(const std::string& country);

struct MainsChoice {
    int hz = 50;
    // Where the country came from: "the locale NAME" or "the time zone
    // NAME"; empty when neither told one (50 Hz then).
    std::string from;
};
// From the locale's country, else the time zone's, else 50 Hz.
MainsChoice ChooseMains(const std::string& locale, const std::string& zone,
                        const std::string& zoneTable);
// The same for this process: the locale of LC_ALL, LC_MEASUREMENT or LANG
// (the first set); the time zone of TZ, /etc/timezone or the link
// /etc/localtime; the table /usr/share/zoneinfo/zone.tab.
MainsChoice MainsHere();
