// DecompressImageIndirect: checks the record, tells the format by its first
// bytes, runs the format's reader into the scaling sink and makes the bitmap.
#include <cstring>
#include <new>

#include "platform/imaging/readers.h"

namespace imaging {

namespace {

// The smallest buffer the format tests and the readers can work with.
constexpr DWORD kMinBufferSize = 64;

enum class Format { Unknown, NotRead, Png, Jpeg, Gif, Bmp, Xbm };

Format FormatOf(std::span<const uint8_t> head) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto starts = [&](const void* magic, size_t n) {
        return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
    };
    if (starts(kPng, 8)) return Format::Png;
    if (starts("\xFF\xD8\xFF", 3)) return Format::Jpeg;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return Format::Gif;
    if (starts("BM", 2)) return Format::Bmp;
    if (!ImageFormatNotReadOf(head).empty()) return Format::NotRead;
    // XBM is C text: it opens with white space, a comment or "#define".
    if (!head.empty() &&
        (head[0] == '#' || head[0] == '/' || head[0] == ' ' || head[0] == '\t' || head[0] == '\r' || head[0] == '\n'))
        return Format::Xbm;
    return Format::Unknown;
}

bool ValidRecord(const ImageDecodeParams* p) {
    return p && p->size == sizeof(ImageDecodeParams) && p->buffer && p->bufferSize >= kMinBufferSize &&
           p->bytesInBuffer <= p->bufferSize && p->bitmapOut && p->readProc && p->scale > 0 && p->bitDepth >= 1 &&
           p->bitDepth <= 32;
}

}  // namespace

}  // namespace imaging

std::u16string_view ImageFormatNotReadOf(std::span<const uint8_t> head) {
    auto at = [&](size_t offset, const char* magic) {
        const size_t n = std::strlen(magic);
        return head.size() >= offset + n && std::memcmp(head.data() + offset, magic, n) == 0;
    };
    // ISO media files name their kind after "ftyp": HEIF's still pictures
    // (a phone's HEIC photos) and AVIF.
    if (at(4, "ftyp")) {
        for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
            if (at(8, brand)) return u"HEIC";
        if (at(8, "avif") || at(8, "avis")) return u"AVIF";
    }
    if (at(0, "II*") || at(0, "MM")) {
        if (head.size() >= 4 &&
            ((head[0] == 'I' && head[3] == 0) || (head[0] == 'M' && head[2] == 0 && head[3] == '*')))
            return u"TIFF";
    }
    if (at(0, "RIFF") && at(8, "WEBP")) return u"WebP";
    return {};
}

HRESULT DecompressImageIndirect(ImageDecodeParams* params) {
    using namespace imaging;
    if (!ValidRecord(params)) return E_INVALIDARG;
    *params->bitmapOut = nullptr;
    if (params->rendererOut) *params->rendererOut = nullptr;
    bool incomplete = false;
    try {
        ByteSource in(*params);
        RowSink sink(*params);
        bool read = false;
        switch (FormatOf(in.Peek(16))) {
            case Format::Png: read = ReadPng(in, sink, *params); break;
            case Format::Jpeg: read = ReadJpeg(in, sink, *params); break;
            case Format::Gif: read = ReadGif(in, sink, *params); break;
            case Format::Bmp: read = ReadBmp(in, sink, *params); break;
            case Format::Xbm: read = ReadXbm(in, sink, *params); break;
            case Format::NotRead: return kImageFormatNotRead;
            case Format::Unknown: break;
        }
        if (sink.OutOfMemory()) return E_OUTOFMEMORY;
        if (sink.TooLarge()) return kImageTooLarge;
        if (!read || !sink.Finish()) return E_FAIL;
        *params->bitmapOut = sink.TakeBitmap();
        incomplete = sink.Incomplete();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (params->progressProc) params->progressProc(100, TRUE, params->userValue);
    return incomplete ? kImageIncomplete : S_OK;
}
