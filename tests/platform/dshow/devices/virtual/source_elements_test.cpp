// The system device enumerator's objects, and the source elements of
// virtual devices at the size their format control holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/virtual/source_elements.h"
#include "dshow/dshow.h"
#include "frame_puller.h"

namespace {

// Each test starts with GStreamer and COM initialised and an empty temporary folder.
// ORVEX_REAL_DEVICES is set to 0, and the enumerations below expect to list only the devices
// declared in that folder.
class DeviceSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gst_init(nullptr, nullptr);
        CoInitialize(nullptr);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-src-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer of pattern rather
        // than a literal.
        folder_ = mkdtemp(pattern.data());
        setenv("ORVEX_REAL_DEVICES", "0", 1);
    }
    void TearDown() override
    {
        // Unsetting the declaration variable keeps one test's devices from leaking into the next,
        // since the folder it names is removed here.
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    void Declare(const std::string& text)
    {
        const std::string path = (folder_ / "devices.txt").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the variable points to it.
        std::ofstream(path) << text;
        setenv("ORVEX_VIRTUAL_DEVICES", path.c_str(), 1);
    }

    // Returns the video-input enumerator, which the caller releases. It is null when nothing is
    // declared or the declaration file cannot be used, as NoFileNoDevice expects.
    IEnumMoniker* Devices()
    {
        ICreateDevEnum* devEnum = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)),
                  S_OK);
        IEnumMoniker* monikers = nullptr;
        devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
        devEnum->Release();
        return monikers;
    }

    // Collects friendly names in enumeration order. A device whose FriendlyName cannot be read
    // gets "(unreadable)", so the count still matches the declared devices.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        IEnumMoniker* monikers = Devices();
        IMoniker* m = nullptr;
        while (monikers && monikers->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            EXPECT_EQ(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                       reinterpret_cast<void**>(&bag)),
                      S_OK);
            VARIANT v;
            VariantInit(&v);
            names.push_back(SUCCEEDED(bag->Read("FriendlyName", &v, nullptr)) ? v.bstrVal
                                                                              : "(unreadable)");
            // The name has already been copied into names, so the variant's string can be freed
            // here.
            VariantClear(&v);
            bag->Release();
            m->Release();
        }
        if (monikers)
            monikers->Release();
        return names;
    }

    // The source filter of the first device, with its format control.
    IBaseFilter* FirstSource(IAMStreamConfig** config)
    {
        IEnumMoniker* monikers = Devices();
        IMoniker* m = nullptr;
        EXPECT_EQ(monikers->Next(1, &m, nullptr), S_OK);
        IBaseFilter* source = nullptr;
        EXPECT_EQ(
            m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&source)),
            S_OK);
        EXPECT_EQ(source->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config)),
                  S_OK);
        m->Release();
        monikers->Release();
        return source;
    }

    // Only the width and height of the current format are changed, so SetFormat judges the size
    // alone. DeleteMediaType frees the copy that GetFormat allocated.
    static void SetSize(IAMStreamConfig* config, int width, int height, HRESULT expected)
    {
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(config->GetFormat(&mt), S_OK);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        vih->bmiHeader.biWidth = width;
        vih->bmiHeader.biHeight = height;
        EXPECT_EQ(config->SetFormat(mt), expected) << width << " x " << height;
        DeleteMediaType(mt);
    }

    std::filesystem::path folder_;
};

