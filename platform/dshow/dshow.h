// The filter graph's face: its interfaces, identifiers and result codes, and
// the calls that make its built-in objects. What the platform adds of its own
// (device controls, the format log, the renderers' recording and timing) is
// in orvex_dshow.h, included at the end. The classes behind them are in the
// implementation headers, which include this one.
//
// A graph holds filters by name. Each filter stands for one GStreamer
// element; the graph puts the element into its GstPipeline when one of the
// filter's pins is first connected, and connecting two pins links their
// pads. Run and Stop are state changes of the pipeline (Stop returns once
// streaming has stopped). Every call is made on the UI thread; the streaming
// threads never enter the graph objects. What the pipeline reports (errors, a
// device that vanished or stopped delivering) is queued as an event and
// announced to the window named by IMediaEventEx::SetNotifyWindow.
//
// The code behind it is in one folder per part: base/ (media types, pins,
// the filter base, the in-place filter, module registration), graph/ (the
// graph, the capture graph builder and the converters it inserts), devices/
// (video input devices and their source filters), pages/ (the property pages
// and their sheet), renderer/ (the video renderer). Headers are included by
// their path from the platform folder ("dshow/base/pins.h").
//
// Implemented: media types, filters and pins, the in-place filter base, the
// filter graph, the capture graph builder, the video input devices (with
// crossbar and DV decoder), the video renderer, the property pages and the
// sheet that shows them (pages/).
#pragma once

#include <cstdint>

#include "com/unknown.h"
#include "com/variant.h"
#include "win/win.h"

// ---- media types ---------------------------------------------------------------
//
// Major type, subtype, format type and a format block, which for video is a
// VIDEOINFOHEADER. The graph builds them from the negotiated GStreamer caps;
// in this system raw video frames are bottom-up (a positive biHeight), BGR
// bytes are MEDIASUBTYPE_RGB24 and every other raw format has a subtype of its
// own.

using REFERENCE_TIME = std::int64_t;  // 100 ns units

// Subtypes named by a four-character code: {XXXXXXXX-E929-4821-A1D3-3D066FD4F571}, the code
// in the first field.
constexpr GUID FourCCGuid(std::uint32_t fourcc)
{
    return {fourcc, 0xE929, 0x4821, {0xA1, 0xD3, 0x3D, 0x06, 0x6F, 0xD4, 0xF5, 0x71}};
}
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
           (static_cast<std::uint8_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

inline constexpr GUID MEDIATYPE_NULL{};
inline constexpr GUID MEDIASUBTYPE_NULL{};
inline constexpr GUID MEDIATYPE_Video = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
inline constexpr GUID MEDIATYPE_Audio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));

inline constexpr GUID MEDIASUBTYPE_RGB8{
    0xA03996AF, 0x66CD, 0x4DAC, {0xBA, 0x13, 0x01, 0xFD, 0x4A, 0xA6, 0xA5, 0xA1}};
inline constexpr GUID MEDIASUBTYPE_RGB565{
    0xA47FA7A8, 0xD234, 0x4103, {0xA0, 0x49, 0xF9, 0xE2, 0x69, 0x44, 0x21, 0x94}};
inline constexpr GUID MEDIASUBTYPE_RGB555{
    0xCF862BC5, 0x9A50, 0x47C8, {0xAE, 0x7A, 0x58, 0xFA, 0x36, 0x5D, 0xDF, 0x73}};
inline constexpr GUID MEDIASUBTYPE_RGB24{
    0xE91A2D49, 0x371D, 0x4CF9, {0xBB, 0xB5, 0xEA, 0xD8, 0x34, 0xBA, 0xC0, 0xF8}};
inline constexpr GUID MEDIASUBTYPE_RGB32{
    0xBB7CE3A6, 0x566C, 0x4DF7, {0xB6, 0xEE, 0x10, 0x75, 0xBC, 0x90, 0x41, 0xFC}};
