// "orvexjpegdec": decodes Motion-JPEG frames straight to packed BGR rows,
// the format the frame tap takes. The stock decoder hands out planar YUV,
// which a converter then turns into BGR: a pass over every pixel and a copy
// of the frame that the decoder's own colour conversion makes needless.
// A frame that does not decode (a camera's cut-off or damaged picture) is
// dropped, and capture goes on with the next. With "bottom-up" set the rows
// are written last first, as the frame tap wants them, which spares the
// frame converter its own pass turning them. With "scale" set to 2, 4 or 8
// the picture is decoded at that fraction of its size by the decoder's own
// reduced transform, far less work than decoding it whole and scaling it
// after.
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "dshow/base/gst_support.h"
#include "dshow/graph/element_filters.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

struct OrvexJpegDecoder {
    GstBaseTransform parent;
    jpeg_decompress_struct* decoder;  // made at start
    ErrorManager* errors;
    GstVideoInfo out;
    std::vector<JSAMPROW>* rows;
    gboolean bottomUp;
    int scale;  // 1, 2, 4 or 8; fixed before negotiation
};

enum { kPropBottomUp = 1, kPropScale };
struct OrvexJpegDecoderClass {
    GstBaseTransformClass parent;
};

G_DEFINE_TYPE(OrvexJpegDecoder, orvex_jpeg_decoder, GST_TYPE_BASE_TRANSFORM)

OrvexJpegDecoder* Self(gpointer p)
{
    return reinterpret_cast<OrvexJpegDecoder*>(p);
}

GstStaticPadTemplate g_sink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("image/jpeg, width=(int)[1,4096], height=(int)[1,4096]"));
GstStaticPadTemplate g_src =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/x-raw, format=(string)BGR, width=(int)[1,4096], "
                                            "height=(int)[1,4096]"));

void EscapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

// The library's warnings about damaged data would go to standard error.
void Quiet(j_common_ptr) {}

// libjpeg's output size at 1/scale: rounded up.
int Reduced(int side, int scale)
{
    return (side + scale - 1) / scale;
}

// A width or height on the other side: reduced towards the decoded frames,
// every size that reduces to it towards the pictures.
void SetSide(GstStructure* to, const char* field, const GValue* v, int scale, bool decoded)
{
    int lo, hi;
    if (G_VALUE_HOLDS_INT(v)) {
        lo = hi = g_value_get_int(v);
    } else if (GST_VALUE_HOLDS_INT_RANGE(v)) {
        lo = gst_value_get_int_range_min(v);
        hi = gst_value_get_int_range_max(v);
    } else {
        gst_structure_set_value(to, field, v);
        return;
    }
    if (decoded) {
        lo = Reduced(lo, scale);
        hi = Reduced(hi, scale);
    } else {
        lo = (lo - 1) * scale + 1;
        hi = hi * scale;
    }
    if (lo == hi)
        gst_structure_set(to, field, G_TYPE_INT, lo, nullptr);
    else
        gst_structure_set(to, field, GST_TYPE_INT_RANGE, lo, hi, nullptr);
}

// The same size (reduced by the scale) and rate on the other side, in the
// other format.
GstCaps* TransformCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter)
{
    const int scale = Self(trans)->scale;
    const bool toDecoded = direction == GST_PAD_SINK;
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        GstStructure* t = gst_structure_new_empty(toDecoded ? "video/x-raw" : "image/jpeg");
        for (const char* field : {"width", "height"})
            if (const GValue* v = gst_structure_get_value(s, field))
                SetSide(t, field, v, scale, toDecoded);
        for (const char* field : {"framerate", "pixel-aspect-ratio"})
            if (const GValue* v = gst_structure_get_value(s, field))
                gst_structure_set_value(t, field, v);
        if (toDecoded)
            gst_structure_set(t, "format", G_TYPE_STRING, "BGR", nullptr);
        gst_caps_append_structure(result, t);
    }
    return NarrowToFilter(result, filter);
}

gboolean SetCaps(GstBaseTransform* trans, GstCaps*, GstCaps* outcaps)
{
    return gst_video_info_from_caps(&Self(trans)->out, outcaps);
}

gboolean TransformSize(GstBaseTransform* trans, GstPadDirection direction, GstCaps*, gsize,
                       GstCaps*, gsize* othersize)
{
    if (direction != GST_PAD_SINK)
        return FALSE;
    *othersize = GST_VIDEO_INFO_SIZE(&Self(trans)->out);
    return TRUE;
}

gboolean Start(GstBaseTransform* trans)
{
    OrvexJpegDecoder* self = Self(trans);
    self->errors = new ErrorManager{};
    self->decoder = new jpeg_decompress_struct{};
    self->rows = new std::vector<JSAMPROW>;
    self->decoder->err = jpeg_std_error(&self->errors->base);
    self->errors->base.error_exit = EscapeOnError;
    self->errors->base.output_message = Quiet;
    jpeg_create_decompress(self->decoder);
    return TRUE;
}

