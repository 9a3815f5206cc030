// The recording of a run: one streamable Matroska file of Motion-JPEG
// frames, fed by the video outputs that record (video_output.h), one after
// the other. A graph that is stopped and run again (the video going full
// screen and back), or rebuilt with a new renderer (another device), goes on
// in the same file: each output's frames are stamped to follow the frames
// already written, at the size of the first frame. Never included by the
// system's own code.
//
// A recording belongs to a naming of its file: naming a file (or none)
// finishes the recording before, and the first output that starts after the
// naming creates the file. Finishing writes the last frame and flushes the
// file to the disk; a stop flushes what is written so far. A recording that
// ended (its upstream ended, writing failed, or it was finished) takes no
// more frames until a file is named again.
#pragma once

#include <gst/gst.h>

#include <string>

namespace recording {

// Finishes the current recording and names the file of the next one (empty:
// none).
void Name(const std::string& path);
// The named file (empty: none).
std::string NamedPath();

// An output about to start, to record to path (the file named when it was
// made): the file is created if this naming has none yet. False, with an
// error posted on output, when it cannot be.
bool Begin(GstElement* output, const std::string& path);
// The output stopped (or is going): it feeds no more frames, and what was
// written is flushed to the disk.
void Pause(GstElement* output);
// A frame from output. False when the frame is not of the recording's size:
// the output should scale to Size().
bool Push(GstElement* output, GstSample* sample);
// The recording's frame size, once its first frame came.
bool Size(int* width, int* height);
// Upstream ended: the file's data ends here.
void EndOfStream(GstElement* output);
// Ends the recording's file (bounded by a second). The file takes no more
// frames until it is named again: a finished recording is never written over.
void Finish();

// The frames in the file of the current (or last) recording: those
// followed by more data, and the last one once the file holds all of it.
long Frames();

}  // namespace recording
