// Filter and graph states over GStreamer states.
#include "dshow/base/pipeline_state.h"

namespace {

// Every state below PAUSED (READY, NULL or VOID_PENDING) reads as stopped.
FILTER_STATE FilterStateOf(GstState state)
{
    return state == GST_STATE_PLAYING  ? State_Running
           : state == GST_STATE_PAUSED ? State_Paused
                                       : State_Stopped;
}

GstState GstStateOf(FILTER_STATE state)
{
    switch (state) {
        case State_Running:
            return GST_STATE_PLAYING;
        case State_Paused:
            return GST_STATE_PAUSED;
        case State_Stopped:
            break;
    }
    // Stopped, and any value outside the enum, goes to READY, not NULL.
    return GST_STATE_READY;
}

}  // namespace

FILTER_STATE ElementFilterState(GstElement* element, std::uint64_t milliseconds)
{
    GstState current = GST_STATE_NULL;
    // The wait goes to GStreamer in nanoseconds. A null element keeps GST_STATE_NULL, which reads
    // as stopped.
    if (element)
        gst_element_get_state(element, &current, nullptr, GstClockTime(milliseconds) * GST_MSECOND);
    return FilterStateOf(current);
}

HRESULT SetElementFilterState(GstElement* element, FILTER_STATE state)
{
    if (element == nullptr)
        return E_UNEXPECTED;
    // ASYNC and NO_PREROLL results count as success. Only an outright failure gives E_FAIL.
    return gst_element_set_state(element, GstStateOf(state)) == GST_STATE_CHANGE_FAILURE ? E_FAIL
                                                                                         : S_OK;
}
