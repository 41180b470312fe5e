// The public picture suites, read in place from beside the checkout
// (PngSuite and bmpsuite, with their sources and licences there): every good
// picture decodes to the pixels an independent decoder gives (ImageMagick's
// convert), every bad one is refused with nothing returned, and a
// questionable one is decoded or refused, never worse. Skipped without the
// suites, and without ImageMagick for the good pictures.
//
// Both decoders are asked for 8 bits a channel on white, and neither applies
// a PNG's gamma or colour chunks: we show the stored values, and convert is
// told the pictures are sRGB (-set colorspace sRGB), as it would otherwise
// turn those of gamma 1.0 from linear light. The pixels must then be equal,
// except where the two round apart, by one level at most: a 16-bit PNG
// sample keeps its high byte here and is scaled by 255/65535 there; a 5- or
// 6-bit BMP channel is scaled by 255/31 (255/63) here and widened by
// repeating its bits there; a PNG's alpha channel is blended over white in
// 8-bit integers here and in floating point there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/imaging/imgdecmp.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr char kConvert[] = "/usr/bin/convert";

fs::path CorpusDir() { return fs::path(IMAGING_CORPUS_DIR); }

bool HaveCorpus() { return !CorpusDir().empty() && fs::is_directory(CorpusDir() / "pngsuite"); }

// ImageMagick's own convert (not a stand-in of the same name).
bool HaveImageMagick() {
    if (!fs::exists(kConvert)) return false;
    const device::ChildResult r = device::RunChild({kConvert, "-version"}, "", std::chrono::seconds(30));
    return r.status == 0 && r.out.find("ImageMagick") != std::string::npos;
}

Bytes FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // R, G, B, rows top-down
};

struct Feed {
    const Bytes* bytes;
    size_t at = 0;
};

DWORD ReadFeed(LPBYTE out, DWORD count, LPARAM user) {
    Feed& feed = *reinterpret_cast<Feed*>(user);
    const size_t n = std::min(size_t(count), feed.bytes->size() - feed.at);
    if (n) std::memcpy(out, feed.bytes->data() + feed.at, n);
    feed.at += n;
    return DWORD(n);
}

// Our decoder at the picture's own size, 8-8-8; result and pixels.
HRESULT Decode(const Bytes& bytes, Rgb* out, bool* bitmapReturned) {
    Feed feed{&bytes};
    std::vector<BYTE> buffer(4096);
    HBITMAP bitmap = nullptr;
    ImageDecodeParams p{};
    p.size = sizeof p;
    p.buffer = buffer.data();
    p.bufferSize = DWORD(buffer.size());
    p.bitmapOut = &bitmap;
    p.bitDepth = 24;
    p.userValue = reinterpret_cast<LPARAM>(&feed);
    p.scale = 100;
    p.readProc = ReadFeed;
    p.transparentColour = kKeepTransparency;
    const HRESULT hr = DecompressImageIndirect(&p);
    *bitmapReturned = bitmap != nullptr;
    if (!bitmap) return hr;
    DIBSECTION dib{};
    GetObjectW(bitmap, sizeof dib, &dib);
    out->width = dib.dsBm.bmWidth;
    out->height = dib.dsBm.bmHeight;
    const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            const uint8_t* px = bits + size_t(y) * size_t(dib.dsBm.bmWidthBytes) + size_t(x) * 3;
            out->pixels.insert(out->pixels.end(), {px[2], px[1], px[0]});
        }
    DeleteObject(bitmap);
    return hr;
}

// The binary PPM pictures convert writes one after another.
std::vector<Rgb> ReadPpms(const std::string& data) {
    std::vector<Rgb> out;
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    };
    auto number = [&] {
        skipBlanks();
        long v = 0;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) v = v * 10 + (data[at++] - '0');
        return v;
    };
    while (at + 2 <= data.size() && data.compare(at, 2, "P6") == 0) {
        at += 2;
        Rgb p;
        p.width = int(number());
        p.height = int(number());
        if (number() != 255) break;
        ++at;  // the one blank before the pixels
        const size_t n = size_t(p.width) * size_t(p.height) * 3;
        if (at + n > data.size()) break;
        p.pixels.assign(data.begin() + long(at), data.begin() + long(at + n));
        at += n;
        out.push_back(std::move(p));
    }
    return out;
}

// Every picture named `good` of a suite's folder, decoded by convert in one
// run (in the names' order).
std::vector<Rgb> ConvertAll(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<std::string> argv = {kConvert};
    for (const std::string& n : names) argv.push_back((folder / n).string());
    for (const char* a : {"-set", "colorspace", "sRGB", "-background", "white", "-alpha", "remove", "-alpha", "off",
                          "-depth", "8", "ppm:-"})
        argv.push_back(a);
    const device::ChildResult r = device::RunChild(argv, "", std::chrono::seconds(120));
    EXPECT_EQ(r.status, 0);
    return ReadPpms(r.out);
}

