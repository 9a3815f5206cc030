// The capture pin's format control of a video input device.
#include "dshow/devices/stream_config.h"

#include <cstdlib>

#include "com/com.h"
#include "dshow/base/media_types.h"

namespace {

GUID SubtypeOf(const std::string& type)
{
    if (type == "RGB24")
        return MEDIASUBTYPE_RGB24;
    if (type.size() != 4)
        return MEDIASUBTYPE_NULL;
    return FourCCGuid(MakeFourCC(type[0], type[1], type[2], type[3]));
}

// A media type of the format, as GetFormat and GetStreamCaps hand it out,
// with the format's frame time (0: whatever rate the device gives).
HRESULT MakeMediaType(const DeviceFormat& f, bool videoInfo, AM_MEDIA_TYPE** out)
{
    auto* mt = new CMediaType;
    mt->SetType(&MEDIATYPE_Video);
    const GUID subtype = SubtypeOf(f.type);
    mt->SetSubtype(&subtype);
    if (videoInfo) {
        VIDEOINFOHEADER vih{};
        vih.AvgTimePerFrame = f.FrameTime();
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = f.size.width;
        vih.bmiHeader.biHeight = f.size.height;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = f.type == "RGB24" ? 24 : f.type == "YUY2" ? 16 : 24;
        vih.bmiHeader.biCompression = f.type == "RGB24" ? BI_RGB : subtype.Data1;
        vih.bmiHeader.biSizeImage =
            static_cast<DWORD>(((f.size.width * 3 + 3) & ~3) * f.size.height);
        mt->SetFormatType(&FORMAT_VideoInfo);
        if (!mt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof(vih))) {
            delete mt;
            return E_OUTOFMEMORY;
        }
    } else {
        // A block laid out otherwise than a VIDEOINFOHEADER.
        const BYTE other[112] = {};
        mt->SetFormatType(&FORMAT_VideoInfo2);
        if (!mt->SetFormat(other, sizeof(other))) {
            delete mt;
            return E_OUTOFMEMORY;
        }
    }
    *out = mt;
    return S_OK;
}

}  // namespace

CStreamConfig::CStreamConfig(DevicePtr device)
    : CUnknown("Stream config", nullptr),
      m_device(std::move(device)),
      m_features(m_device->Features()),
      m_listing(m_device->Listing()),
      m_formats(m_device->Formats())
{
    m_format = m_listing == FormatListing::Declared && !m_formats.empty()
                   ? m_formats.front()
                   : m_device->UsualFormat(m_device->DefaultSize());
}

HRESULT CStreamConfig::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IOrvexFormatLog)
        return GetInterface(static_cast<IOrvexFormatLog*>(this), ppv);
    if (riid == IID_IOrvexDeviceName)
        return GetInterface(static_cast<IOrvexDeviceName*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages && m_features.formatPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CStreamConfig::GetDeviceName(std::string* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = m_device->Name();
    return S_OK;
}

const DeviceFormat* CStreamConfig::ListedExactly(const GUID& subtype, FrameSize size,
                                                 REFERENCE_TIME frameTime) const
{
    for (const DeviceFormat& f : m_formats)
        if (frameTime > 0 && SubtypeOf(f.type) == subtype && f.size == size &&
            f.FrameTime() == frameTime)
            return &f;
    return nullptr;
}

const DeviceFormat* CStreamConfig::Declared(const GUID& subtype, FrameSize size,
                                            REFERENCE_TIME frameTime) const
{
    const DeviceFormat* match = nullptr;
    for (const DeviceFormat& f : m_formats) {
        if (SubtypeOf(f.type) != subtype || !(f.size == size))
            continue;
        if (match == nullptr || (frameTime > 0 && f.FrameTime() == frameTime))
            match = &f;
    }
    return match;
}

HRESULT CStreamConfig::SetFormat(AM_MEDIA_TYPE* mt)
{
    std::lock_guard lock(m_lock);
    if (mt == nullptr) {
        m_attempts.push_back({{0, 0}, false});
        return E_POINTER;
    }
    const bool videoInfo = mt->formattype == FORMAT_VideoInfo && mt->pbFormat != nullptr &&
                           mt->cbFormat >= sizeof(VIDEOINFOHEADER);
    FrameSize size;
    REFERENCE_TIME frameTime = 0;
    if (videoInfo) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        size = {vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight)};
        frameTime = vih->AvgTimePerFrame;
    }
    if (m_listing == FormatListing::Listed && videoInfo) {
        // One of the node's formats, asked for with its rate, is taken as
        // it is; anything else is a size in the usual type.
        if (const DeviceFormat* listed = ListedExactly(mt->subtype, size, frameTime)) {
            m_attempts.push_back({size, true});
            m_format = *listed;
            return S_OK;
        }
    }
    if (m_listing == FormatListing::Declared && videoInfo) {
        // The type and size must be offered together; the rate, when
        // asked, picks among the formats that agree on both.
        const DeviceFormat* match = Declared(mt->subtype, size, frameTime);
        m_attempts.push_back({size, match != nullptr});
        if (match == nullptr)
            return VFW_E_INVALIDMEDIATYPE;
        m_format = *match;
        return S_OK;
    }
    const bool subtypeOk = !m_device->CompressedOnly() || mt->subtype == MEDIASUBTYPE_MJPG ||
                           mt->subtype == MEDIASUBTYPE_H264;
    const bool ok = videoInfo && subtypeOk && m_device->Accepts(size);
    m_attempts.push_back({size, ok});
    if (!videoInfo)
        return E_INVALIDARG;
    if (!ok)
        return VFW_E_INVALIDMEDIATYPE;
    m_format = m_device->UsualFormat(size);
    return S_OK;
}

HRESULT CStreamConfig::GetFormat(AM_MEDIA_TYPE** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    return MakeMediaType(m_format, m_features.videoInfo, out);
}

HRESULT CStreamConfig::GetNumberOfCapabilities(int* count, int* size)
{
    if (count == nullptr || size == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_formats.size());
    *size = 0;
    return S_OK;
}

HRESULT CStreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE*)
{
    if (mt == nullptr)
        return E_POINTER;
    *mt = nullptr;
    if (index < 0)
        return E_INVALIDARG;
    if (index >= static_cast<int>(m_formats.size()))
        return S_FALSE;
    // Whatever its format block, a capability describes its size.
    return MakeMediaType(m_formats[index], true, mt);
}

HRESULT CStreamConfig::GetPages(CAUUID* pages)
{
    return ListOnePage(pages, CLSID_OrvexStreamFormatPage);
}

int CStreamConfig::SetFormatCalls()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_attempts.size());
}

bool CStreamConfig::Attempt(int i, int* width, int* height, bool* accepted)
{
    std::lock_guard lock(m_lock);
    if (i < 0 || i >= static_cast<int>(m_attempts.size()))
        return false;
    *width = m_attempts[i].size.width;
    *height = m_attempts[i].size.height;
    *accepted = m_attempts[i].accepted;
    return true;
}

DeviceFormat CStreamConfig::Format()
{
    std::lock_guard lock(m_lock);
    return m_format;
}
