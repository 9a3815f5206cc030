// Which compressed formats this machine can turn into pictures, and with
// what: the capture graph builder puts the decoder behind the source, the
// format page marks the formats that no decoder here takes.
#pragma once

#include <string>

#include "dshow/dshow.h"

// The caps of H.264 as cameras send it.
inline constexpr const char* kH264CameraCaps =
    "video/x-h264,stream-format=byte-stream,alignment=au";

// The element that decodes H.264 here: the video decoder of the highest
// rank (marginal or above) that takes the byte stream cameras send, as the
// registry ranks them now; empty when none is installed. Looked up afresh
// on each call: cheap next to building a graph, and it follows a rank the
// user or a test changed.
COM_API std::string H264DecoderName();

// The pipeline description of the H.264 decoder filter: the parser, which
// fills in caps a camera leaves incomplete and gathers a picture's units
// into one buffer, then the decoder. Empty when H264DecoderName() is.
COM_API std::string H264DecoderDescription();

// Frames of this subtype can be brought to raw video here: the raw formats
// GStreamer converts, Motion-JPEG, DV, and H.264 while a decoder for it is
// installed.
COM_API bool SubtypePlayable(const GUID& subtype);
