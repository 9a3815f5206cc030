/*
 * Runs GStreamer's initialisation at most once per process and remembers whether it worked.
 */
#include "dshow/base/gst_support.h"

bool EnsureGstreamer()
{
    static bool ok = [] {
        GError* error = nullptr;
        bool done = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        return done;
    }();
    return ok;
}
