// A histogram of durations in nanoseconds, for medians and percentiles of
// per-frame times over a run of any length: fixed memory, no allocation and
// no lock per value. Buckets are exact below 128 ns, then 128 to each power
// of two (under 0.8 % apart); the largest value is kept exactly.
//
// One thread adds; others may read the totals at any time (each counter is
// read whole), exactly once the adding thread is done.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

class CTimeHistogram {
public:
    static constexpr int kSubBits = 7;
    static constexpr int kSub = 1 << kSubBits;
    static constexpr int kOctaves = 40;  // values up to 2^47 ns (over a day)
    static constexpr int kBuckets = kSub + kOctaves * kSub;

    // Negative durations count as 0.
    void Add(std::int64_t ns)
    {
        const std::uint64_t v = ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
        Bump(buckets_[Index(v)]);
        Bump(count_);
        if (v > max_.load(std::memory_order_relaxed))
            max_.store(v, std::memory_order_relaxed);
    }

    void Reset()
    {
        for (auto& b : buckets_) b.store(0, std::memory_order_relaxed);
        count_.store(0, std::memory_order_relaxed);
        max_.store(0, std::memory_order_relaxed);
    }

    std::uint64_t Count() const { return count_.load(std::memory_order_relaxed); }
    std::int64_t Max() const
    {
        return static_cast<std::int64_t>(max_.load(std::memory_order_relaxed));
    }

    // The value below which the fraction q (0..1) of the values lie: the
    // middle of its bucket, never above the largest value; 0 when empty.
    std::int64_t Quantile(double q) const
    {
        const std::uint64_t n = Count();
        if (n == 0)
            return 0;
        std::uint64_t rank = static_cast<std::uint64_t>(q * static_cast<double>(n) + 0.999999);
        rank = rank < 1 ? 1 : rank > n ? n : rank;
        std::uint64_t seen = 0;
        for (int i = 0; i < kBuckets; ++i) {
            seen += buckets_[i].load(std::memory_order_relaxed);
            if (seen >= rank) {
                const std::uint64_t mid = Low(i) + (Width(i) - 1) / 2;
                const std::uint64_t max = max_.load(std::memory_order_relaxed);
                return static_cast<std::int64_t>(mid < max ? mid : max);
            }
        }
        return Max();
    }

    static int Index(std::uint64_t v)
    {
        if (v < kSub)
            return static_cast<int>(v);
        int octave = std::bit_width(v) - 1 - kSubBits;  // 0 for 128..255
        if (octave >= kOctaves)
            return kBuckets - 1;
        const auto sub = static_cast<int>((v >> octave) & (kSub - 1));
        return kSub + octave * kSub + sub;
    }
    static std::uint64_t Low(int i)
    {
        if (i < kSub)
            return static_cast<std::uint64_t>(i);
        const int octave = (i - kSub) / kSub;
        const std::uint64_t sub = static_cast<std::uint64_t>((i - kSub) % kSub);
        return (kSub + sub) << octave;
    }
    static std::uint64_t Width(int i)
    {
        return i < kSub ? 1 : std::uint64_t{1} << ((i - kSub) / kSub);
    }

private:
    template <class T>
    static void Bump(std::atomic<T>& a)
    {
        a.store(a.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    std::array<std::atomic<std::uint32_t>, kBuckets> buckets_{};
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> max_{0};
};