inline constexpr GUID MEDIASUBTYPE_YUY2 = FourCCGuid(MakeFourCC('Y', 'U', 'Y', '2'));
inline constexpr GUID MEDIASUBTYPE_UYVY = FourCCGuid(MakeFourCC('U', 'Y', 'V', 'Y'));
inline constexpr GUID MEDIASUBTYPE_I420 = FourCCGuid(MakeFourCC('I', '4', '2', '0'));
inline constexpr GUID MEDIASUBTYPE_YV12 = FourCCGuid(MakeFourCC('Y', 'V', '1', '2'));
inline constexpr GUID MEDIASUBTYPE_NV12 = FourCCGuid(MakeFourCC('N', 'V', '1', '2'));
inline constexpr GUID MEDIASUBTYPE_MJPG = FourCCGuid(MakeFourCC('M', 'J', 'P', 'G'));
// H.264 as cameras send it: an Annex B byte stream, one picture a buffer.
inline constexpr GUID MEDIASUBTYPE_H264 = FourCCGuid(MakeFourCC('H', '2', '6', '4'));
// DV frames.
inline constexpr GUID MEDIASUBTYPE_dvsd = FourCCGuid(MakeFourCC('d', 'v', 's', 'd'));

inline constexpr GUID FORMAT_None{
    0x5B00F2E2, 0x7E9A, 0x4C25, {0xA4, 0x7E, 0xD8, 0x28, 0xF0, 0xA3, 0x92, 0x1A}};
inline constexpr GUID FORMAT_VideoInfo{
    0xAAF45FB8, 0xA732, 0x4E02, {0xAC, 0x8D, 0x38, 0xA7, 0x24, 0x98, 0x72, 0xC7}};
// {C5CBFBD0-A9A7-4A5F-B451-15A1737146BA}: the format of devices that do not
// describe their frames with a VIDEOINFOHEADER.
inline constexpr GUID FORMAT_VideoInfo2{
    0xC5CBFBD0, 0xA9A7, 0x4A5F, {0xB4, 0x51, 0x15, 0xA1, 0x73, 0x71, 0x46, 0xBA}};
inline constexpr GUID FORMAT_WaveFormatEx{
    0x4D898CF2, 0x1340, 0x4708, {0x80, 0xF0, 0xBF, 0x98, 0xDC, 0x1F, 0xF0, 0x54}};

constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // > 0: rows bottom-up; < 0: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;  // BI_RGB or a FOURCC
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

// An AM_MEDIA_TYPE that owns its format block (dshow/base/media_types.h).
class CMediaType;

// A media type handed out by GetFormat; DeleteMediaType frees it.
COM_API void DeleteMediaType(AM_MEDIA_TYPE* mt);

// ---- result codes ----------------------------------------------------------------

constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_NO_VIDEO_WINDOW = static_cast<HRESULT>(0x80040220u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

// System error numbers the graph's events carry (as HRESULT_FROM_WIN32).
constexpr std::uint32_t ERROR_HANDLE_EOF = 38;
constexpr std::uint32_t ERROR_BUSY = 170;
constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr std::uint32_t ERROR_TIMEOUT = 1460;

// ---- filters and pins ------------------------------------------------------------

// {5AFE4BCD-C98B-41F2-A0AE-F8974390DBB7}
inline constexpr IID IID_IPersist{
    0x5AFE4BCD, 0xC98B, 0x41F2, {0xA0, 0xAE, 0xF8, 0x97, 0x43, 0x90, 0xDB, 0xB7}};
// {593DD6C5-0C22-4727-8A9C-F4D2CF088094}
inline constexpr IID IID_IMediaFilter{
    0x593DD6C5, 0x0C22, 0x4727, {0x8A, 0x9C, 0xF4, 0xD2, 0xCF, 0x08, 0x80, 0x94}};
// {4ACEEBFC-CFB6-465B-8106-3D91429FD5B0}
inline constexpr IID IID_IBaseFilter{
    0x4ACEEBFC, 0xCFB6, 0x465B, {0x81, 0x06, 0x3D, 0x91, 0x42, 0x9F, 0xD5, 0xB0}};
// {B446BC1F-F0F7-455F-AC8F-16C1BA8A3582}
inline constexpr IID IID_IMediaSample{
    0xB446BC1F, 0xF0F7, 0x455F, {0xAC, 0x8F, 0x16, 0xC1, 0xBA, 0x8A, 0x35, 0x82}};
// {9D9DD730-A39C-403B-B4E1-0981244D3CC0}
inline constexpr IID IID_IAMovieSetup{
    0x9D9DD730, 0xA39C, 0x403B, {0xB4, 0xE1, 0x09, 0x81, 0x24, 0x4D, 0x3C, 0xC0}};
// {F70299FC-9987-4564-B668-1837061BCD4D}
inline constexpr IID IID_IPin{
    0xF70299FC, 0x9987, 0x4564, {0xB6, 0x68, 0x18, 0x37, 0x06, 0x1B, 0xCD, 0x4D}};
// {390E60C1-6DF7-495A-BDA7-7D337D99B13D}
inline constexpr IID IID_IEnumPins{
    0x390E60C1, 0x6DF7, 0x495A, {0xBD, 0xA7, 0x7D, 0x33, 0x7D, 0x99, 0xB1, 0x3D}};

// Pin categories: what a source's output pin delivers.
// {252F07A4-1F80-441D-8F04-C8FC47E46103}
inline constexpr GUID PIN_CATEGORY_CAPTURE{
    0x252F07A4, 0x1F80, 0x441D, {0x8F, 0x04, 0xC8, 0xFC, 0x47, 0xE4, 0x61, 0x03}};
// {8721BBE7-32FA-4B1D-ADD3-FD496FF052F7}
inline constexpr GUID PIN_CATEGORY_PREVIEW{
    0x8721BBE7, 0x32FA, 0x4B1D, {0xAD, 0xD3, 0xFD, 0x49, 0x6F, 0xF0, 0x52, 0xF7}};
// {A27C5E1A-8E6F-431E-B701-DB2B42FAD75A}
inline constexpr GUID PIN_CATEGORY_VIDEOPORT{
    0xA27C5E1A, 0x8E6F, 0x431E, {0xB7, 0x01, 0xDB, 0x2B, 0x42, 0xFA, 0xD7, 0x5A}};

// The category of filters registered without one of their own.
// {4A1631D5-1A87-4C85-A5A9-E2D37BC27155}
inline constexpr CLSID CLSID_LegacyAmFilterCategory{
    0x4A1631D5, 0x1A87, 0x4C85, {0xA5, 0xA9, 0xE2, 0xD3, 0x7B, 0xC2, 0x71, 0x55}};

enum FILTER_STATE { State_Stopped, State_Paused, State_Running };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct IFilterGraph;  // the graph, which holds its filters' elements
struct IEnumPins;

struct FILTER_INFO {
    char achName[128];
    IFilterGraph* pGraph;  // with a reference; null outside a graph
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
};

struct IBaseFilter : IMediaFilter {
    // The graph tells the filter it was added under name (null graph: removed).
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) = 0;
    // The GstElement* standing for the filter; the filter keeps it.
    virtual void* GetElement() = 0;
    // The name and graph the filter was added under.
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT Register() = 0;
    virtual HRESULT Unregister() = 0;
};

