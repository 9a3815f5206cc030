// CMediaType, the media type that owns its format block, and the media
// types the graph derives from caps (the types themselves: dshow.h).
#pragma once

#include <string>

#include "dshow/dshow.h"

// An AM_MEDIA_TYPE that owns its format block.
class COM_API CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const CMediaType& other);
    CMediaType& operator=(const CMediaType& other);
    ~CMediaType();

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies length bytes into a new format block; false when out of memory.
    bool SetFormat(const BYTE* format, ULONG length);
    void ResetFormatBuffer();
};

// The media type the graph derives from a caps description such as
// "video/x-raw, format=BGR, width=352, height=288" (the first structure).
// E_INVALIDARG when the text is not caps.
COM_API HRESULT MediaTypeFromCapsString(const char* caps, CMediaType* mt);

// A video subtype as the format page names it: "RGB24" for packed BGR bytes,
// else its four characters ("YUY2", "MJPG"), '?' for any that cannot be
// shown.
COM_API std::string SubtypeName(const GUID& subtype);
