// A recording read back as a player would: through a demuxer and a JPEG
// decoder, with its frames counted and their stamps checked.
#pragma once

#include <gst/gst.h>

#include <string>

struct RecordedVideo {
    int frames = 0;
    int width = 0, height = 0;  // of the first frame
    bool complete = false;      // the decoder reached the end without an error
    std::string error;          // the decoder's error, if any
    bool increasing = true;     // every frame stamped after the one before
    GstClockTime span = 0;      // from the first frame's stamp to the last's

    // Reads the file through matroskademux and jpegdec; bounded by 10 s.
    static RecordedVideo Read(const std::string& path)
    {
        gst_init(nullptr, nullptr);
        RecordedVideo v;
        GError* error = nullptr;
        const std::string line = "filesrc location=\"" + path +
                                 "\" ! matroskademux ! jpegdec ! fakesink name=sink "
                                 "signal-handoffs=true sync=false";
        GstElement* p = gst_parse_launch(line.c_str(), &error);
        if (error) {
            v.error = error->message;
            g_error_free(error);
            return v;
        }
        struct Seen {
            RecordedVideo* v;
            GstClockTime first = GST_CLOCK_TIME_NONE, last = GST_CLOCK_TIME_NONE;
        } seen{&v};
        GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "sink");
        g_signal_connect(
            sink, "handoff",
            G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
                auto* s = static_cast<Seen*>(data);
                const GstClockTime pts = GST_BUFFER_PTS(buffer);
                if (s->v->frames++ == 0) {
                    GstCaps* caps = gst_pad_get_current_caps(pad);
                    GstStructure* st = gst_caps_get_structure(caps, 0);
                    gst_structure_get_int(st, "width", &s->v->width);
                    gst_structure_get_int(st, "height", &s->v->height);
                    gst_caps_unref(caps);
                    s->first = pts;
                } else if (!GST_CLOCK_TIME_IS_VALID(pts) || pts <= s->last) {
                    s->v->increasing = false;
                }
                s->last = pts;
                if (GST_CLOCK_TIME_IS_VALID(s->first) && GST_CLOCK_TIME_IS_VALID(pts))
                    s->v->span = pts - s->first;
            }),
            &seen);
        gst_element_set_state(p, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(p);
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        v.complete = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
        if (m && !v.complete) {
            GError* e = nullptr;
            gst_message_parse_error(m, &e, nullptr);
            v.error = e ? e->message : "an error";
            if (e)
                g_error_free(e);
        }
        if (m)
            gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(p);
        return v;
    }
};