// One buffer in flight, valid only during the Transform call it is given to.
struct IMediaSample : IUnknown {
    // The first byte of the mapped buffer.
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    virtual long GetSize() = 0;
    virtual long GetActualDataLength() = 0;
    // VFW_E_SAMPLE_TIME_NOT_SET when the buffer has no time stamp.
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

struct PIN_INFO {
    IBaseFilter* pFilter;  // with a reference
    PIN_DIRECTION dir;
    char achName[128];
};

struct IPin : IUnknown {
    // The connected pin with a reference; VFW_E_NOT_CONNECTED when none.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
    // What the pin delivers (PIN_CATEGORY_*), GUID_NULL for an ordinary pin.
    virtual HRESULT QueryCategory(GUID* category) = 0;
    // The media type of the connection: the negotiated one while streaming,
    // else what the connected pads can agree on (fields not yet fixed read
    // as 0). VFW_E_NOT_CONNECTED when the pin has no connection.
    virtual HRESULT ConnectionMediaType(CMediaType* mt) = 0;
};

struct IEnumPins : IUnknown {
    // S_OK while pins were delivered (each with a reference), S_FALSE at the end.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

// ---- the graph -------------------------------------------------------------------

// {7C69963C-9465-45E9-9833-BDDA27E8285B}
inline constexpr CLSID CLSID_FilterGraph{
    0x7C69963C, 0x9465, 0x45E9, {0x98, 0x33, 0xBD, 0xDA, 0x27, 0xE8, 0x28, 0x5B}};
// {BF7DB24A-A266-4D7E-9904-EDB25E581329}
inline constexpr CLSID CLSID_CaptureGraphBuilder2{
    0xBF7DB24A, 0xA266, 0x4D7E, {0x99, 0x04, 0xED, 0xB2, 0x5E, 0x58, 0x13, 0x29}};
// {F33E19A6-710D-47FB-82F3-C2A0BC4351A4}
inline constexpr CLSID CLSID_OverlayMixer{
    0xF33E19A6, 0x710D, 0x47FB, {0x82, 0xF3, 0xC2, 0xA0, 0xBC, 0x43, 0x51, 0xA4}};
// The converters RenderStream inserts.
// {E6A7825D-11D2-4E61-959F-7CDA055AB88B}
inline constexpr CLSID CLSID_DVVideoCodec{
    0xE6A7825D, 0x11D2, 0x4E61, {0x95, 0x9F, 0x7C, 0xDA, 0x05, 0x5A, 0xB8, 0x8B}};
// {04247B7C-CDBE-4CF7-A63D-B3754636441B}
inline constexpr CLSID CLSID_MjpegDec{
    0x04247B7C, 0xCDBE, 0x4CF7, {0xA6, 0x3D, 0xB3, 0x75, 0x46, 0x36, 0x44, 0x1B}};
// {98CFC046-C6AB-49C6-9547-3F7CBC4677EE}
inline constexpr CLSID CLSID_H264Decoder{
    0x98CFC046, 0xC6AB, 0x49C6, {0x95, 0x47, 0x3F, 0x7C, 0xBC, 0x46, 0x77, 0xEE}};
// {0D9D5763-A8AA-4EAA-BCAF-C19FEF9A45D6}
inline constexpr CLSID CLSID_FrameConverter{
    0x0D9D5763, 0xA8AA, 0x4EAA, {0xBC, 0xAF, 0xC1, 0x9F, 0xEF, 0x9A, 0x45, 0xD6}};

// {C7EF8E7C-5C38-446E-A8C9-B52C7CF14A56}
inline constexpr IID IID_IFilterGraph{
    0xC7EF8E7C, 0x5C38, 0x446E, {0xA8, 0xC9, 0xB5, 0x2C, 0x7C, 0xF1, 0x4A, 0x56}};
// {9CF95030-134C-446B-A5A2-13DF2261B2AB}
inline constexpr IID IID_IGraphBuilder{
    0x9CF95030, 0x134C, 0x446B, {0xA5, 0xA2, 0x13, 0xDF, 0x22, 0x61, 0xB2, 0xAB}};
// {B74F2C7D-BECE-4D58-BDC1-DA9F8C66314D}
inline constexpr IID IID_ICaptureGraphBuilder2{
    0xB74F2C7D, 0xBECE, 0x4D58, {0xBD, 0xC1, 0xDA, 0x9F, 0x8C, 0x66, 0x31, 0x4D}};
// {E38EEBF4-64D2-4BE7-855B-835E2B91FCED}
inline constexpr IID IID_IMediaControl{
    0xE38EEBF4, 0x64D2, 0x4BE7, {0x85, 0x5B, 0x83, 0x5E, 0x2B, 0x91, 0xFC, 0xED}};
// {0FC93067-65C2-4B82-8857-3780BBAEB5CC}
inline constexpr IID IID_IMediaEventEx{
    0x0FC93067, 0x65C2, 0x4B82, {0x88, 0x57, 0x37, 0x80, 0xBB, 0xAE, 0xB5, 0xCC}};
// {996B67B1-732F-4826-8B0C-D59899E762CD}
inline constexpr IID IID_IIPDVDec{
    0x996B67B1, 0x732F, 0x4826, {0x8B, 0x0C, 0xD5, 0x98, 0x99, 0xE7, 0x62, 0xCD}};

using OAHWND = HWND;
using OAFilterState = long;
constexpr long OATRUE = -1;
constexpr long OAFALSE = 0;

struct IFilterGraph : IUnknown {
    // Adds the filter under name (a unique name is made when it is taken or
    // null); the graph holds a reference until the filter is removed.
    virtual HRESULT AddFilter(IBaseFilter* filter, const char* name) = 0;
    // Disconnects the filter's pins, takes its element out and releases it.
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    // With a reference; VFW_E_NOT_FOUND when no filter has the name.
    virtual HRESULT FindFilterByName(const char* name, IBaseFilter** filter) = 0;
    // Links the two pins' pads as they are (the media type is not used).
    virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
    // Drops the pin's connection (both ends).
    virtual HRESULT Disconnect(IPin* pin) = 0;
};

struct IGraphBuilder : IFilterGraph {
    // Connects an output pin to an input pin, converting between their
    // formats where they differ.
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;
};

struct IMediaControl : IUnknown {
    // Starts streaming; a failure of an element to start is returned (and
    // also queued as an event).
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Returns after streaming has stopped.
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(long milliseconds, OAFilterState* state) = 0;
};

// Event codes.
constexpr long EC_ERRORABORT = 0x03;   // param1: the HRESULT; param2: the text
constexpr long EC_DEVICE_LOST = 0x1F;  // param1: the HRESULT; param2: the text

struct IMediaEventEx : IUnknown {
    // message reaches window (through PostMessage, on the UI thread) once
    // for every event queued from then on; null window: no announcements.
    virtual HRESULT SetNotifyWindow(OAHWND window, long message, std::intptr_t instance) = 0;
    // The oldest event; E_ABORT when there is none. param2 of the codes above
    // is a char* text; free both with FreeEventParams.
    virtual HRESULT GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2,
                             long milliseconds) = 0;
    virtual HRESULT FreeEventParams(long code, std::intptr_t param1, std::intptr_t param2) = 0;
};

// The display size of a DV decoder.
enum DVRESOLUTION {
    DVRESOLUTION_FULL = 1000,
    DVRESOLUTION_HALF = 1001,
    DVRESOLUTION_QUARTER = 1002,
    DVRESOLUTION_DC = 1003,
};
struct IIPDVDec : IUnknown {
    virtual HRESULT get_IPDisplay(int* displayPix) = 0;
    virtual HRESULT put_IPDisplay(int displayPix) = 0;
};

struct ICaptureGraphBuilder2 : IUnknown {
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    // riid on filter, else on the filters connected up- or downstream of it
    // (nearest first); a negative result when none has it.
    virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter,
                                  REFIID riid, void** ppv) = 0;
    // The num-th pin of source (a filter or a pin's filter) with the
    // direction, the category (null: any) and, when unconnected is true, no
    // connection. VFW_E_NOT_FOUND (negative) when there is none.
    virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category,
                            const GUID* type, BOOL unconnected, int num, IPin** pin) = 0;
    // Connects the source's unconnected output pin of the category through
    // intermediate (may be null) into sink (null: a new video renderer),
    // adding the decoders and converters the formats need. For a capture
    // pin into an intermediate filter, the intermediate receives bottom-up
    // BGR24 frames, and the sink gets the picture turned upright again.
    virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                                 IBaseFilter* intermediate, IBaseFilter* sink) = 0;
};

