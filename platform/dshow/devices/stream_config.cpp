// The capture pin's format control of a video input device.
#include "dshow/devices/stream_config.h"

#include <cstdlib>

#include "dshow/base/media_types.h"

CStreamConfig::CStreamConfig(EntryPtr entry)
    : CUnknown("Stream config", nullptr), m_entry(std::move(entry)), m_size(m_entry->DefaultSize())
{
}

HRESULT CStreamConfig::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IOrvexFormatLog)
        return GetInterface(static_cast<IOrvexFormatLog*>(this), ppv);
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
    const bool subtypeOk = !m_entry->CompressedOnly() || mt->subtype == MEDIASUBTYPE_MJPG;
    const bool ok = videoInfo && subtypeOk && m_entry->Accepts(size.width, size.height);
    m_attempts.push_back({size, ok});
    if (!videoInfo)
        return E_INVALIDARG;
    if (!ok)
        return VFW_E_INVALIDMEDIATYPE;
    m_size = size;
    return S_OK;
}

HRESULT CStreamConfig::GetFormat(AM_MEDIA_TYPE** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    auto* mt = new CMediaType;
    mt->SetType(&MEDIATYPE_Video);
    const bool mjpeg = CompressedLocked();
    mt->SetSubtype(mjpeg                   ? &MEDIASUBTYPE_MJPG
                   : m_entry->DeliversDV() ? &MEDIASUBTYPE_dvsd
                                           : &MEDIASUBTYPE_RGB24);
    if (m_entry->VideoInfo()) {
        VIDEOINFOHEADER vih{};
        vih.AvgTimePerFrame = 10000000 / 30;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = m_size.width;
        vih.bmiHeader.biHeight = m_size.height;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = mjpeg ? MakeFourCC('M', 'J', 'P', 'G') : BI_RGB;
        vih.bmiHeader.biSizeImage =
            static_cast<DWORD>(((m_size.width * 3 + 3) & ~3) * m_size.height);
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
    return m_entry->CompressedOnly() || m_entry->PrefersMjpeg(m_size);
}
