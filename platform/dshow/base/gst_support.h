// What the GStreamer side of the platform shares; never included by the
// system's own code.
#pragma once

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include "dshow/base/media_types.h"

// Initialises GStreamer once; false when it cannot be.
bool EnsureGstreamer();

// The media type of one caps structure (fixed or not; fields that are not
// fixed read as 0).
void MediaTypeFromStructure(const GstStructure* s, CMediaType* mt);

// Caps narrowed to what a peer's filter allows, in the filter's order of
// preference. Takes the reference of caps and returns one.
inline GstCaps* NarrowToFilter(GstCaps* caps, GstCaps* filter)
{
    if (filter == nullptr)
        return caps;
    GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    return both;
}

// The times of a buffer from a live source that stamps its own frames: the
// base source holds each buffer until the clock reaches its stamp, which
// paces the source.
inline void LiveSourceTimes(GstBaseSrc* src, GstBuffer* buffer, GstClockTime* start,
                            GstClockTime* end)
{
    *start = *end = GST_CLOCK_TIME_NONE;
    if (gst_base_src_is_live(src) && GST_BUFFER_PTS_IS_VALID(buffer)) {
        *start = GST_BUFFER_PTS(buffer);
        *end = *start + GST_BUFFER_DURATION(buffer);
    }
}
