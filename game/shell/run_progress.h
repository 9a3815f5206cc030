// Where a long headless run is, for a player watching a terminal: at the
// start, what the run will do and what it does at its end; then, once a
// second, the frames done of all, on one line rewritten in place. Nothing at
// all when standard error is not a terminal (a log, a pipe, a test).
#pragma once

#include <glib.h>

#include <cstdio>
#include <string>

#include "shell/frame_counter.h"

class RunProgress {
public:
    // counter: the run's frame counter (the run's length), or null for a
    // run without one; record: the recording's file, or empty.
    RunProgress(const CFrameCounter* counter, long frames, std::string record,
                std::FILE* out = stderr);
    // Ends the progress line, with the count where the run stopped.
    ~RunProgress();

    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

private:
    static gboolean Tick(gpointer self);
    void Print();

    const CFrameCounter* counter_;
    const long frames_;
    std::FILE* out_;
    guint tick_ = 0;
};
