// A Motion-JPEG camera played from a file of JPEG pictures laid one after
// another: a live push source that hands each picture on as it is, one
// buffer per frame, at the format's rate, from the first picture again after
// the last. The file is read whole when the element is made, so nothing on
// the streaming thread waits for the disk.
#include <gst/base/gstpushsrc.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dshow/base/gst_support.h"
#include "dshow/devices/virtual/source_elements.h"
#include "win/regular_file.h"

namespace {

// Markers without a length: TEM and the restart markers.
bool Standalone(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Start of frame: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool StartOfFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads the picture whose SOI is at data[start]. true with *end just past
// its EOI, the size from its frame header, and at least one scan.
bool ReadPicture(const std::uint8_t* data, std::size_t size, std::size_t start, std::size_t* end,
                 int* width, int* height)
{
    std::size_t p = start + 2;
    bool scanned = false;
    *width = *height = 0;
    while (p < size) {
        if (data[p] != 0xFF)
            return false;
        while (p < size && data[p] == 0xFF) ++p;  // fill bytes
        if (p == size)
            return false;
        const std::uint8_t marker = data[p++];
        if (marker == 0xD9) {
            *end = p;
            return scanned && *width > 0 && *height > 0;
        }
        if (Standalone(marker))
            continue;
        if (marker == 0xD8 || size - p < 2)
            return false;
        const std::size_t length = std::size_t(data[p]) << 8 | data[p + 1];
        if (length < 2 || size - p < length)
            return false;
        if (StartOfFrame(marker)) {
            if (length < 7)
                return false;
            *height = data[p + 3] << 8 | data[p + 4];
            *width = data[p + 5] << 8 | data[p + 6];
        }
        p += length;
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker: an 0xFF that is not
            // stuffing (FF 00), a restart marker or a fill byte.
            while (p + 1 < size &&
                   !(data[p] == 0xFF && data[p + 1] != 0x00 && data[p + 1] != 0xFF &&
                     !(data[p + 1] >= 0xD0 && data[p + 1] <= 0xD7)))
                ++p;
            if (p + 1 >= size)
                return false;
            scanned = true;
        }
    }
    return false;
}

struct OrvexMjpegSrc {
    GstPushSrc parent;
    std::vector<GstBuffer*>* pictures;  // owned; made before the element joins a pipeline
    int width, height, fps;
    guint64 frame;
};

struct OrvexMjpegSrcClass {
    GstPushSrcClass parent;
};

G_DEFINE_TYPE(OrvexMjpegSrc, orvex_mjpeg_src, GST_TYPE_PUSH_SRC)

OrvexMjpegSrc* Self(gpointer p)
{
    return reinterpret_cast<OrvexMjpegSrc*>(p);
}

GstCaps* GetCaps(GstBaseSrc* src, GstCaps* filter)
{
    OrvexMjpegSrc* self = Self(src);
    if (self->pictures == nullptr)
        return gst_pad_get_pad_template_caps(GST_BASE_SRC_PAD(src));
    GstCaps* caps = gst_caps_new_simple("image/jpeg", "parsed", G_TYPE_BOOLEAN, TRUE, "width",
                                        G_TYPE_INT, self->width, "height", G_TYPE_INT, self->height,
                                        "framerate", GST_TYPE_FRACTION, self->fps, 1,
                                        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    return NarrowToFilter(caps, filter);
}

gboolean Start(GstBaseSrc* src)
{
    Self(src)->frame = 0;
    return TRUE;
}

GstFlowReturn Create(GstPushSrc* src, GstBuffer** out)
{
    OrvexMjpegSrc* self = Self(src);
    if (self->pictures == nullptr || self->pictures->empty())
        return GST_FLOW_NOT_NEGOTIATED;
    // The picture's memory is shared, not copied; the buffer's times are its
    // own.
    GstBuffer* picture = (*self->pictures)[self->frame % self->pictures->size()];
    GstBuffer* buffer = gst_buffer_copy(picture);
    if (buffer == nullptr)
        return GST_FLOW_ERROR;
    const auto rate = static_cast<guint64>(self->fps);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(self->frame, GST_SECOND, rate);
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(self->frame + 1, GST_SECOND, rate) - GST_BUFFER_PTS(buffer);
    GST_BUFFER_OFFSET(buffer) = self->frame;
    GST_BUFFER_OFFSET_END(buffer) = self->frame + 1;
    ++self->frame;
    *out = buffer;
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    if (auto* pictures = Self(object)->pictures) {
        for (GstBuffer* b : *pictures) gst_buffer_unref(b);
        delete pictures;
    }
    Self(object)->pictures = nullptr;
    G_OBJECT_CLASS(orvex_mjpeg_src_parent_class)->finalize(object);
}

void orvex_mjpeg_src_class_init(OrvexMjpegSrcClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Motion-JPEG file camera", "Source/Video",
                                          "JPEG pictures from a file, as a camera delivers them",
                                          "Orvex");
    static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
        "src", GST_PAD_SRC, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("image/jpeg, width=[1,4096], height=[1,4096], framerate=[1/1,240/1]"));
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->get_caps = GetCaps;
    base->start = Start;
    base->get_times = LiveSourceTimes;
    GST_PUSH_SRC_CLASS(klass)->create = Create;
}

void orvex_mjpeg_src_init(OrvexMjpegSrc* self)
{
    self->pictures = nullptr;
    self->width = self->height = 0;
    self->fps = 30;
    self->frame = 0;
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
}

}  // namespace

std::vector<JpegPicture> FindJpegPictures(const std::uint8_t* data, std::size_t size)
{
    std::vector<JpegPicture> pictures;
    std::size_t i = 0;
    while (size >= 2 && i < size - 1) {
        if (data[i] != 0xFF || data[i + 1] != 0xD8) {
            ++i;
            continue;
        }
        std::size_t end = 0;
        int width = 0, height = 0;
        if (ReadPicture(data, size, i, &end, &width, &height)) {
            pictures.push_back({i, end - i, width, height});
            i = end;
        } else {
            i += 2;  // not a whole picture: look for the next start
        }
    }
    return pictures;
}

GstElement* MakeMjpegFileElement(const std::string& path, int width, int height, int fps)
{
    if (width < 1 || height < 1 || width > kMaxVirtualFrameSide || height > kMaxVirtualFrameSide ||
        fps < 1 || fps > kMaxVirtualFps || !EnsureGstreamer())
        return nullptr;
    auto* bytes = new std::string;
    if (ReadRegularFile(path, kMaxMjpegFileBytes, bytes) != FileRead::Ok || bytes->empty()) {
        delete bytes;
        return nullptr;
    }
    // Every picture's buffer is a view of the one block of the file's bytes.
    GstBuffer* whole = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, bytes->data(), bytes->size(), 0, bytes->size(), bytes,
        [](gpointer p) { delete static_cast<std::string*>(p); });
    auto pictures = std::make_unique<std::vector<GstBuffer*>>();
    for (const JpegPicture& p :
         FindJpegPictures(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
        if (p.width == width && p.height == height)
            pictures->push_back(
                gst_buffer_copy_region(whole, GST_BUFFER_COPY_MEMORY, p.offset, p.length));
    gst_buffer_unref(whole);
    if (pictures->empty())
        return nullptr;
    GstElement* element = GST_ELEMENT(g_object_new(orvex_mjpeg_src_get_type(), nullptr));
    OrvexMjpegSrc* self = Self(element);
    self->pictures = pictures.release();
    self->width = width;
    self->height = height;
    self->fps = fps;
    return element;
}
