// The virtual device declarations: good lines, bad lines, and a file mixing
// both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dshow/devices/virtual/virtual_devices.h"

namespace {

// Each line below must parse, and its check function then inspects the fields and defaults that
// parsing filled in.
TEST(VirtualDeviceLine, GoodLines)
{
    struct Case {
        const char* line;
        // A plain function pointer is enough because every check lambda captures nothing, so each
        // converts to this type.
        void (*check)(const VirtualDevice&);
    };
    const Case cases[] = {
        {"name=Bars; kind=pattern",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.name, "Bars");
             EXPECT_EQ(d.kind, VirtualKind::Pattern);
             // With no pattern field, a pattern device falls back to smpte.
             EXPECT_EQ(d.pattern, "smpte");
             EXPECT_TRUE(d.sizes.empty());
             // An empty size list means any size is accepted if each side lies from 1 to 4096; the
             // next three lines probe both ends of that range.
             EXPECT_TRUE(d.Accepts(352, 288));
             EXPECT_TRUE(d.Accepts(1, 4096));
             EXPECT_FALSE(d.Accepts(0, 10));
             EXPECT_FALSE(d.Accepts(4097, 10));
             // videoInfo starts true, while the other flags checked on the next line start false;
             // format=other is what clears videoInfo.
             EXPECT_TRUE(d.videoInfo);
             EXPECT_FALSE(d.videoPort || d.dvDecoder || d.nameUnreadable || d.compressedOnly);
         }},
        {"  name = Tuner card ; kind=pattern; pattern=ball; sizes=320x240, 160x120 ;",
         [](const VirtualDevice& d) {
             // Spaces around keys, values and separators are trimmed, and a trailing semicolon is
             // allowed.
             EXPECT_EQ(d.name, "Tuner card");
             EXPECT_EQ(d.pattern, "ball");
             // Sizes keep the order they were written in, and once given they are the only sizes
             // Accepts lets through.
             EXPECT_EQ(d.sizes, (std::vector<FrameSize>{{320, 240}, {160, 120}}));
             EXPECT_TRUE(d.Accepts(160, 120));
             EXPECT_FALSE(d.Accepts(352, 288));
         }},
        {"name=Clip; kind=file; file=/tmp/clip.avi; sizes=any",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.kind, VirtualKind::File);
             EXPECT_EQ(d.path, "/tmp/clip.avi");
         }},
        {"name=Webcam; kind=mjpeg; file=/tmp/walk.mjpg; sizes=640x480",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.kind, VirtualKind::Mjpeg);
             EXPECT_EQ(d.path, "/tmp/walk.mjpg");
             // Plain sizes on an mjpeg device mark it compressed-only.
             EXPECT_TRUE(d.compressedOnly);  // its sizes come as MJPG
             EXPECT_EQ(d.sizes, (std::vector<FrameSize>{{640, 480}}));
         }},
        {"name=Webcam; kind=mjpeg; file=/tmp/walk.mjpg; formats=MJPG 640x480, MJPG 320x240@15",
         [](const VirtualDevice& d) {
             // With a formats list, each entry names its own type, so compressedOnly stays false.
             EXPECT_FALSE(d.compressedOnly);
             // The @15 suffix sets the rate of the second entry.
             EXPECT_EQ(d.formats[1], (DeviceFormat{"MJPG", {320, 240}, 15}));
         }},
        {"name=Demo; kind=demo; script=assets/demo/walk.script; fail-after=90",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.kind, VirtualKind::Demo);
             EXPECT_EQ(d.path, "assets/demo/walk.script");
             EXPECT_EQ(d.failAfter, 90);
         }},
        {"name=Demo; kind=demo",
         [](const VirtualDevice& d) {
             // A demo device may leave out its script, giving an empty path, and its speed
             // defaults to 1.
             EXPECT_EQ(d.path, "");
             EXPECT_EQ(d.speed, 1);
         }},
        {"name=Demo; kind=demo; speed=100",
         [](const VirtualDevice& d) { EXPECT_EQ(d.speed, 100); }},
        {"name=Capture board; kind=pattern; crossbar=Composite,S-Video,Tuner; video-port=yes; "
         "dv-decoder=true; name-unreadable=1; format=other; compressed-only=yes",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.crossbarInputs,
                       (std::vector<std::string>{"Composite", "S-Video", "Tuner"}));
             // The booleans accept yes, true and 1 as true.
             EXPECT_TRUE(d.videoPort && d.dvDecoder && d.nameUnreadable && d.compressedOnly);
             EXPECT_FALSE(d.videoInfo);
         }},
        {"name=Board; kind=pattern; crossbar=Composite, S-Video:s-video, Tuner:tuner, "
         "Cam:era, USB:camera",
         [](const VirtualDevice& d) {
             // An input written as name:type splits at the colon. Cam:era has an unknown type
             // after the colon, so the whole text stays the name.
             EXPECT_EQ(d.crossbarInputs, (std::vector<std::string>{"Composite", "S-Video", "Tuner",
                                                                   "Cam:era", "USB"}));
             // Inputs without a usable type, Composite and Cam:era, get the type composite. The
             // other types are taken from the text after the colon.
             EXPECT_EQ(d.crossbarTypes, (std::vector<std::string>{"composite", "s-video", "tuner",
                                                                  "composite", "camera"}));
         }},
        {"name=Webcam; kind=demo; formats=RGB24 320x240, YUY2 640x480@15, MJPG 640x480, "
         "H264 1280x720@60; controls=brightness, exposure-auto, brightness",
         [](const VirtualDevice& d) {
             ASSERT_EQ(d.formats.size(), 4u);
             // An entry without @rate gets 30.
             EXPECT_EQ(d.formats[0], (DeviceFormat{"RGB24", {320, 240}, 30}));
             EXPECT_EQ(d.formats[1], (DeviceFormat{"YUY2", {640, 480}, 15}));
             EXPECT_EQ(d.formats[3], (DeviceFormat{"H264", {1280, 720}, 60}));
             // The formats' sizes are the ones accepted.
             EXPECT_TRUE(d.Accepts(640, 480));
             EXPECT_FALSE(d.Accepts(352, 288));
             // A repeated control is dropped, and the first occurrence keeps its place.
             EXPECT_EQ(d.controls, (std::vector<std::string>{"brightness", "exposure-auto"}));
             // Without stream-config or no-pages fields, the stream-config object and all three
             // property pages are on.
             EXPECT_TRUE(d.streamConfig && d.devicePages && d.formatPages && d.crossbarPages);
         }},
        {"name=Bare; kind=pattern; controls=all; stream-config=no; no-pages=device,crossbar",
         [](const VirtualDevice& d) {
             // The word all expands to every key in kVirtualControlKeys.
             EXPECT_EQ(d.controls.size(), std::size(kVirtualControlKeys));
             EXPECT_FALSE(d.streamConfig || d.devicePages || d.crossbarPages);
             // no-pages turns off only the pages it lists, so the format pages stay.
             EXPECT_TRUE(d.formatPages);
         }},
        {"name=Cam; kind=demo; usb=046D:08e5; serial=A1B2-C3; bus-path=pci-0000:00:14.0-usb-0:2",
         [](const VirtualDevice& d) {
             // The usb vendor half is stored in lower case even when it is written as 046D.
             EXPECT_EQ(d.vendorId, "046d");
             EXPECT_EQ(d.productId, "08e5");
             EXPECT_EQ(d.serial, "A1B2-C3");
             // The bus path is kept whole, colons included, because only the first
             // semicolon-separated field split applies.
             EXPECT_EQ(d.busPath, "pci-0000:00:14.0-usb-0:2");
         }},
        {"name=Webcam; kind=replay; file=/tmp/c920.txt; script=/tmp/walk.script; speed=10",
         [](const VirtualDevice& d) {
             EXPECT_EQ(d.kind, VirtualKind::Replay);
             EXPECT_EQ(d.path, "/tmp/c920.txt");
             // Only replay takes both a file and a script, and they go to separate fields.
             EXPECT_EQ(d.script, "/tmp/walk.script");
             EXPECT_EQ(d.speed, 10);
         }},
        {"name=Caméra ünïcode; kind=pattern; video-port=no",
         [](const VirtualDevice& d) {
             // A name in valid UTF-8 with non-ASCII letters is accepted byte for byte.
             EXPECT_EQ(d.name, "Caméra ünïcode");
             EXPECT_FALSE(d.videoPort);
         }},
    };
    for (const Case& c : cases) {
        VirtualDevice d;
        std::string error;
        // A true result means the line declared a device; the error string must then be left
        // empty.
        ASSERT_TRUE(ParseVirtualDeviceLine(c.line, &d, &error)) << c.line << ": " << error;
        EXPECT_EQ(error, "");
        c.check(d);
    }
}

