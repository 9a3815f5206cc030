// The duration histogram behind the timing reports: its buckets tile the
// values without gaps, and its quantiles stay within a bucket of the exact
// ones for spreads that per-frame times take.
#include "dshow/renderer/time_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

TEST(TimeHistogram, BucketsTileTheValuesInOrder)
{
    // Every bucket starts where the one before it ends, and a value lands in
    // the bucket that holds it.
    for (int i = 1; i < CTimeHistogram::kBuckets; ++i)
        ASSERT_EQ(CTimeHistogram::Low(i), CTimeHistogram::Low(i - 1) + CTimeHistogram::Width(i - 1))
            << "bucket " << i;
    for (std::uint64_t v : {0ull, 1ull, 127ull, 128ull, 129ull, 255ull, 256ull, 257ull, 1000ull,
                            999999ull, 1000000ull, 4000001ull, 33333333ull, 1ull << 46}) {
        const int i = CTimeHistogram::Index(v);
        EXPECT_LE(CTimeHistogram::Low(i), v) << v;
        EXPECT_LT(v, CTimeHistogram::Low(i) + CTimeHistogram::Width(i)) << v;
    }
    // Past the last bucket: the last bucket, not past the array.
    EXPECT_EQ(CTimeHistogram::Index(~0ull), CTimeHistogram::kBuckets - 1);
}

TEST(TimeHistogram, QuantilesFollowTheExactOnes)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> values;
    };
    std::mt19937_64 random(7);
    std::vector<std::int64_t> frameTimes, withHitches, tiny;
    std::lognormal_distribution<double> frame(std::log(150000.0), 0.3);  // about 0.15 ms
    for (int i = 0; i < 5000; ++i) frameTimes.push_back(static_cast<std::int64_t>(frame(random)));
    withHitches = frameTimes;
    for (int i = 0; i < 100; ++i) withHitches[i * 37] = 12000000 + i * 1000;  // 2 % at 12 ms
    for (int i = 0; i < 300; ++i) tiny.push_back(i % 100);
    const Case cases[] = {
        {"one value", {4200000}},
        {"frame times", frameTimes},
        {"frame times with hitches", withHitches},
        {"below the linear limit", tiny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = std::make_unique<CTimeHistogram>();
        for (std::int64_t v : c.values) h->Add(v);
        std::vector<std::int64_t> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(h->Count(), sorted.size());
        EXPECT_EQ(h->Max(), sorted.back());
        for (double q : {0.5, 0.99}) {
            const std::size_t rank =
                static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
            const double exact = static_cast<double>(sorted[std::max<std::size_t>(rank, 1) - 1]);
            EXPECT_NEAR(static_cast<double>(h->Quantile(q)), exact, exact / 128 + 1) << "q " << q;
        }
        EXPECT_LE(h->Quantile(0.5), h->Quantile(0.99));
        EXPECT_LE(h->Quantile(0.99), h->Max());
    }
}

TEST(TimeHistogram, EmptyNegativeAndReset)
{
    auto h = std::make_unique<CTimeHistogram>();
    EXPECT_EQ(h->Quantile(0.5), 0);
    EXPECT_EQ(h->Max(), 0);
    h->Add(-5);  // a clock step back counts as no time, not as a huge one
    EXPECT_EQ(h->Count(), 1u);
    EXPECT_EQ(h->Quantile(0.99), 0);
    h->Add(3000000);
    h->Reset();
    EXPECT_EQ(h->Count(), 0u);
    EXPECT_EQ(h->Max(), 0);
    EXPECT_EQ(h->Quantile(0.5), 0);
}

}  // namespace
