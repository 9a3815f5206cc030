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

// A media type of the format, as GetFormat and GetStreamCaps hand it out;
// frameTime (100 ns units, 0: any rate) where the rate is not whole frames.
HRESULT MakeMediaType(const VirtualFormat& f, bool videoInfo, AM_MEDIA_TYPE** out,
                      REFERENCE_TIME frameTime = -1)
{
    auto* mt = new CMediaType;
    mt->SetType(&MEDIATYPE_Video);
    const GUID subtype = SubtypeOf(f.type);
    mt->SetSubtype(&subtype);
    if (videoInfo) {
        VIDEOINFOHEADER vih{};
        vih.AvgTimePerFrame = frameTime >= 0 ? frameTime : 10000000 / (f.fps > 0 ? f.fps : 30);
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

CStreamConfig::CStreamConfig(EntryPtr entry)
    : CUnknown("Stream config", nullptr), m_entry(std::move(entry)), m_size(m_entry->DefaultSize())
{
    if (Declared())
        m_format = m_entry->virt.formats.front();
}

HRESULT CStreamConfig::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IOrvexFormatLog)
        return GetInterface(static_cast<IOrvexFormatLog*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages && (m_entry->device || m_entry->virt.formatPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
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
    if (videoInfo) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        size = {vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight)};
    }
    if (Listed() && videoInfo) {
        // One of the node's formats, asked for with its rate, is taken as
        // it is; anything else is a size in the usual type.
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        const std::vector<CameraFormat>& listed = m_entry->cameraFormats;
        for (std::size_t i = 0; vih->AvgTimePerFrame > 0 && i < listed.size(); ++i)
            if (SubtypeOf(listed[i].type) == mt->subtype && listed[i].size == size &&
                listed[i].FrameTime() == vih->AvgTimePerFrame) {
                m_attempts.push_back({size, true});
                m_chosen = static_cast<int>(i);
                m_size = size;
                return S_OK;
            }
    }
    if (Declared() && videoInfo) {
        // The type and size must be offered together; the rate, when
        // asked, picks among the formats that agree on both.
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        const VirtualFormat* match = nullptr;
        for (const VirtualFormat& f : m_entry->virt.formats) {
            if (SubtypeOf(f.type) != mt->subtype || !(f.size == size))
                continue;
            if (match == nullptr ||
                (vih->AvgTimePerFrame > 0 && 10000000 / f.fps == vih->AvgTimePerFrame))
                match = &f;
        }
        m_attempts.push_back({size, match != nullptr});
        if (match == nullptr)
            return VFW_E_INVALIDMEDIATYPE;
        m_format = *match;
        m_size = size;
        return S_OK;
    }
    const bool subtypeOk = !m_entry->CompressedOnly() || mt->subtype == MEDIASUBTYPE_MJPG;
    const bool ok = videoInfo && subtypeOk && m_entry->Accepts(size.width, size.height);
    m_attempts.push_back({size, ok});
    if (!videoInfo)
        return E_INVALIDARG;
    if (!ok)
        return VFW_E_INVALIDMEDIATYPE;
    m_size = size;
    m_chosen = -1;
    return S_OK;
}

HRESULT CStreamConfig::GetFormat(AM_MEDIA_TYPE** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (m_chosen >= 0) {
        const CameraFormat& c = m_entry->cameraFormats[m_chosen];
        return MakeMediaType(c.AsVirtual(), true, out, c.FrameTime());
    }
    VirtualFormat f = m_format;
    if (!Declared()) {
        f.size = m_size;
        f.fps = 30;
        f.type = CompressedLocked() ? "MJPG" : m_entry->DeliversDV() ? "dvsd" : "RGB24";
        if (const CameraFormat* usual = UsualLocked())
            f.type = usual->type;
    }
    // A camera's frames come at the rate it gives at that size.
    return MakeMediaType(f, m_entry->VideoInfo(), out, m_entry->device ? 0 : -1);
}

HRESULT CStreamConfig::GetNumberOfCapabilities(int* count, int* size)
{
    if (count == nullptr || size == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_entry->Offered().size());
    *size = 0;
    return S_OK;
}

HRESULT CStreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE*)
{
    if (mt == nullptr)
        return E_POINTER;
    *mt = nullptr;
    const std::vector<VirtualFormat> offered = m_entry->Offered();
    if (index < 0)
        return E_INVALIDARG;
    if (index >= static_cast<int>(offered.size()))
        return S_FALSE;
    if (Listed()) {
        const CameraFormat& c = m_entry->cameraFormats[index];
        return MakeMediaType(c.AsVirtual(), true, mt, c.FrameTime());
    }
    // Whatever its format block, a capability describes its size.
    return MakeMediaType(offered[index], true, mt);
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

FrameSize CStreamConfig::Size()
{
    std::lock_guard lock(m_lock);
    return m_size;
}

bool CStreamConfig::Compressed()
{
    std::lock_guard lock(m_lock);
    return CompressedLocked();
}

bool CStreamConfig::CompressedLocked() const
{
    if (Declared())
        return m_format.type == "MJPG";
    return m_entry->CompressedOnly() || m_entry->PrefersMjpeg(m_size);
}

const CameraFormat* CStreamConfig::UsualLocked() const
{
    if (!Listed())
        return nullptr;
    const char* media = CompressedLocked() ? "image/jpeg" : "video/x-raw";
    for (const CameraFormat& c : m_entry->cameraFormats)
        if (c.size == m_size && c.media == media)
            return &c;
    return nullptr;
}

std::string CStreamConfig::CameraCaps()
{
    std::lock_guard lock(m_lock);
    if (m_chosen >= 0)
        return m_entry->cameraFormats[m_chosen].Caps();
    // The size in the usual type, at whatever rate the camera gives.
    CameraFormat f;
    f.media = CompressedLocked() ? "image/jpeg" : "video/x-raw";
    if (const CameraFormat* usual = UsualLocked())
        f.rawFormat = usual->rawFormat;
    f.size = m_size;
    return f.Caps();
}

VirtualFormat CStreamConfig::Format()
{
    std::lock_guard lock(m_lock);
    if (m_chosen >= 0)
        return m_entry->cameraFormats[m_chosen].AsVirtual();
    if (Declared())
        return m_format;
    VirtualFormat f;
    f.size = m_size;
    f.type = CompressedLocked() ? "MJPG" : m_entry->DeliversDV() ? "dvsd" : "RGB24";
    if (const CameraFormat* usual = UsualLocked())
        f.type = usual->type;
    return f;
}