TEST_F(DeviceSourcesTest, EnumeratorObjects)
{
    // Three devices, and the second declares its name unreadable, which gives its "(unreadable)"
    // entry below.
    Declare(
        "name=One; kind=pattern\nname=Two; kind=demo; name-unreadable=yes\nname=Three; "
        "kind=pattern\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "(unreadable)", "Three"}));
    EXPECT_EQ(Names(), Names());  // the same order every time

    // dummy is only an address. A refused aggregation must return before the outer object is used.
    int dummy = 0;
    auto* outer = reinterpret_cast<IUnknown*>(&dummy);  // never called: aggregation is refused
    // Starting non-null proves that the failed call nulls the out pointer.
    IUnknown* unknown = outer;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(unknown, nullptr);

    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(CreateSystemDeviceEnum(IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)), S_OK);
    // CLSID_SystemDeviceEnum is not a device category. Such a category yields S_FALSE, and the
    // preset pointer must come back null.
    IEnumMoniker* none = reinterpret_cast<IEnumMoniker*>(&dummy);
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_SystemDeviceEnum, &none, 0), S_FALSE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, nullptr, 0),
              E_POINTER);
    devEnum->Release();

    IEnumMoniker* monikers = Devices();
    IMoniker* batch[4] = {};
    // Asking for more than one moniker with no fetched count is refused outright with E_POINTER.
    EXPECT_EQ(monikers->Next(2, batch, nullptr), E_POINTER);
    ULONG fetched = 0;
    // Asking for 4 when only 3 exist fills 3, reports 3 in fetched, and returns S_FALSE instead of
    // S_OK.
    EXPECT_EQ(monikers->Next(4, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(
        batch[0]->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)),
        S_OK);
    VARIANT v;
    VariantInit(&v);
    // These devices carry no DevicePath, so the read fails rather than giving an empty value.
    EXPECT_EQ(bag->Read("DevicePath", &v, nullptr), E_FAIL);
    EXPECT_EQ(bag->Read("FriendlyName", nullptr, nullptr), E_POINTER);
    // A device that does not say what identifies it has none of those names.
    for (const char* name : {"VendorId", "ProductId", "SerialNumber", "BusPath"})
        EXPECT_EQ(bag->Read(name, &v, nullptr), E_FAIL) << name;
    bag->Release();
    // Only the fetched entries hold references; the fourth slot is still null.
    for (ULONG i = 0; i < fetched; ++i) batch[i]->Release();
    IMoniker* again = nullptr;
    // The enumerator is now exhausted. Reset rewinds it, so the first device can be fetched again.
    EXPECT_EQ(monikers->Next(1, &again, nullptr), S_FALSE);
    EXPECT_EQ(monikers->Reset(), S_OK);
    EXPECT_EQ(monikers->Next(1, &again, nullptr), S_OK);
    again->Release();
    monikers->Release();
}

// A declaration file that is missing, a folder or a FIFO gives no device,
// at once, and one line saying which file and why.
TEST_F(DeviceSourcesTest, NoFileNoDevice)
{
    const std::filesystem::path missing = folder_ / "missing.txt", dir = folder_ / "dir.txt",
                                fifo = folder_ / "fifo.txt";
    std::filesystem::create_directory(dir);
    // Opening a FIFO for reading waits for a writer. This case would therefore hang, rather than
    // fail, if the file were opened before its type is checked.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {missing, "no such file"}, {dir, "a folder"}, {fifo, "not a regular file"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        setenv("ORVEX_VIRTUAL_DEVICES", path.c_str(), 1);
        // Stderr is captured around the enumeration so that its one line can be searched for the
        // path, ": ", and the reason.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Devices(), nullptr);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(path.string() + ": " + reason), std::string::npos) << printed;
    }
}

TEST_F(DeviceSourcesTest, SourceDeliversTheSizeItAccepted)
{
    Declare("name=Bars; kind=pattern; sizes=320x240,160x120\n");
    IAMStreamConfig* config = nullptr;
    IBaseFilter* source = FirstSource(&config);
    // 352x288 is not among the declared sizes and is refused. 160x120 is accepted even though it
    // is the second size, not the first.
    SetSize(config, 352, 288, VFW_E_INVALIDMEDIATYPE);
    SetSize(config, 160, 120, S_OK);
    auto* element = static_cast<GstElement*>(source->GetElement());
    ASSERT_NE(element, nullptr);
    // A second call must return the same element, not build another one.
    EXPECT_EQ(source->GetElement(), element);  // made once
    {
        FramePuller puller(element, true);
        PulledFrame f;
        ASSERT_TRUE(puller.Pull(&f));
        EXPECT_EQ(f.width, 160);
        EXPECT_EQ(f.height, 120);
    }
    config->Release();
    source->Release();
}

TEST_F(DeviceSourcesTest, DemoDeviceDeliversItsSize)
{
    Declare("name=Demo; kind=demo; sizes=176x144\n");
    IAMStreamConfig* config = nullptr;
    IBaseFilter* source = FirstSource(&config);
    {
        FramePuller puller(static_cast<GstElement*>(source->GetElement()));
        PulledFrame f;
        ASSERT_TRUE(puller.Pull(&f));
        EXPECT_EQ(f.width, 176);
        EXPECT_EQ(f.height, 144);
        // 176 x 3 x 144 is 76032 bytes: three bytes per pixel, rows packed with no padding.
        EXPECT_EQ(f.bytes.size(), 176u * 3 * 144);
    }
    config->Release();
    source->Release();
}