// Platform classes made without the registry: CoCreateInstance of
// CLSID_FilterGraph, CLSID_CaptureGraphBuilder2, CLSID_VideoRenderer,
// CLSID_OverlayMixer and the converters answers from these.
COM_API HRESULT CreateFilterGraph(REFIID riid, void** ppv);
COM_API HRESULT CreateCaptureGraphBuilder(REFIID riid, void** ppv);

// ---- video input devices ---------------------------------------------------------
//
// The system device enumerator, the monikers of the video input category,
// each device's property bag ("FriendlyName"; where the device reports them,
// "VendorId" and "ProductId" of USB, "SerialNumber" and "BusPath") and its
// capture pin's format
// control. The category lists, in this order and stably from one enumeration
// to the next:
//   1. real cameras, as GStreamer's device monitor reports them (class
//      Video/Source), only nodes that deliver video frames, each node once;
//   2. the virtual devices declared in the file named by the environment
//      variable ORVEX_VIRTUAL_DEVICES (format: docs/virtual-devices.md).
// CoCreateInstance(CLSID_SystemDeviceEnum) makes the enumerator without the
// registry: it is part of the platform itself.

// {20E15625-F634-436B-8854-4F1B7FF1CA37}
inline constexpr CLSID CLSID_SystemDeviceEnum{
    0x20E15625, 0xF634, 0x436B, {0x88, 0x54, 0x4F, 0x1B, 0x7F, 0xF1, 0xCA, 0x37}};