gboolean Stop(GstBaseTransform* trans)
{
    OrvexJpegDecoder* self = Self(trans);
    if (self->decoder)
        jpeg_destroy_decompress(self->decoder);
    delete self->decoder;
    delete self->errors;
    delete self->rows;
    self->decoder = nullptr;
    self->errors = nullptr;
    self->rows = nullptr;
    return TRUE;
}

// Decodes one picture into rows already laid out; false when it does not
// decode or is not of the size. Nothing here has a destructor: the library
// leaves by longjmp on an error.
bool Decode(OrvexJpegDecoder* self, const guint8* data, gsize size, JSAMPROW* rows, int width,
            int height)
{
    jpeg_decompress_struct* d = self->decoder;
    if (setjmp(self->errors->escape)) {
        jpeg_abort_decompress(d);
        return false;
    }
    jpeg_mem_src(d, data, static_cast<unsigned long>(size));
    jpeg_read_header(d, TRUE);
    const int scale = self->scale;
    if (Reduced(static_cast<int>(d->image_width), scale) != width ||
        Reduced(static_cast<int>(d->image_height), scale) != height) {
        jpeg_abort_decompress(d);
        return false;
    }
    d->scale_num = 1;
    d->scale_denom = static_cast<unsigned>(scale);
    d->out_color_space = JCS_EXT_BGR;
    d->dct_method = JDCT_IFAST;
    d->do_fancy_upsampling = FALSE;
    jpeg_start_decompress(d);
    while (d->output_scanline < d->output_height)
        jpeg_read_scanlines(d, rows + d->output_scanline, d->output_height - d->output_scanline);
    jpeg_finish_decompress(d);
    return true;
}

GstFlowReturn Transform(GstBaseTransform* trans, GstBuffer* in, GstBuffer* out)
{
    OrvexJpegDecoder* self = Self(trans);
    if (self->decoder == nullptr)
        return GST_FLOW_NOT_NEGOTIATED;
    const int width = GST_VIDEO_INFO_WIDTH(&self->out);
    const int height = GST_VIDEO_INFO_HEIGHT(&self->out);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&self->out, 0);
    GstMapInfo src, dst;
    if (!gst_buffer_map(in, &src, GST_MAP_READ))
        return GST_FLOW_ERROR;
    if (!gst_buffer_map(out, &dst, GST_MAP_WRITE)) {
        gst_buffer_unmap(in, &src);
        return GST_FLOW_ERROR;
    }
    bool decoded = false;
    if (dst.size >= static_cast<gsize>(stride) * height) {
        self->rows->resize(height);
        for (int y = 0; y < height; ++y)
            (*self->rows)[y] =
                dst.data +
                static_cast<std::ptrdiff_t>(self->bottomUp ? height - 1 - y : y) * stride;
        decoded = Decode(self, src.data, src.size, self->rows->data(), width, height);
    }
    gst_buffer_unmap(out, &dst);
    gst_buffer_unmap(in, &src);
    return decoded ? GST_FLOW_OK : GST_BASE_TRANSFORM_FLOW_DROPPED;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    if (id == kPropBottomUp) {
        Self(object)->bottomUp = g_value_get_boolean(value);
    } else if (id == kPropScale) {
        // Only what libjpeg reduces by in its transform: 1, 2, 4, 8.
        const int scale = g_value_get_int(value);
        Self(object)->scale = scale >= 8 ? 8 : scale >= 4 ? 4 : scale >= 2 ? 2 : 1;
    } else {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    if (id == kPropBottomUp)
        g_value_set_boolean(value, Self(object)->bottomUp);
    else if (id == kPropScale)
        g_value_set_int(value, Self(object)->scale);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void orvex_jpeg_decoder_class_init(OrvexJpegDecoderClass* klass)
{
    auto* object = G_OBJECT_CLASS(klass);
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    g_object_class_install_property(
        object, kPropBottomUp,
        g_param_spec_boolean("bottom-up", "Bottom up", "Write the rows last first", FALSE,
                             GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        object, kPropScale,
        g_param_spec_int("scale", "Scale", "Decode at 1/scale of the size (1, 2, 4 or 8)", 1, 8, 1,
                         GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &g_sink);
    gst_element_class_add_static_pad_template(element, &g_src);
    gst_element_class_set_static_metadata(element, "Orvex Motion-JPEG decoder",
                                          "Codec/Decoder/Image",
                                          "Decodes JPEG pictures to packed BGR", "Orvex");
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->transform_caps = TransformCaps;
    base->set_caps = SetCaps;
    base->transform_size = TransformSize;
    base->start = Start;
    base->stop = Stop;
    base->transform = Transform;
    base->passthrough_on_same_caps = FALSE;
}

void orvex_jpeg_decoder_init(OrvexJpegDecoder* self)
{
    self->decoder = nullptr;
    self->errors = nullptr;
    self->rows = nullptr;
    self->bottomUp = FALSE;
    self->scale = 1;
    gst_video_info_init(&self->out);
}

}  // namespace

void RegisterJpegDecoder()
{
    static const bool registered =
        gst_element_register(nullptr, "orvexjpegdec", GST_RANK_NONE, orvex_jpeg_decoder_get_type());
    (void)registered;
}
