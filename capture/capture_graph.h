// The capture graph's parts: building it (graph_build.cpp), running and
// stopping it (graph_run.cpp), and its events and the replugging of its
// device (graph_events.cpp), all over the capture record.
#pragma once

#include "capture_record.h"

// The graph-building steps, in the order a build runs them.
HRESULT orvexInitDirectShow();
HRESULT orvexMakeSourceFilter();
HRESULT orvexCreateGraph();
HRESULT orvexInitVideoWindow();
// The four steps; the first failure is reported with its step's name.
HRESULT orvexBuildGraph();
// Tears the graph down; the state becomes no graph.
void orvexReleaseDirectShow();
// Takes every filter downstream of filter out of the graph, the farthest
// first.
void orvexRemoveDownstream(IBaseFilter* filter);

// Stops the graph once no frame is inside the filter stack (frames arriving
// meanwhile pass unfiltered). A filter that holds its frame too long would
// make the stop wait for ever: the graph is then abandoned, torn down as far
// as the library is concerned, and reported; false.
bool orvexStopGraph();
// The graph half and the filter half of stopping; the state becomes ready.
// False when the graph was abandoned: no filter is stopped, as one of them
// is still in its frame.
bool orvexStopGraphAndFilters();

// The graph's events reach the library's own handler (true) or nowhere.
void orvexListenToGraph(bool listen);
// A video input device was plugged in: capture stopped by its device's
// fault is built and started again.
void orvexOnDeviceArrival();