// {94D1BDD0-77C3-4E64-8B45-01B72E110D07}
inline constexpr CLSID CLSID_VideoInputDeviceCategory{
    0x94D1BDD0, 0x77C3, 0x4E64, {0x8B, 0x45, 0x01, 0xB7, 0x2E, 0x11, 0x0D, 0x07}};
// A device's source filter.
// {5A3C6E2B-1D84-4F71-9B0E-7C2D9A41E366}
inline constexpr CLSID CLSID_OrvexDeviceSource{
    0x5A3C6E2B, 0x1D84, 0x4F71, {0x9B, 0x0E, 0x7C, 0x2D, 0x9A, 0x41, 0xE3, 0x66}};
// {EA34AF2F-719D-4EAE-8351-21C3A2DE5EED}
inline constexpr IID IID_ICreateDevEnum{
    0xEA34AF2F, 0x719D, 0x4EAE, {0x83, 0x51, 0x21, 0xC3, 0xA2, 0xDE, 0x5E, 0xED}};
// {2F555C67-06E5-4B3F-A626-AA282EFCD53B}
inline constexpr IID IID_IEnumMoniker{
    0x2F555C67, 0x06E5, 0x4B3F, {0xA6, 0x26, 0xAA, 0x28, 0x2E, 0xFC, 0xD5, 0x3B}};
// {381EA0DC-E54A-4BAC-A087-664C43024390}
inline constexpr IID IID_IMoniker{
    0x381EA0DC, 0xE54A, 0x4BAC, {0xA0, 0x87, 0x66, 0x4C, 0x43, 0x02, 0x43, 0x90}};
// {921E09FA-0DE7-4CC4-90DB-C5190AD49941}
inline constexpr IID IID_IPropertyBag{
    0x921E09FA, 0x0DE7, 0x4CC4, {0x90, 0xDB, 0xC5, 0x19, 0x0A, 0xD4, 0x99, 0x41}};
// {4E1ABDCB-D727-433D-A1E7-ED0AF318B51D}
inline constexpr IID IID_IAMStreamConfig{
    0x4E1ABDCB, 0xD727, 0x433D, {0xA1, 0xE7, 0xED, 0x0A, 0xF3, 0x18, 0xB5, 0x1D}};
// {60BFA10F-47ED-4736-BE14-EDB7206D9222}
inline constexpr IID IID_IAMCrossbar{
    0x60BFA10F, 0x47ED, 0x4736, {0xBE, 0x14, 0xED, 0xB7, 0x20, 0x6D, 0x92, 0x22}};

struct IPropertyBag : IUnknown {
    // Only VT_BSTR properties; E_FAIL when the property cannot be read.
    virtual HRESULT Read(const char* name, VARIANT* value, void* errorLog) = 0;
};

struct IMoniker : IUnknown {
    // IID_IPropertyBag: the device's properties.
    virtual HRESULT BindToStorage(void* context, IMoniker* left, REFIID riid, void** ppv) = 0;
    // IID_IBaseFilter: a new source filter for the device.
    virtual HRESULT BindToObject(void* context, IMoniker* left, REFIID riid, void** ppv) = 0;
};