TEST(VirtualDeviceLine, BlankAndCommentLinesDeclareNothing)
{
    // Empty, whitespace-only and #-comment lines, even with leading blanks, make the parser return
    // false without an error. That is how callers tell them from bad lines.
    for (const char* line : {"", "   ", "\t\r", "# name=X; kind=pattern", "   # note"}) {
        VirtualDevice d;
        // Starting the error as "stale" proves the parser clears it rather than leaving it alone.
        std::string error = "stale";
        EXPECT_FALSE(ParseVirtualDeviceLine(line, &d, &error)) << line;
        EXPECT_EQ(error, "") << line;
    }
}

TEST(VirtualDeviceLine, BadLines)
{
    struct Case {
        std::string line;
        const char* reason;  // a part of the message
    };
    // Each reason needs only to appear somewhere in the message. The empty name, the 256-character
    // name, the truncated or invalid UTF-8 bytes and the tab all fail the same name check.
    const Case cases[] = {
        {"kind=pattern", "no name"},
        {"name=X", "no kind"},
        {"name=; kind=pattern", "name must be"},
        {"name=" + std::string(256, 'a') + "; kind=pattern", "name must be"},
        {"name=Bad\xC3; kind=pattern", "name must be"},
        {"name=Bad\xFF"
         "x; kind=pattern",
         "name must be"},
        {"name=Tab\there; kind=pattern", "name must be"},
        {"name=X; kind=camera", "kind must be"},
        {"name=X; kind=demo; usb=046d", "usb must be"},
        {"name=X; kind=demo; usb=046d:08g5", "usb must be"},
        {"name=X; kind=demo; usb=046d-08e5", "usb must be"},
        {"name=X; kind=demo; serial=", "serial must be"},
        {"name=X; kind=demo; serial=two words", "serial must be"},
        {"name=X; kind=demo; bus-path=" + std::string(127, 'p'), "bus-path must be"},
        {"name=X; kind=pattern; kind=demo", "given twice"},
        {"name=X; kind=pattern; colour=red", "unknown field"},
        {"name=X; kind=pattern; sizes", "not key=value"},
        {"name=X; kind=pattern; sizes=", "sizes must be"},
        {"name=X; kind=pattern; sizes=320", "sizes must be"},
        {"name=X; kind=pattern; sizes=320x", "sizes must be"},
        {"name=X; kind=pattern; sizes=0x240", "sizes must be"},
        {"name=X; kind=pattern; sizes=4097x240", "sizes must be"},
        {"name=X; kind=pattern; sizes=-320x240", "sizes must be"},
        {"name=X; kind=pattern; sizes=99999999999999999999x1", "sizes must be"},
        {"name=X; kind=pattern; sizes=320x240,,160x120", "sizes must be"},
        {"name=X; kind=pattern; pattern=plaid", "unknown pattern"},
        {"name=X; kind=demo; pattern=ball", "belongs to kind pattern"},
        {"name=X; kind=file", "needs file"},
        {"name=X; kind=file; file=", "needs a path"},
        {"name=X; kind=pattern; file=/tmp/a", "belongs to kinds file, mjpeg and replay"},
        {"name=X; kind=mjpeg", "kind mjpeg needs file"},
        {"name=X; kind=mjpeg; file=/tmp/a; script=/tmp/b", "belongs to kinds demo and replay"},
        {"name=X; kind=mjpeg; file=/tmp/a; formats=MJPG 320x240, YUY2 320x240", "MJPG formats"},
        {"name=X; kind=pattern; script=/tmp/a", "belongs to kinds demo and replay"},
        {"name=X; kind=replay", "kind replay needs file"},
        {"name=X; kind=replay; file=/tmp/a; sizes=320x240", "takes its formats"},
        {"name=X; kind=replay; file=/tmp/a; formats=YUY2 320x240", "takes its formats"},
        {"name=X; kind=replay; file=/tmp/a; controls=all", "takes its formats"},
        {"name=X; kind=replay; file=/tmp/a; crossbar=A,B", "takes its formats"},
        {"name=X; kind=pattern; crossbar=", "crossbar must"},
        {"name=X; kind=pattern; crossbar=A,,B", "crossbar must"},
        {"name=X; kind=pattern; video-port=maybe", "yes or no"},
        {"name=X; kind=pattern; format=yuv", "format must be"},
        {"name=X; kind=pattern; fail-after=0", "fail-after must"},
        {"name=X; kind=pattern; fail-after=10s", "fail-after must"},
        {"name=X; kind=pattern; speed=2", "speed belongs to kinds demo and replay"},
        {"name=X; kind=demo; speed=0", "speed must be"},
        {"name=X; kind=demo; speed=1001", "speed must be"},
        {"name=X; kind=demo; speed=1.5", "speed must be"},
        {"name=X; kind=demo; mains=55", "mains must be 50 or 60"},
        {"name=X; kind=demo; busy-controls=exposure,zoom", "unknown control \"zoom\""},
        {"name=X; kind=pattern; crossbar=:tuner", "crossbar must"},
        {"name=X; kind=pattern; formats=", "formats must"},
        {"name=X; kind=pattern; formats=RGB24", "formats must"},
        {"name=X; kind=pattern; formats=RGB 320x240", "formats must"},
        {"name=X; kind=pattern; formats=YU-2 320x240", "formats must"},
        {"name=X; kind=pattern; formats=MJPG 320x240@0", "formats must"},
        {"name=X; kind=pattern; formats=MJPG 320x240@241", "formats must"},
        {"name=X; kind=pattern; formats=MJPG 0x240", "formats must"},
        {"name=X; kind=pattern; formats=MJPG 320x240,", "formats must"},
        {"name=X; kind=pattern; formats=MJPG 320x240; sizes=320x240", "formats replaces"},
        {"name=X; kind=pattern; formats=MJPG 320x240; compressed-only=yes", "formats replaces"},
        {"name=X; kind=pattern; controls=zoom", "unknown control"},
        {"name=X; kind=pattern; controls=", "unknown control"},
        {"name=X; kind=pattern; stream-config=perhaps", "yes or no"},
        {"name=X; kind=pattern; no-pages=all", "no-pages must"},
    };
    for (const Case& c : cases) {
        VirtualDevice d;
        d.name = "untouched";
        std::string error;
        // Every case here must return false with a message, unlike comment lines.
        EXPECT_FALSE(ParseVirtualDeviceLine(c.line, &d, &error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
        // A failed parse must not write into the caller's device, so partial results never leak
        // out.
        EXPECT_EQ(d.name, "untouched") << c.line;
    }
    // The line holds sixty-five sizes, each valid alone and sixty-four of them the same. Only the
    // failure is checked, not which rule caught it.
    std::string many = "name=X; kind=pattern; sizes=1x1";
    for (int i = 0; i < 64; ++i) many += ",2x2";
    VirtualDevice d;
    std::string error;
    EXPECT_FALSE(ParseVirtualDeviceLine(many, &d, &error));
}

// ParseVirtualDevices keeps the good lines in order and skips the bad ones. It writes each problem
// to stderr as name:line: message, counting comment and blank lines in the numbering.
TEST(VirtualDeviceFile, BadLinesAreReportedAndSkipped)
{
    testing::internal::CaptureStderr();
    const std::vector<VirtualDevice> devices = ParseVirtualDevices(
        "# devices\n"
        "name=One; kind=pattern\n"
        "name=Broken; kind=nothing\n"
        "\n"
        "name=Two; kind=demo\n"
        "garbage\n",
        "devices.txt");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "One");
    EXPECT_EQ(devices[1].name, "Two");
    EXPECT_NE(err.find("devices.txt:3: kind must be"), std::string::npos) << err;
    // Only the location of the garbage line is checked, not its wording.
    EXPECT_NE(err.find("devices.txt:6: "), std::string::npos) << err;
}

// There are no assertions: the test passes if parsing arbitrary bytes returns at all.
TEST(VirtualDeviceFile, BinaryJunkNeverCrashes)
{
    std::string junk;
    // A fixed seed makes the junk the same on every run, so any failure repeats.
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits from the upper half of the state vary more than the low bits, so those make up each
        // byte.
        junk += static_cast<char>(x >> 16);
    }
    testing::internal::CaptureStderr();
    ParseVirtualDevices(junk, "junk");
    // The captured output is thrown away; it only keeps the expected flood of errors out of the
    // test log.
    testing::internal::GetCapturedStderr();
}

}  // namespace
