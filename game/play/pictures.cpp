#include "play/pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "win/regular_file.h"

namespace {

// Far beyond any picture of the game; a larger file is not decoded.
constexpr std::size_t kMaxPictureBytes = 64 * 1024 * 1024;

// The picture in BGR, or an empty one when it does not decode whole. The
// picture library decodes PNG and JPEG with the same libraries as OpenCV's
// codecs, pixel for pixel; those codecs would load a hundred more shared
// libraries (the formats of every kind of image) with the program.
cv::Mat Decode(const std::string& bytes)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The rows decoded: a file cut short may close without an error, its
    // picture partly filled.
    int rows = 0;
    g_signal_connect(
        loader, "area-updated",
        G_CALLBACK(+[](GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer done) {
            int& r = *static_cast<int*>(done);
            r = std::max(r, y + height);
        }),
        &rows);
    bool whole = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                         bytes.size(), nullptr);
    // A loader must be closed, even a failed one.
    whole = gdk_pixbuf_loader_close(loader, nullptr) && whole;
    GdkPixbuf* pixbuf = whole ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr && rows < gdk_pixbuf_get_height(pixbuf))
        pixbuf = nullptr;
    cv::Mat picture;
    if (pixbuf != nullptr && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const cv::Mat rgb(gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_width(pixbuf),
                          CV_8UC(channels), const_cast<guint8*>(gdk_pixbuf_read_pixels(pixbuf)),
                          static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)));
        if (channels == 3)
            cv::cvtColor(rgb, picture, cv::COLOR_RGB2BGR);
        else if (channels == 4)
            cv::cvtColor(rgb, picture, cv::COLOR_RGBA2BGR);  // the colours, as they are
    }
    g_object_unref(loader);
    return picture;
}

}  // namespace

cv::Mat LoadPicture(const std::string& name, bool turned)
{
    // Read by us, not by the decoder, so that only a regular file is opened
    // and never in a way that blocks; a missing picture is an expected case,
    // not worth the decoder's warning.
    std::string bytes;
    if (ReadRegularFile("images/" + name, kMaxPictureBytes, &bytes) != FileRead::Ok ||
        bytes.empty())
        return {};
    // A damaged picture shows as a missing one.
    cv::Mat picture = Decode(bytes);
    if (turned && !picture.empty())
        cv::flip(picture, picture, -1);
    return picture;
}