struct IEnumMoniker : IUnknown {
    // S_OK while a moniker was delivered, S_FALSE at the end.
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE and a null enumerator when the category has no device.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                          DWORD flags) = 0;
};

// The capture pin's format control. The source filter answers
// QueryInterface(IID_IAMStreamConfig) with its capture pin's control.
struct IAMStreamConfig : IUnknown {
    // Asks the device for the frame size of the format block's bitmap header
    // (FORMAT_VideoInfo only) in the subtype's frames, at the frame rate of
    // AvgTimePerFrame where the device offers several (0: the first). A
    // format the device does not offer: VFW_E_INVALIDMEDIATYPE, and the
    // format stays.
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* mt) = 0;
    // The current format, freed with DeleteMediaType.
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** mt) = 0;
    // How many formats the device offers; *size is 0 (no capability block).
    virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
    // Format index (0 .. count - 1) as a media type that SetFormat takes,
    // freed with DeleteMediaType; caps may be null. S_FALSE past the last.
    virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) = 0;
};

// Input selection of a capture board.
struct IAMCrossbar : IUnknown {
    virtual HRESULT get_PinCounts(long* outputs, long* inputs) = 0;
    virtual HRESULT CanRoute(long output, long input) = 0;
    virtual HRESULT Route(long output, long input) = 0;
    virtual HRESULT get_IsRoutedTo(long output, long* input) = 0;
    // Our own: the name of an input or output pin.
    virtual HRESULT get_PinName(BOOL isInput, long index, const char** name) = 0;
    // Our own: the kind of connector of an input or output pin, for people
    // ("Composite", "S-Video", "Tuner", "Camera", "Video Decoder").
    virtual HRESULT get_PinType(BOOL isInput, long index, const char** type) = 0;
};

// ---- property pages and the sheet ------------------------------------------------
//
// An object that has pages lists their class ids (ISpecifyPropertyPages);
// each page class is made by CoCreateInstance without the registry. The
// sheet (OleCreatePropertyFrame) shows every page of an object as a tab of
// one modal dialog with "OK", "Cancel" and "Apply".
//
// A page changes its object either at once (the device controls and the
// crossbar, while capture runs) or when applied (the stream format). "OK"
// and "Apply" apply every dirty page; "Cancel" (or closing the sheet)
// deactivates the pages without applying, and a page that changed its
// object at once puts back what it had when it was activated or last
// applied.

struct CAUUID {
    ULONG cElems;
    GUID* pElems;  // CoTaskMemAlloc'ed; the caller frees it with CoTaskMemFree
};

struct PROPPAGEINFO {
    char title[64];
};

// {9C2E1F07-6B43-4A0D-9E85-1D7B3C6A2F90}
inline constexpr IID IID_ISpecifyPropertyPages{
    0x9C2E1F07, 0x6B43, 0x4A0D, {0x9E, 0x85, 0x1D, 0x7B, 0x3C, 0x6A, 0x2F, 0x90}};
// {3F6A8D21-0C57-4B94-A1E3-6D2F9B7C4E08}
inline constexpr IID IID_IPropertyPage{
    0x3F6A8D21, 0x0C57, 0x4B94, {0xA1, 0xE3, 0x6D, 0x2F, 0x9B, 0x7C, 0x4E, 0x08}};

// The pages of this platform.
// {A4D93C60-7E1F-4B28-95A7-2C8E6F1D0B39}
inline constexpr CLSID CLSID_OrvexStreamFormatPage{
    0xA4D93C60, 0x7E1F, 0x4B28, {0x95, 0xA7, 0x2C, 0x8E, 0x6F, 0x1D, 0x0B, 0x39}};
// {D17F5B2E-8A34-4C69-B0D2-5E9A3C7F1A86}
inline constexpr CLSID CLSID_OrvexCrossbarPage{
    0xD17F5B2E, 0x8A34, 0x4C69, {0xB0, 0xD2, 0x5E, 0x9A, 0x3C, 0x7F, 0x1A, 0x86}};

