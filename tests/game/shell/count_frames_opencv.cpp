// Prints how many frames OpenCV's video reader gets from a recording, read
// one after the other until the reader stops; -1 when it cannot open it.
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s VIDEO\n", argv[0]);
        return 2;
    }
    cv::VideoCapture video(argv[1], cv::CAP_FFMPEG);
    if (!video.isOpened()) {
        std::printf("-1\n");
        return 1;
    }
    long frames = 0;
    cv::Mat frame;
    while (video.read(frame) && !frame.empty()) ++frames;
    std::printf("%ld\n", frames);
    return 0;
}
