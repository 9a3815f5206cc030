#include "vision/light_watch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kCellsX = 16, kCellsY = 12;
constexpr int kSample = 4;        // the cells: every fourth pixel of every fourth row
constexpr int kCoarseSample = 8;  // the first count: every eighth

struct Cell {
    std::uint32_t luma = 0, room = 0, count = 0;
};

}  // namespace

LightWatch::Seen LightWatch::Judge(const Planes& p)
{
    if (p.width < kCellsX || p.height < kCellsY)
        return Seen::Same;
    // Most frames show the room, or a player in it: a coarse count of the
    // samples that differ settles those at a fraction of the cost of the
    // cells.
    long brighter = 0, darker = 0, samples = 0;
    for (int y = 0; y < p.height; y += kCoarseSample) {
        const std::uint8_t* luma = p.luma + static_cast<std::size_t>(y) * p.step;
        const std::uint8_t* room = p.roomLuma + static_cast<std::size_t>(y) * p.step;
        for (int x = 0; x < p.width; x += kCoarseSample) {
            const int now = luma[x], was = room[x];
            brighter += now >= was + kLumaStep;
            darker += now <= was - kLumaStep;
        }
        samples += (p.width + kCoarseSample - 1) / kCoarseSample;
    }
    if (std::max(brighter, darker) < kSameDirectionShare * samples)
        return Seen::Same;

    Cell cells[kCellsY][kCellsX];
    for (int y = 0; y < p.height; y += kSample) {
        const std::uint8_t* luma = p.luma + static_cast<std::size_t>(y) * p.step;
        const std::uint8_t* room = p.roomLuma + static_cast<std::size_t>(y) * p.step;
        Cell* row = cells[y * kCellsY / p.height];
        for (int x = 0; x < p.width; x += kSample) {
            Cell& c = row[x * kCellsX / p.width];
            c.luma += luma[x];
            c.room += room[x];
            ++c.count;
        }
    }
    // The factor of each cell that is neither clipped nor black.
    std::vector<double> factors;
    factors.reserve(kCellsX * kCellsY);
    for (const auto& row : cells)
        for (const Cell& c : row) {
            if (c.count == 0)
                continue;
            const double now = double(c.luma) / c.count, was = double(c.room) / c.count;
            if (now > 245 || was > 245 || now < 6 || was < 6)
                continue;
            factors.push_back(std::log(now / was));
        }
    if (factors.size() < kCellsX * kCellsY / 4)
        return Seen::WholeRoomLike;  // most of it clipped or black: the light, not a player
    std::vector<double> sorted = factors;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const long standingOut = std::count_if(factors.begin(), factors.end(), [&](double f) {
        return std::abs(f - median) > kFactorSpread;
    });
    return standingOut <= kMostStandingOut * double(factors.size()) ? Seen::WholeRoomLike
                                                                    : Seen::Changed;
}

LightWatch::Verdict LightWatch::Look(const Planes& planes)
{
    const Seen seen = Judge(planes);
    if (seen == Seen::Same) {
        Reset();
        return {};
    }
    Verdict verdict;
    verdict.changed = ++changedFrames_ == kFrames;
    if (seen == Seen::WholeRoomLike)
        verdict.wholeRoom = ++wholeFrames_ == kFrames;
    else
        wholeFrames_ = 0;
    return verdict;
}

void LightWatch::Reset()
{
    changedFrames_ = 0;
    wholeFrames_ = 0;
}
