// JPEG through libjpeg-turbo, reading straight from the decoder's buffer.
// A picture much larger than asked for is decoded at 1/2, 1/4 or 1/8 of its
// size by the library itself. libjpeg reports errors by longjmp to the
// setjmp in ReadRows; everything that must outlive an error lives in
// JpegState, outside that frame. A picture that ends early is an error here
// (libjpeg would pad it with grey) until its rows begin; from there on, its
// rows are given as far as they came, the rest grey, and the picture is
// told incomplete. One of more than kMaxScans scans is an error, as it could
// otherwise keep the decoder busy for minutes.
//
// Before the library allocates for the picture, the coded bytes its size
// needs at the least must be there: with Huffman coding every 8 x 8 block of
// every component takes a bit at least (arithmetic coding has no such
// floor). The library holds at most kWorkingBytes, so a progressive picture,
// whose coefficients it keeps whole, is refused as too large beyond about 22
// million pixels (it would ask for a backing store, which there is none of);
// so is one beyond the library's own bound on a side.
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <lcms2.h>

#include "platform/imaging/exif.h"
#include "platform/imaging/readers.h"

namespace imaging {

namespace {

constexpr int kMaxScans = 500;
constexpr uint64_t kBlocksPerLeastByte = 8;

struct JpegState {
    jpeg_error_mgr error{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    ByteSource* in = nullptr;
    size_t handed = 0;   // bytes of the buffer handed to the library
    bool ended = false;  // the bytes ended before the picture did
    std::vector<JSAMPLE> row;
    std::vector<uint32_t> pixels;
    cmsHTRANSFORM toSrgb = nullptr;  // from the picture's colour profile, when it has one
};

JpegState& StateOf(j_common_ptr cinfo) { return *static_cast<JpegState*>(cinfo->client_data); }

[[noreturn]] void OnError(j_common_ptr cinfo) { std::longjmp(StateOf(cinfo).jump, 1); }
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

[[noreturn]] void Fail(j_common_ptr cinfo, int code) {
    cinfo->err->msg_code = code;
    OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
    auto d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) Fail(cinfo, JERR_NOTIMPL);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    state.in->Consume(state.handed);
    state.handed = 0;
    const std::span<const uint8_t> chunk = state.in->Chunk();
    if (chunk.empty()) {
        // The picture ends early: an end marker stands in for the rest, and
        // the library gives the rows it has, the missing ones grey (as other
        // viewers show a photo cut short). Before the picture's rows begin
        // (in its header) this ends the decoding as damaged.
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        state.ended = true;
        cinfo->src->next_input_byte = kEnd;
        cinfo->src->bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    state.handed = chunk.size();
    cinfo->src->next_input_byte = chunk.data();
    cinfo->src->bytes_in_buffer = chunk.size();
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& src = *cinfo->src;
    if (size_t(count) <= src.bytes_in_buffer) {
        src.next_input_byte += count;
        src.bytes_in_buffer -= size_t(count);
        return;
    }
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    const uint64_t beyond = uint64_t(count) - src.bytes_in_buffer;
    state.in->Consume(state.handed);
    state.handed = 0;
    src.next_input_byte = nullptr;
    src.bytes_in_buffer = 0;
    if (!state.in->Skip(beyond)) FillInput(cinfo);  // ended: the end marker
}

// Whether the coded bytes the picture needs at the least are there. What the
// library has not read of the bytes handed to it goes back to the source
// first, and is handed again after.
bool EnoughInput(jpeg_decompress_struct& cinfo, JpegState& state) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    const uint64_t least = cinfo.arith_code ? 0 : blocks / kBlocksPerLeastByte;
    jpeg_source_mgr& src = *cinfo.src;
    if (state.ended) return false;  // the header itself ran to the end
    state.in->Consume(state.handed - src.bytes_in_buffer);
    state.handed = 0;
    src.next_input_byte = nullptr;
    src.bytes_in_buffer = 0;
    if (!state.in->Ensure(std::min(least, kWorkingBytes))) return false;
    const std::span<const uint8_t> chunk = state.in->Chunk();
    state.handed = chunk.size();
    src.next_input_byte = chunk.data();
    src.bytes_in_buffer = chunk.size();
    return true;
}

// What the library holds of a picture's coefficients when it keeps them all.
size_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return size_t(std::min(blocks * sizeof(JBLOCK), kWorkingBytes));
}

// The library's own reduction: the largest of 1/8, 1/4, 1/2 that still
// leaves at least the target size.
unsigned Reduction(unsigned width, unsigned height, Size2 target) {
    for (unsigned d : {8u, 4u, 2u})
        if ((width + d - 1) / d >= unsigned(target.width) && (height + d - 1) / d >= unsigned(target.height)) return d;
    return 1;
}

uint32_t CmykPixel(const JSAMPLE* p, bool inverted) {
    // Adobe's files store the inks inverted: 255 is no ink, all light.
    auto light = [inverted](JSAMPLE v) { return inverted ? unsigned(v) : 255u - v; };
    const unsigned k = light(p[3]);
    auto channel = [&](JSAMPLE v) { return (light(v) * k + 127) / 255; };
    return channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
}

// The orientation the first EXIF segment gives, if any.
int Orientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int orientation = OrientationOfExifSegment(std::span<const uint8_t>(m->data, m->data_length));
        if (orientation != kOrientationUpright) return orientation;
    }
    return kOrientationUpright;
}