TEST_F(DeviceSourcesTest, FileDeviceIsDecodedAndScaled)
{
    const std::string clip = (folder_ / "clip.avi").string();
    // Twenty 64x48 JPEG frames at 30 fps, muxed into AVI, make the clip for the file device to
    // decode.
    const std::string make =
        "videotestsrc num-buffers=20 ! video/x-raw,width=64,height=48,"
        "framerate=30/1 ! jpegenc ! avimux ! filesink location=" +
        clip;
    GError* error = nullptr;
    GstElement* writer = gst_parse_launch(make.c_str(), &error);
    if (writer == nullptr || error) {
        if (error)
            g_error_free(error);
        if (writer)
            gst_object_unref(writer);
        // Without these plugins no clip can be written, so the test is skipped rather than failed.
        GTEST_SKIP() << "no JPEG encoder or AVI muxer to make a clip with";
    }
    gst_element_set_state(writer, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(writer);
    // Waits up to 20 s. EOS, not an error, means filesink has the whole clip.
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(done), GST_MESSAGE_EOS);
    gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(writer, GST_STATE_NULL);
    gst_object_unref(writer);

    VirtualDevice d;
    d.kind = VirtualKind::File;
    d.path = clip;
    // 80x60 is larger than the clip's 64x48, so the element must scale. The clip's rate of 30 fps
    // is expected to carry through.
    GstElement* source = MakeVirtualSourceElement(d, 80, 60);
    ASSERT_NE(source, nullptr);
    FramePuller puller(source, true);
    PulledFrame f;
    ASSERT_TRUE(puller.Pull(&f));
    EXPECT_EQ(f.width, 80);
    EXPECT_EQ(f.height, 60);
    // Compared as a ratio, so any fraction equal to 30 fps passes.
    EXPECT_EQ(f.fpsNum, 30 * f.fpsDen);
}

// A device told to fail after three frames delivers three, reports once
// that it is gone, and delivers nothing more.
TEST_F(DeviceSourcesTest, DeviceVanishesAfterItsFrames)
{
    for (VirtualKind kind : {VirtualKind::Demo, VirtualKind::Pattern}) {
        VirtualDevice d;
        d.kind = kind;
        // Both kinds must deliver exactly three frames and then report themselves gone.
        d.failAfter = 3;
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* source = MakeVirtualSourceElement(d, 64, 48);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        ASSERT_NE(source, nullptr);
        // sync FALSE hands samples over as soon as they arrive, so the timeouts below measure the
        // source, not the clock.
        g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
        ASSERT_TRUE(gst_element_link(source, sink));
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        for (int n = 0; n < 3; ++n) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
            ASSERT_NE(sample, nullptr) << n;
            gst_sample_unref(sample);
        }
        GstBus* bus = gst_element_get_bus(pipeline);
        // After the third frame, a single RESOURCE NOT_FOUND error must reach the bus within 10 s.
        GstMessage* gone = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_ERROR);
        ASSERT_NE(gone, nullptr);
        GError* error = nullptr;
        gst_message_parse_error(gone, &error, nullptr);
        EXPECT_TRUE(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND));
        g_error_free(error);
        gst_message_unref(gone);
        // Within a third of a second, no fourth frame and no second error may follow.
        EXPECT_EQ(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), GST_SECOND / 3), nullptr);
        EXPECT_EQ(gst_bus_timed_pop_filtered(bus, GST_SECOND / 3, GST_MESSAGE_ERROR), nullptr);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

// A picture's bytes: SOI, an APP0 segment, a frame header of the size, a
// scan whose entropy-coded data holds stuffing and a restart marker, EOI.
std::string Picture(int width, int height, const std::string& app = "JFIF")
{
    std::string p = "\xFF\xD8";
    // The length field counts the body plus its own two bytes, big-endian. A 4-byte "JFIF" body
    // gives n = 6, written as 00 06.
    const auto segment = [&p](char marker, const std::string& body) {
        const std::size_t n = body.size() + 2;
        p += '\xFF';
        p += marker;
        p += static_cast<char>(n >> 8);
        p += static_cast<char>(n & 0xFF);
        p += body;
    };
    segment('\xE0', app);
    // A baseline frame header: precision 8, height and width big-endian, then one component with
    // id 1, sampling 0x11 and table 0. That is 9 body bytes.
    segment('\xC0', std::string{8, char(height >> 8), char(height & 0xFF), char(width >> 8),
                                char(width & 0xFF), 1, 1, 0x11, 0});
    // A scan over that one component, spectral range 0 to 63.
    segment('\xDA', std::string{1, 1, 0, 0, 63, 0});
    // FF 00 is a stuffed data byte and FF D0 is a restart marker. Neither may end the scan; only
    // the EOI that follows does.
    p += std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);
    p += "\xFF\xD9";
    return p;
}

