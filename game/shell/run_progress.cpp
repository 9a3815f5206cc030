#include "shell/run_progress.h"

#include <unistd.h>

#include <algorithm>

RunProgress::RunProgress(const CFrameCounter* counter, long frames, std::string record,
                         std::FILE* out)
    : counter_(counter), frames_(frames), out_(out)
{
    if (counter_ == nullptr || !::isatty(::fileno(out_)))
        return;
    if (record.empty())
        std::fprintf(out_, "orvex: playing %ld frames headless\n", frames_);
    else
        std::fprintf(out_,
                     "orvex: playing %ld frames headless; at the end the recording is in %s\n",
                     frames_, record.c_str());
    tick_ = g_timeout_add_seconds(1, Tick, this);
}

RunProgress::~RunProgress()
{
    if (tick_ == 0)
        return;
    g_source_remove(tick_);
    Print();
    std::fputc('\n', out_);
    std::fflush(out_);
}

gboolean RunProgress::Tick(gpointer self)
{
    static_cast<RunProgress*>(self)->Print();
    return G_SOURCE_CONTINUE;
}

void RunProgress::Print()
{
    // Rewritten in place: the cursor goes back to the line's start, and the
    // count only grows, so nothing of an earlier line is left over. A frame
    // or two past the last, on their way while the run stops, are not the
    // run's.
    std::fprintf(out_, "\rorvex: %ld of %ld frames", std::min(counter_->Frames(), frames_),
                 frames_);
    std::fflush(out_);
}