void IgnoreColourError(cmsContext, cmsUInt32Number, const char*) {}

// The transform from the picture's embedded RGB colour profile (its APP2
// segments) to sRGB, the colours the screen shows; null when the picture
// has none, or one that does not read or is not an RGB profile (it is then
// shown as stored). Pixels are B, G, R, x bytes both ways.
cmsHTRANSFORM ColourTransform(j_decompress_ptr cinfo) {
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(cinfo, &icc, &length) || !icc) return nullptr;
    // A profile that does not read is no news to tell: set once, before any
    // thread parses one.
    static const bool quiet = (cmsSetLogErrorHandler(IgnoreColourError), true);
    (void)quiet;
    cmsHTRANSFORM transform = nullptr;
    if (cmsHPROFILE in = cmsOpenProfileFromMem(icc, length)) {
        if (cmsGetColorSpace(in) == cmsSigRgbData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            if (srgb)
                transform = cmsCreateTransform(in, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
            if (srgb) cmsCloseProfile(srgb);
        }
        cmsCloseProfile(in);
    }
    std::free(icc);
    return transform;
}

// Runs under the setjmp of ReadRows: libjpeg's errors jump out of here.
bool ReadRowsUnguarded(jpeg_decompress_struct& cinfo, JpegState& state, RowSink& sink) {
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = &state;
    cinfo.mem->max_memory_to_use = long(kWorkingBytes);
    cinfo.src = &state.source;
    cinfo.progress = &state.progress;
    // The EXIF segment, for the photo's orientation; the colour profile's.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    sink.SetOrientation(Orientation(cinfo));
    if (!sink.SetPictureSize(cinfo.image_width, cinfo.image_height)) return false;
    if (!EnoughInput(cinfo, state)) return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Colour pictures come out as B, G, R, x bytes: on this little-endian
    // machine the 0x00RRGGBB words the sink takes (it ignores the top byte),
    // written by the library straight into the row of pixels.
    static_assert(std::endian::native == std::endian::little);
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.scale_num = 1;
    cinfo.scale_denom = Reduction(cinfo.image_width, cinfo.image_height, sink.Target());
    // Smoothing a progressive picture's missing detail costs more than the
    // whole decoding of a damaged one, and shows little on a small screen.
    cinfo.do_block_smoothing = FALSE;
    // A progressive picture's coefficients are held whole, in blocks the
    // library zeroes as it allocates them.
    if (cinfo.progressive_mode || cinfo.buffered_image) ReserveWorkingMemory(CoefficientBytes(cinfo));
    jpeg_start_decompress(&cinfo);
    const unsigned width = cinfo.output_width, height = cinfo.output_height;
    const int components = cinfo.output_components;
    if (components != 4 || !sink.Begin(int(width), int(height), false)) return false;
    state.pixels.resize(width);
    if (cmyk) state.row.resize(size_t(width) * 4);
    if (!cmyk) state.toSrgb = ColourTransform(&cinfo);
    while (cinfo.output_scanline < height) {
        JSAMPROW rows[1] = {cmyk ? state.row.data() : reinterpret_cast<JSAMPLE*>(state.pixels.data())};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) return false;
        if (cmyk)
            for (unsigned x = 0; x < width; ++x)
                state.pixels[x] = CmykPixel(state.row.data() + size_t(x) * 4, cinfo.saw_Adobe_marker);
        if (state.toSrgb) cmsDoTransform(state.toSrgb, state.pixels.data(), state.pixels.data(), width);
        sink.Row(state.pixels.data());
    }
    // The rest of the file (its end marker) is not needed. A picture cut
    // short gave what it had: the sink says it is not whole.
    if (state.ended) sink.MarkIncomplete();
    return true;
}

// The library's errors that are about the picture's size alone.
bool TooLargeError(int code) {
    return code == JERR_IMAGE_TOO_BIG || code == JERR_WIDTH_OVERFLOW || code == JERR_NO_BACKING_STORE;
}

bool ReadRows(jpeg_decompress_struct& cinfo, JpegState& state, RowSink& sink) {
    if (setjmp(state.jump)) {
        if (TooLargeError(cinfo.err->msg_code)) sink.RefuseAsTooLarge();
        return false;
    }
    return ReadRowsUnguarded(cinfo, state, sink);
}

}  // namespace

bool ReadJpeg(ByteSource& in, RowSink& sink, const ImageDecodeParams&) {
    JpegState state;
    state.in = &in;
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&state.error);
    state.error.error_exit = OnError;
    state.error.emit_message = OnMessage;
    state.error.output_message = OnOutput;
    state.source.init_source = InitSource;
    state.source.fill_input_buffer = FillInput;
    state.source.skip_input_data = SkipInput;
    state.source.resync_to_restart = jpeg_resync_to_restart;
    state.source.term_source = TermSource;
    state.progress.progress_monitor = OnProgress;
    // The error handler finds the state through client_data, which creating
    // the decompressor keeps.
    cinfo.client_data = &state;
    bool read = false;
    try {
        read = ReadRows(cinfo, state, sink);
    } catch (const std::bad_alloc&) {
        // Thrown by our own buffers, outside any library frame.
    }
    jpeg_destroy_decompress(&cinfo);
    if (state.toSrgb) cmsDeleteTransform(state.toSrgb);
    return read;
}

}  // namespace imaging
