// What identifies a device: a camera's node read from a device tree laid out
// as the kernel's, and the names a virtual device's property bag answers.
#include "dshow/devices/v4l2/camera_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/com.h"
#include "dshow/dshow.h"

namespace {

namespace fs = std::filesystem;

class ScratchTree {
public:
    ScratchTree()
    {
        char name[] = "/tmp/identity-XXXXXX";
        root_ = mkdtemp(name);
    }
    ~ScratchTree() { fs::remove_all(root_); }
    const fs::path& Root() const { return root_; }

    void Write(const fs::path& file, const std::string& text)
    {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }
    // class/video4linux/<node>/device -> devices/<target>
    void Node(const std::string& node, const fs::path& target)
    {
        fs::create_directories(root_ / "devices" / target);
        fs::create_directories(root_ / "class/video4linux" / node);
        fs::create_directory_symlink(root_ / "devices" / target,
                                     root_ / "class/video4linux" / node / "device");
    }

private:
    fs::path root_;
};

TEST(DeviceIdentity, CameraNodesFromTheDeviceTree)
{
    ScratchTree tree;
    const fs::path port = "pci0000:00/0000:00:14.0/usb3/3-2";
    tree.Node("video0", port / "3-2:1.0");
    tree.Write("devices" / port / "idVendor", "046d\n");
    tree.Write("devices" / port / "idProduct", "0825\n");
    tree.Write("devices" / port / "serial", "9A3F21B0\n");
    // Without a serial number, on another port.
    const fs::path other = "pci0000:00/0000:00:14.0/usb3/3-4";
    tree.Node("video2", other / "3-4:1.0");
    tree.Write("devices" / other / "idVendor", "1bcf\n");
    tree.Write("devices" / other / "idProduct", "2c99\n");
    // A camera built into the board, not on USB.
    tree.Node("video4", "platform/camera0/video4");

    struct Case {
        const char* node;
        DeviceIdentity expected;
    };
    const Case cases[] = {
        {"video0", {"046d", "0825", "9A3F21B0", "pci0000:00/0000:00:14.0/usb3/3-2"}},
        {"video2", {"1bcf", "2c99", "", "pci0000:00/0000:00:14.0/usb3/3-4"}},
        {"video4", {}},
        {"video9", {}},     // no such node
        {"../video0", {}},  // never a path out of the class folder
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const DeviceIdentity got = IdentifyUsbNode(tree.Root().string(), c.node);
        EXPECT_EQ(got.vendorId, c.expected.vendorId);
        EXPECT_EQ(got.productId, c.expected.productId);
        EXPECT_EQ(got.serial, c.expected.serial);
        EXPECT_EQ(got.busPath, c.expected.busPath);
    }
}

TEST(DeviceIdentity, PropertyBagAnswersWhatTheDeviceDeclares)
{
    ScratchTree tree;
    tree.Write("devices.txt",
               "name=Cam; kind=pattern; usb=046d:0825; serial=9A3F21B0; bus-path=usb-3-2\n"
               "name=Plain; kind=pattern\n");
    setenv("ORVEX_VIRTUAL_DEVICES", (tree.Root() / "devices.txt").c_str(), 1);
    setenv("ORVEX_REAL_DEVICES", "0", 1);
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(CreateSystemDeviceEnum(IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)), S_OK);
    IEnumMoniker* monikers = nullptr;
    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0), S_OK);
    devEnum->Release();

    const char* names[] = {"VendorId", "ProductId", "SerialNumber", "BusPath"};
    const std::vector<std::string> expected[] = {{"046d", "0825", "9A3F21B0", "usb-3-2"},
                                                 {"", "", "", ""}};
    for (const auto& values : expected) {
        IMoniker* moniker = nullptr;
        ASSERT_EQ(monikers->Next(1, &moniker, nullptr), S_OK);
        IPropertyBag* bag = nullptr;
        ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                         reinterpret_cast<void**>(&bag)),
                  S_OK);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            SCOPED_TRACE(names[i]);
            VARIANT v;
            VariantInit(&v);
            const HRESULT hr = bag->Read(names[i], &v, nullptr);
            if (values[i].empty()) {
                EXPECT_EQ(hr, E_FAIL);
            } else {
                ASSERT_EQ(hr, S_OK);
                EXPECT_STREQ(v.bstrVal, values[i].c_str());
            }
            VariantClear(&v);
        }
        bag->Release();
        moniker->Release();
    }
    monikers->Release();
    unsetenv("ORVEX_VIRTUAL_DEVICES");
}

}  // namespace