enum class Kind { Good, Bad, Questionable };

// PngSuite names its corrupt files "x..."; bmpsuite its good ones "g-...",
// its bad ones "b-..." and the questionable "q-...".
Kind KindOf(const std::string& suite, const std::string& name) {
    if (suite == "pngsuite") return name[0] == 'x' ? Kind::Bad : Kind::Good;
    return name[0] == 'g' ? Kind::Good : name[0] == 'b' ? Kind::Bad : Kind::Questionable;
}

std::vector<std::string> Pictures(const fs::path& folder, const char* extension) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == extension) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One level where the decoders round apart (see above), none elsewhere.
int Tolerance(const std::string& suite, const Bytes& bytes) {
    if (suite == "pngsuite") {
        // IHDR: bit depth, then colour type (4 and 6 carry alpha).
        return bytes.size() > 25 && (bytes[24] == 16 || bytes[25] == 4 || bytes[25] == 6) ? 1 : 0;
    }
    return bytes.size() > 28 && bytes[28] == 16 ? 1 : 0;  // the info header's bits a pixel
}

int LargestDifference(const Rgb& a, const Rgb& b) {
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

class PictureSuites : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!HaveCorpus()) GTEST_SKIP() << "the picture suites are not beside the checkout";
        suite = GetParam();
        folder = CorpusDir() / suite;
        names = Pictures(folder, suite == "pngsuite" ? ".png" : ".bmp");
        ASSERT_GT(names.size(), 50u);
    }
    std::string suite;
    fs::path folder;
    std::vector<std::string> names;
};

TEST_P(PictureSuites, BadPicturesAreRefusedAndNoneDoesWorse) {
    int bad = 0;
    for (const std::string& name : names) {
        Rgb ours;
        bool returned = false;
        const HRESULT hr = Decode(FileBytes(folder / name), &ours, &returned);
        EXPECT_EQ(returned, hr == S_OK) << name;
        switch (KindOf(suite, name)) {
            case Kind::Good: EXPECT_EQ(hr, S_OK) << name; break;
            case Kind::Bad:
                EXPECT_EQ(hr, E_FAIL) << name;
                ++bad;
                break;
            case Kind::Questionable: EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << name; break;
        }
    }
    EXPECT_GT(bad, 10);
}

TEST_P(PictureSuites, GoodPicturesDecodeAsImageMagickDoes) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    std::vector<std::string> good;
    for (const std::string& name : names)
        if (KindOf(suite, name) == Kind::Good) good.push_back(name);
    const std::vector<Rgb> theirs = ConvertAll(folder, good);
    ASSERT_EQ(theirs.size(), good.size());
    for (size_t i = 0; i < good.size(); ++i) {
        const Bytes bytes = FileBytes(folder / good[i]);
        Rgb ours;
        bool returned = false;
        ASSERT_EQ(Decode(bytes, &ours, &returned), S_OK) << good[i];
        ASSERT_EQ(ours.width, theirs[i].width) << good[i];
        ASSERT_EQ(ours.height, theirs[i].height) << good[i];
        EXPECT_LE(LargestDifference(ours, theirs[i]), Tolerance(suite, bytes)) << good[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Public, PictureSuites, ::testing::Values("pngsuite", "bmpsuite"));

// bmpsuite keeps its 8-bit picture in every OS/2 form too: the core header
// and 2.x headers of 16, 40 and 64 bytes, with odd sizes and palettes. Each
// gives the pixels of the Windows form (convert misreads the 64-byte ones, so
// the twin is the reference here).
TEST(PictureSuitesOs2, EveryOs2FormGivesThePixelsOfItsWindowsTwin) {
    if (!HaveCorpus()) GTEST_SKIP() << "the picture suites are not beside the checkout";
    const fs::path folder = CorpusDir() / "bmpsuite";
    Rgb twin;
    bool returned = false;
    ASSERT_EQ(Decode(FileBytes(folder / "g-pal8.bmp"), &twin, &returned), S_OK);
    int forms = 0;
    for (const std::string& name : Pictures(folder, ".bmp")) {
        if (name.find("pal8os2") == std::string::npos) continue;
        Rgb ours;
        ASSERT_EQ(Decode(FileBytes(folder / name), &ours, &returned), S_OK) << name;
        ASSERT_EQ(ours.width, twin.width) << name;
        ASSERT_EQ(ours.height, twin.height) << name;
        EXPECT_EQ(ours.pixels, twin.pixels) << name;
        ++forms;
    }
    EXPECT_EQ(forms, 8);
}

}  // namespace