TEST(JpegPictures, FoundWholeAndInOrder)
{
    // Picture(64, 48) is 42 bytes: SOI 2, APP0 8, frame header 13, scan header 10, entropy data 7,
    // EOI 2.
    const std::string a = Picture(64, 48), b = Picture(32, 24);
    // An APP segment may hold the bytes of an EOI (a thumbnail does).
    const std::string thumb = Picture(16, 16, std::string("Exif\xFF\xD9", 6));
    // cut is 10, just past SOI and the 8-byte APP0, where the frame header starts.
    const std::size_t cut = a.find("\xFF\xC0");  // before the frame header
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<JpegPicture> expected;
    };
    // Expected entries are offset, size, width and height. After the junk, b starts at 2 + 42 + 6
    // = 50. A second SOI before any EOI drops the unfinished picture and starts again at cut. A
    // length of FFFF, past the end of the data, yields nothing.
    const Case cases[] = {
        {"empty", "", {}},
        {"one", a, {{0, a.size(), 64, 48}}},
        {"two with junk around",
         "xx" + a + "\xFF\xFFjunk" + b + "\xFF",
         {{2, a.size(), 64, 48}, {2 + a.size() + 6, b.size(), 32, 24}}},
        {"EOI inside a segment", thumb, {{0, thumb.size(), 16, 16}}},
        {"second cut short", a + b.substr(0, b.size() - 1), {{0, a.size(), 64, 48}}},
        {"cut inside a segment", a.substr(0, 10), {}},
        {"no frame header", std::string("\xFF\xD8\xFF\xDA\x00\x02\x11\xFF\xD9", 9), {}},
        {"no scan", a.substr(0, a.find("\xFF\xDA")) + "\xFF\xD9", {}},
        {"segment longer than the file", std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6), {}},
        {"a new SOI before the EOI", a.substr(0, cut) + b, {{cut, b.size(), 32, 24}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FindJpegPictures(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.expected)
            << c.name;
}

// The buffers reaching an appsink, copied on the streaming thread under a
// lock of ours (ThreadSanitizer does not see GStreamer's own hand-over).
class BufferCollector {
public:
    // media is the name of the caps' first structure. pts stays GST_CLOCK_TIME_NONE only if
    // nothing sets it.
    struct Copy {
        std::string media, bytes;
        GstClockTime pts = GST_CLOCK_TIME_NONE;
    };

    // Takes the sink (an appsink in a pipeline).
    explicit BufferCollector(GstElement* sink)
    {
        GstAppSinkCallbacks callbacks{};
        // Runs on the streaming thread. The sample is copied and unreffed before the lock is
        // taken, so the lock covers only the append and the wake-up of Wait.
        callbacks.new_sample = [](GstAppSink* appsink, gpointer self) {
            GstSample* sample = gst_app_sink_pull_sample(appsink);
            if (sample == nullptr)
                return GST_FLOW_EOS;
            Copy c;
            c.media =
                gst_structure_get_name(gst_caps_get_structure(gst_sample_get_caps(sample), 0));
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            c.pts = GST_BUFFER_PTS(buffer);
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                c.bytes.assign(reinterpret_cast<const char*>(map.data), map.size);
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            auto* me = static_cast<BufferCollector*>(self);
            std::lock_guard lock(me->lock_);
            me->copies_.push_back(std::move(c));
            me->changed_.notify_all();
            return GST_FLOW_OK;
        };
        g_object_set(sink, "sync", FALSE, nullptr);
        // this is the callback's user data, so the collector must outlive any streaming of the
        // sink. The tests set their pipelines to NULL before it goes out of scope.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    }

    // The first n copies; fewer when they do not come within 10 s.
    std::vector<Copy> Wait(std::size_t n)
    {
        std::unique_lock lock(lock_);
        // Wakes on every append. It gives up after 10 s, and the slice below then holds whatever
        // has arrived.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return copies_.size() >= n; });
        return {copies_.begin(), copies_.begin() + std::min(n, copies_.size())};
    }

private:
    // Guards copies_ between the streaming thread and Wait.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Copy> copies_;
};

// Real pictures from GStreamer's encoder, with one of another size among
// them: the device hands on those of its size, unchanged, in a loop, at its
// rate; they decode to its size.
TEST_F(DeviceSourcesTest, MjpegDeviceHandsOnPicturesUnchanged)
{
    // Two pictures are encoded at each size, so pictures holds 64x48, 64x48, 32x24, 32x24 in that
    // order.
    std::vector<std::string> pictures;
    for (const char* size : {"width=64,height=48", "width=32,height=24"}) {
        GError* error = nullptr;
        GstElement* writer =
            gst_parse_launch(("videotestsrc num-buffers=2 pattern=ball ! video/x-raw," +
                              std::string(size) + " ! jpegenc ! appsink name=out")
                                 .c_str(),
                             &error);
        if (writer == nullptr || error) {
            if (error)
                g_error_free(error);
            GTEST_SKIP() << "no JPEG encoder";
        }
        GstElement* out = gst_bin_get_by_name(GST_BIN(writer), "out");
        BufferCollector collector(out);
        gst_object_unref(out);
        gst_element_set_state(writer, GST_STATE_PLAYING);
        const auto copies = collector.Wait(2);
        gst_element_set_state(writer, GST_STATE_NULL);
        gst_object_unref(writer);
        ASSERT_EQ(copies.size(), 2u);
        for (const auto& c : copies) pictures.push_back(c.bytes);
    }
    const std::string file = (folder_ / "camera.mjpg").string();
    // The file holds pictures 0 (64x48), 2 (32x24) and 1 (64x48). A 64x48 device must skip the
    // middle one.
    std::ofstream(file, std::ios::binary) << pictures[0] << pictures[2] << pictures[1];

    VirtualDevice d;
    std::string error;
    // One format, MJPG 64x48 at 15 fps, which the source below is built for.
    ASSERT_TRUE(ParseVirtualDeviceLine(
        "name=W; kind=mjpeg; file=" + file + "; formats=MJPG 64x48@15", &d, &error));
    {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        GstElement* source = MakeVirtualSourceElement(d, d.formats[0], nullptr);
        ASSERT_NE(source, nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
        ASSERT_TRUE(gst_element_link(source, sink));
        BufferCollector collector(sink);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        const auto copies = collector.Wait(3);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        ASSERT_EQ(copies.size(), 3u);
        for (std::size_t n = 0; n < copies.size(); ++n) {
            EXPECT_EQ(copies[n].media, "image/jpeg");
            // Only pictures 0 and 1 match the size. Looping over them gives 0, 1, 0 for the three
            // copies.
            EXPECT_EQ(copies[n].bytes, pictures[n % 2]) << n;
            // The pipeline may shift them all; their spacing is the rate's.
            EXPECT_EQ(copies[n].pts - copies[0].pts, gst_util_uint64_scale(n, GST_SECOND, 15)) << n;
        }
    }
    {
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* source = MakeVirtualSourceElement(d, d.formats[0], nullptr);
        GstElement* decode = gst_element_factory_make("jpegdec", nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(decode, nullptr);
        gst_bin_add_many(GST_BIN(bin), source, decode, nullptr);
        ASSERT_TRUE(gst_element_link(source, decode));
        GstPad* pad = gst_element_get_static_pad(decode, "src");
        // The ghost pad exposes jpegdec's output, so the puller sees decoded frames and can check
        // their size and rate.
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        FramePuller puller(bin, true);
        PulledFrame f;
        ASSERT_TRUE(puller.Pull(&f));
        EXPECT_EQ(f.width, 64);
        EXPECT_EQ(f.height, 48);
        EXPECT_EQ(f.fpsNum, 15 * f.fpsDen);
    }
    // No picture of the size, or no file: no element.
    DeviceFormat other = d.formats[0];
    // The file has no 80x60 picture, so no element can be made for this size.
    other.size = {80, 60};
    EXPECT_EQ(MakeVirtualSourceElement(d, other, nullptr), nullptr);
    d.path = (folder_ / "missing.mjpg").string();
    EXPECT_EQ(MakeVirtualSourceElement(d, d.formats[0], nullptr), nullptr);
}

TEST_F(DeviceSourcesTest, BadSizesMakeNoElement)
{
    VirtualDevice d;
    // Neither a zero width nor a height of 4097 makes an element.
    EXPECT_EQ(MakeVirtualSourceElement(d, 0, 240), nullptr);
    EXPECT_EQ(MakeVirtualSourceElement(d, 320, 4097), nullptr);
}

}  // namespace
