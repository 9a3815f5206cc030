// Draws the game's pictures into one folder: the title, the backdrop of the
// end-of-game tally, the nineteen target pictures painted into the player's
// silhouette, and the eleven flying sprites. Everything is drawn from shapes,
// gradients and seeded noise, so a rerun writes the same files.
//
//   make_pictures <output folder>
//
// The game loads each file in colour and turns it by half a turn itself, so
// everything here is drawn upright, as a person looks at it.
//
// Each family of pictures has its own file (title_pictures, portrait_pictures,
// flag_pictures, sprite_pictures), all drawn with the kit in painting.h; this
// file names the pictures, writes them and checks them as the game reads them.

#include "flag_pictures.h"
#include "portrait_pictures.h"
#include "sprite_pictures.h"
#include "title_pictures.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace pictures {
namespace {

using cv::Mat;
using cv::Scalar;
using cv::Size;

// ---- writing and checking ----------------------------------------------------------

struct Picture {
    std::string name;
    std::function<Mat()> draw;
};

// A flag with folds in the cloth; each flag gets its own seed.
std::function<Mat()> Waving(Mat (*flag)(), uint64_t seed)
{
    return [flag, seed] {
        Mat img = flag();
        Cloth(img, seed);
        return img;
    };
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Write(const std::filesystem::path& folder, const std::string& name, const Mat& img)
{
    std::vector<int> params;
    if (EndsWith(name, ".jpg"))
        params = {cv::IMWRITE_JPEG_QUALITY, 92};
    if (EndsWith(name, ".png"))
        params = {cv::IMWRITE_PNG_COMPRESSION, 9};
    const std::string path = (folder / name).string();
    if (!cv::imwrite(path, img, params)) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Reads a written file back the way the game does and checks what the game
// relies on. Returns an empty string when all is well.
std::string Check(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path path = folder / name;
    std::ifstream in(path, std::ios::binary);
    unsigned char magic[4] = {};
    in.read(reinterpret_cast<char*>(magic), 4);
    const bool png = magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G';
    const bool jpeg = magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
    if (EndsWith(name, ".png") != png || EndsWith(name, ".jpg") != jpeg)
        return "format does not match its name";

    const Mat img = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (img.empty() || img.channels() != 3)
        return "does not load in colour";

    if (name.rfind("sprite", 0) == 0) {
        if (img.cols > 60)
            return "sprite wider than 60 pixels";
        if (img.rows < 20 || img.rows > 60)
            return "sprite height out of range";
        int black = 0, murky = 0;
        for (int r = 0; r < img.rows; ++r)
            for (int c = 0; c < img.cols; ++c) {
                const cv::Vec3b px = img.at<cv::Vec3b>(r, c);
                const int m = std::max({px[0], px[1], px[2]});
                black += m == 0;
                murky += m > 0 && m < kSpriteDarkest;
            }
        if (murky > 0)
            return "near-black pixels that would show as dirt";
        if (black < int(img.total() / 4))
            return "too little see-through ground";
        if (black == int(img.total()))
            return "empty";
    }
    if (name == "Kragmoor.png" && img.size() != Size(640, 480))
        return "title is not 640 x 480";
    if (name == "gameover.png") {
        if (img.size() != kGameOverSize)
            return "unexpected size";
        // The tally's widest lines, as the game writes them, must fit across,
        // and all sixteen rows must stay inside the quiet band even when the
        // line step is taken generously as text height plus descent.
        int smallBase = 0, largeBase = 0;
        const Size small = cv::getTextSize(
            " you killed     99999 civilian(s)................................--> 10x_bonus = "
            "9999999",
            cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &smallBase);
        const Size large = cv::getTextSize(" your score............................--> 99999999",
                                           cv::FONT_HERSHEY_SIMPLEX, 1.0, 2, &largeBase);
        if (std::max(small.width, large.width) > img.cols - 40)
            return "tally lines do not fit";
        const int step = small.height + smallBase;
        const int lastRow = 100 + 15 * step + smallBase + largeBase;
        if (100 - small.height < kTallyTop || lastRow > kTallyBottom)
            return "tally runs outside the quiet band";
        Mat grey;
        cv::cvtColor(img.rowRange(kTallyTop, kTallyBottom), grey, cv::COLOR_BGR2GRAY);
        Scalar mean, dev;
        cv::meanStdDev(grey, mean, dev);
        double hi = 0;
        cv::minMaxLoc(grey, nullptr, &hi);
        if (mean[0] > 45 || dev[0] > 8 || hi > 90)
            return "tally band is not dark and even";
    }
    return {};
}

int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    const std::vector<Picture> pictures = {
        {"Kragmoor.png", DrawTitle},
        {"gameover.png", DrawGameOver},
        {"darrow.png", PortraitDarrow},
        {"umlev2.jpg", PortraitUmlev},
        {"crovan.jpg", PortraitCrovanDelk},
        {"ostrand.jpg", PortraitOstrand},
        {"usa.jpg", Waving(FlagUsa, 601)},
        {"uk.jpg", Waving(FlagUk, 602)},
        {"iran.jpg", Waving(FlagIran, 603)},
        {"irak.jpg", Waving(FlagIraq, 604)},
        {"syrien.jpg", Waving(FlagSyria, 605)},
        {"libya.jpg", Waving(FlagLibya, 606)},
        {"northkorea.jpg", Waving(FlagNorthKorea, 607)},
        {"israel.jpg", Waving(FlagIsrael, 608)},
        {"cuba.jpg", Waving(FlagCuba, 609)},
        {"palestine.png", Waving(FlagPalestine, 610)},
        {"spain.jpg", Waving(FlagSpain, 611)},
        {"poland.jpg", Waving(FlagPoland, 612)},
        {"pakistan.png", Waving(FlagPakistan, 613)},
        {"turkey.png", Waving(FlagTurkey, 614)},
        {"dollar.jpg", DollarNote},
        {"sprite1.png", SpriteBomb},
        {"sprite2.png", SpriteMissile},
        {"sprite3.png", SpriteShell},
        {"sprite4.png", SpriteMine},
        {"sprite5.png", SpriteRocket},
        {"sprite6.png", SpriteCivilian},
        {"sprite7.png", SpriteOilField},
        {"sprite8.png", SpriteHouse},
        {"sprite9.png", SpriteDollars},
        {"sprite10.png", SpriteStar},
        {"sprite11.png", SpriteExplosion},
    };

    int failures = 0;
    for (const Picture& p : pictures) {
        const Mat img = p.draw();
        if (!Write(folder, p.name, img)) {
            ++failures;
            continue;
        }
        const std::string problem = Check(folder, p.name);
        if (!problem.empty()) {
            std::fprintf(stderr, "make_pictures: %s: %s\n", p.name.c_str(), problem.c_str());
            ++failures;
        }
    }
    std::printf("make_pictures: wrote %zu pictures to %s, %d problem(s)\n", pictures.size(),
                folder.string().c_str(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace pictures

int main(int argc, char** argv)
{
    return pictures::Run(argc, argv);
}
