#include "play/pictures.h"

#include <opencv2/imgcodecs.hpp>

#include "win/regular_file.h"

namespace {

// Far beyond any picture of the game; a larger file is not decoded.
constexpr std::size_t kMaxPictureBytes = 64 * 1024 * 1024;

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
    cv::Mat picture;
    try {
        picture = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()),
                               cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};  // a damaged picture shows as a missing one
    }
    if (turned && !picture.empty())
        cv::flip(picture, picture, -1);
    return picture;
}
