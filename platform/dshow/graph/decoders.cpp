// The decoders of compressed camera formats, found in GStreamer's registry.
#include "dshow/graph/decoders.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include "dshow/base/gst_support.h"
#include "dshow/base/media_types.h"

namespace {

// The factory can take caps on one of its sink pad templates.
bool TakesCaps(GstElementFactory* factory, GstCaps* caps)
{
    for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
        if (tmpl->direction != GST_PAD_SINK)
            continue;
        GstCaps* accepted = gst_static_caps_get(&tmpl->static_caps);
        const bool ok = gst_caps_can_intersect(accepted, caps);
        gst_caps_unref(accepted);
        if (ok)
            return true;
    }
    return false;
}

}  // namespace

std::string H264DecoderName()
{
    if (!EnsureGstreamer())
        return {};
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_MARGINAL);
    decoders = g_list_sort(decoders, gst_plugin_feature_rank_compare_func);
    GstCaps* h264 = gst_caps_from_string(kH264CameraCaps);
    std::string name;
    for (GList* d = decoders; d && name.empty(); d = d->next) {
        auto* factory = GST_ELEMENT_FACTORY(d->data);
        if (TakesCaps(factory, h264))
            name = GST_OBJECT_NAME(factory);
    }
    gst_caps_unref(h264);
    gst_plugin_feature_list_free(decoders);
    return name;
}

std::string H264DecoderDescription()
{
    const std::string decoder = H264DecoderName();
    if (decoder.empty())
        return {};
    GstElementFactory* parser = gst_element_factory_find("h264parse");
    if (parser == nullptr)
        return decoder;
    gst_object_unref(parser);
    return "h264parse ! " + decoder;
}

bool SubtypePlayable(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_H264)
        return !H264DecoderName().empty();
    for (const GUID& known : {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB565,
                              MEDIASUBTYPE_RGB555, MEDIASUBTYPE_MJPG, MEDIASUBTYPE_dvsd})
        if (subtype == known)
            return true;
    // Any other raw format GStreamer knows by its four characters.
    return EnsureGstreamer() &&
           gst_video_format_from_string(SubtypeName(subtype).c_str()) != GST_VIDEO_FORMAT_UNKNOWN;
}
