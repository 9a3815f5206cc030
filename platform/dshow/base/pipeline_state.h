// How the states of filters and of the graph stand for GStreamer states:
// running is PLAYING, paused is PAUSED, anything lower is stopped. A filter
// told to stop goes to READY; the graph's pipeline goes on down to NULL (see
// CFilterGraph::Stop). Never included by the system's own code.
#pragma once

#include <gst/gst.h>

#include <cstdint>

#include "dshow/dshow.h"

// The state element is in, after waiting up to milliseconds for a change in
// progress to end. A null element is stopped.
FILTER_STATE ElementFilterState(GstElement* element, std::uint64_t milliseconds);

// Changes element to the GStreamer state standing for state. E_UNEXPECTED
// for a null element, E_FAIL when the element cannot change.
HRESULT SetElementFilterState(GstElement* element, FILTER_STATE state);