// {58C1E6A4-3B92-4D07-8E1F-6A0D5C9B2E73}
inline constexpr CLSID CLSID_OrvexDVDecoderPage{
    0x58C1E6A4, 0x3B92, 0x4D07, {0x8E, 0x1F, 0x6A, 0x0D, 0x5C, 0x9B, 0x2E, 0x73}};

struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT GetPages(CAUUID* pages) = 0;
};

struct IPropertyPage : IUnknown {
    // The objects the page shows (count 0: it lets go of them).
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    // Builds the page's widgets into container (a GtkBox) from the objects.
    virtual HRESULT Activate(void* container) = 0;
    // The widgets are going. A page with changes not applied puts back what
    // it changed at once.
    virtual HRESULT Deactivate() = 0;
    // S_OK when the page has changes not applied, else S_FALSE.
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
};

// The sheet of the objects' pages, modal over owner (which it belongs to),
// its top-left at (x, y) dialog units from the owner's top-left; caption
// null: "Properties". Returns once it is closed: S_OK when "OK" or "Apply"
// was pressed, S_FALSE when it was cancelled or closed without either, or
// E_INVALIDARG (no object or page), E_FAIL (no display; nothing is shown).
COM_API HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, const char* caption,
                                       ULONG objects, IUnknown** ppUnk, ULONG pages,
                                       const CLSID* pageIds, DWORD lcid, DWORD reserved,
                                       void* pvReserved);

// Device arrival: while a watch is on, every video input device that is
// plugged in posts message to window (on the UI thread) with wParam
// DBT_DEVICEARRIVAL, as the system tells windows of new hardware. One watch
// at a time; a null window ends it.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
COM_API void WatchVideoDeviceArrivals(HWND window, UINT message);

// Makes the system device enumerator (also reachable through CoCreateInstance).
COM_API HRESULT CreateSystemDeviceEnum(REFIID riid, void** ppv);

// ---- the video renderer ----------------------------------------------------------

// {21B401D9-A622-4DF8-8F9E-4732C5F01EC2}
inline constexpr CLSID CLSID_VideoRenderer{
    0x21B401D9, 0xA622, 0x4DF8, {0x8F, 0x9E, 0x47, 0x32, 0xC5, 0xF0, 0x1E, 0xC2}};
// {0681B7BD-D703-41B1-AF32-C1F21B77F007}
inline constexpr IID IID_IVideoWindow{
    0x0681B7BD, 0xD703, 0x41B1, {0xAF, 0x32, 0xC1, 0xF2, 0x1B, 0x77, 0xF0, 0x07}};
// {592BE008-2ECB-4042-9862-B23831B801CA}
inline constexpr IID IID_IBasicVideo{
    0x592BE008, 0x2ECB, 0x4042, {0x98, 0x62, 0xB2, 0x38, 0x31, 0xB8, 0x01, 0xCA}};

constexpr long WS_CHILD = 0x40000000;
constexpr long WS_CLIPSIBLINGS = 0x04000000;

// The window of a video renderer. Without a display the renderer has a
// window in name only: it keeps the values it is given and shows nothing.
struct IVideoWindow : IUnknown {
    // The host window the video is shown in (its client area), or null.
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_WindowStyle(long style) = 0;
    // Where mouse and keyboard input on the video window goes.
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT put_Visible(long visible) = 0;
    virtual HRESULT get_Visible(long* visible) = 0;
    virtual HRESULT put_AutoShow(long autoShow) = 0;
    // In the owner's client coordinates.
    virtual HRESULT SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) = 0;
    virtual HRESULT get_FullScreenMode(long* mode) = 0;
    virtual HRESULT put_FullScreenMode(long mode) = 0;
};

struct IBasicVideo : IUnknown {
    // The size of the frames the renderer receives.
    virtual HRESULT GetVideoSize(long* width, long* height) = 0;
};

COM_API HRESULT CreateVideoRenderer(REFIID riid, void** ppv);

#include "dshow/orvex_dshow.h"
