/*
 * Tests the archive's byte layout and its failures through Annotations, a sidecar of note, sound,
 * play flag and a list of CStroke, stored to and loaded from memory files. Store and Load each run
 * one Serialize over a CArchive. Load turns a CArchiveException into its cause and success into
 * -1, so cases compare causes directly. The tests cover exact bytes, string length forms, narrow
 * strings, class records and tags, damaged and truncated input, fixture files, direction checks
 * and round trips of numbers.
 */
#include "platform/classlib/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/array.h"
#include "platform/classlib/geometry.h"
#include "platform/classlib/lists.h"
#include "platform/classlib/memfile.h"
#include "platform/classlib/tests/sample_stroke.h"

namespace {

using Bytes = std::vector<uint8_t>;
using sample::CStroke;

// Another serializable class, for the class checks.
class CBlot : public CObject {
    // A second serializable class, schema 2, whose name the damaged cases put where a CStroke is
    // expected.
    DECLARE_SERIAL(CBlot)
public:
    void Serialize(CArchive& ar) override {}
};
IMPLEMENT_SERIAL(CBlot, CObject, 2)

// The annotations of one picture, as the gallery's sidecar holds them.
struct Annotations {
    CString note, sound;
    DWORD play = 0;
    // Owns its strokes: the destructor deletes each one, including those a failed load left
    // behind.
    CObList strokes{10};

    ~Annotations() {
        while (!strokes.IsEmpty()) delete strokes.RemoveHead();
    }
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar << note << sound << play;
        } else {
            ar >> note >> sound >> play;
        }
        // Both directions go through SerializeOf, which names CStroke as the class every element
        // must be; other classes fail with badClass, as the damaged cases show.
        strokes.SerializeOf(ar, RUNTIME_CLASS(CStroke));
    }
    CStroke* Add(UINT width, COLORREF colour, std::initializer_list<CPoint> points) {
        auto* s = new CStroke(width, colour);
        for (CPoint p : points) s->m_points.Add(p);
        strokes.AddTail(s);
        return s;
    }
};

Bytes Store(Annotations& a) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, 4096);
    a.Serialize(ar);
    // Close writes out what the 4096-byte buffer still holds before the bytes are taken.
    ar.Close();
    return file.Bytes();
}

// Loads into `a`; the archive exception's cause, or -1 when it loaded.
int Load(const Bytes& bytes, Annotations& a) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load, 4096);
    try {
        a.Serialize(ar);
        ar.Close();
        return -1;
    } catch (const CArchiveException& e) {
        ar.Abort();
        return e.m_cause;
    }
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Little-endian: Le32(1) is 01 00 00 00.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Two empty strings, each the FF FE FF marker and a zero length, then a zero play value: twelve
// bytes.
const Bytes kEmptyHeader = {0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0, 0, 0, 0};

TEST(ArchiveTest, NoteOnlySidecarIsEighteenBytes) {
    Annotations a;
    a.note = u"Hi";
    // Eight bytes for the note (marker, length 2, then H and i in UTF-16), four for the empty
    // sound, four for play and two for a zero stroke count.
    EXPECT_EQ(Store(a), (Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x48, 0x00, 0x69, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00}));
}

TEST(ArchiveTest, EmptySidecarIsFourteenBytes) {
    Annotations a;
    Bytes bytes = Store(a);
    // The header plus a 16-bit stroke count of zero.
    EXPECT_EQ(bytes, Cat({kEmptyHeader, {0x00, 0x00}}));
    Annotations back;
    // Set first so the load is seen replacing it with the empty note.
    back.note = u"stale";
    EXPECT_EQ(Load(bytes, back), -1);
    EXPECT_TRUE(back.note.IsEmpty());
    EXPECT_TRUE(back.strokes.IsEmpty());
}

TEST(ArchiveTest, StringLengthForms) {
    // After the marker, a length up to 254 takes one byte. 255 takes an FF escape and a 16-bit
    // length, which reaches 65533. 65534 takes FF, then FFFF, then a 32-bit length.
    struct Case {
        int length;
        Bytes header;
    } cases[] = {
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CString text(u'Ж', c.length);
        // The 'a' first shows the text starts right after the header.
        text.SetAt(0, u'a');
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << text;
            ar.Close();
        }
        const Bytes& bytes = file.Bytes();
        ASSERT_EQ(bytes.size(), c.header.size() + 2 * size_t(c.length)) << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.header.size())), c.header) << c.length;
        EXPECT_EQ(bytes[c.header.size()], 0x61);
        EXPECT_EQ(bytes[c.header.size() + 2], 0x16);  // Ж is U+0416, little-endian
        EXPECT_EQ(bytes[c.header.size() + 3], 0x04);

        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(ArchiveTest, NarrowStringsReadInTheDeviceCodePage) {
    // No marker, so a one-byte count of narrow bytes follows; 0xE9 converts through the device
    // code page to é.
    CMemFile in(Bytes{0x03, 'a', 'b', 0xE9});
    CArchive ar(&in, CArchive::load);
    CString s;
    ar >> s;
    EXPECT_EQ(s, u"ab\u00e9");
}

TEST(ArchiveTest, StrokesCarryAClassRecordThenItsTag) {
    Annotations a;
    a.Add(3, 0x0000FF, {CPoint(1, 2)});
    a.Add(1, 0x102030, {CPoint(-1, 5), CPoint(7, -8)});
    Bytes bytes = Store(a);
    // Two strokes, then the CStroke class record: FFFF, schema 2, a 16-bit name length of 7 and
    // the name, then the stroke's own fields.
    Bytes first = Cat({kEmptyHeader,
                       {0x02, 0x00},  // two strokes
                       {0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00, 'C', 'S', 't', 'r', 'o', 'k', 'e'},
                       Bytes(16, 0x00),           // bounds
                       {0x03, 0x00},              // width
                       {0xFF, 0x00, 0x00, 0x00},  // colour
                       {0x01, 0x00},
                       Le32(1),
                       Le32(2)});  // points
    ASSERT_GT(bytes.size(), first.size() + 2);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(first.size())), first);
    // The class record appears only once; later strokes name it by a 16-bit tag with the high bit
    // set.
    EXPECT_EQ(bytes[first.size()], 0x01);
    EXPECT_EQ(bytes[first.size() + 1], 0x80);  // the second stroke: class entry 1

    Annotations back;
    ASSERT_EQ(Load(bytes, back), -1);
    ASSERT_EQ(back.strokes.GetCount(), 2);
    auto* second = static_cast<CStroke*>(back.strokes.GetTail());
    EXPECT_TRUE(second->IsKindOf(RUNTIME_CLASS(CStroke)));
    EXPECT_EQ(second->m_width, 1u);
    EXPECT_EQ(second->m_colour, 0x102030u);
    ASSERT_EQ(second->m_points.GetSize(), 2);
    EXPECT_EQ(second->m_points[1], CPoint(7, -8));
}

TEST(ArchiveTest, ClassesPastEntry7FFEUseTheLongTag) {
    // 0x8000 strokes fill entries 1..0x8001; the class CBlot then takes entry
    // 0x8002, which the next CBlot names in the long form.
    constexpr int kStrokes = 0x8000;
    CObList list;
    // `owned` frees the stored objects, since only the loaded list is deleted by hand below.
    std::vector<std::unique_ptr<CObject>> owned;
    for (int i = 0; i < kStrokes; ++i) owned.push_back(std::make_unique<CStroke>(1, DWORD(i)));
    owned.push_back(std::make_unique<CBlot>());
    owned.push_back(std::make_unique<CBlot>());
    for (auto& o : owned) list.AddTail(o.get());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    const Bytes& bytes = file.Bytes();
    ASSERT_GT(bytes.size(), 6u);
    // The last six bytes: the 0x7FFF escape, then the 32-bit tag 0x80008002, class flag plus entry
    // 0x8002.
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), (Bytes{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80}));

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    CObList back;
    back.Serialize(ar);
    ASSERT_EQ(back.GetCount(), kStrokes + 2);
    EXPECT_TRUE(back.GetTail()->IsKindOf(RUNTIME_CLASS(CBlot)));
    while (!back.IsEmpty()) delete back.RemoveHead();
}

// A new-class record for `name` with the given schema and a 16-bit name length whose high byte is
// zero.
Bytes StrokeRecord(uint16_t schema, const char* name) {
    Bytes out = {0xFF, 0xFF, uint8_t(schema), uint8_t(schema >> 8), uint8_t(strlen(name)), 0x00};
    out.insert(out.end(), name, name + strlen(name));
    return out;
}

// One stroke's fields after its class: zero bounds, width 1, colour 0 and no points.
const Bytes kStrokeData = Cat({Bytes(16, 0), {1, 0}, {0, 0, 0, 0}, {0, 0}});

TEST(ArchiveTest, DamagedSidecarsFailCleanly) {
    // Each case gives the expected cause and how many strokes were read before the fault. The
    // counts of 2^31 follow an FFFF escape and claim more than the bytes hold, giving endOfFile.
    // Tags 0x8002 and 0x0002 both name entry 2, the first stroke object, once as a class and once
    // as a repeat reference, so each is badIndex with that stroke kept.
    struct Case {
        const char* what;
        Bytes bytes;
        int cause;
        int strokesKept;
    } cases[] = {
        {"schema 3", Cat({kEmptyHeader, {1, 0}, StrokeRecord(3, "CStroke"), kStrokeData}), CArchiveException::badSchema,
         0},
        {"another class", Cat({kEmptyHeader, {1, 0}, StrokeRecord(2, "CBlot"), kStrokeData}),
         CArchiveException::badClass, 0},
        {"unknown class", Cat({kEmptyHeader, {1, 0}, StrokeRecord(2, "CNothing")}), CArchiveException::badClass, 0},
        {"not serializable", Cat({kEmptyHeader, {1, 0}, StrokeRecord(0xFFFF, "CObList")}), CArchiveException::badClass,
         0},
        {"stroke count 2^31", Cat({kEmptyHeader, {0xFF, 0xFF}, Le32(0x80000000u)}), CArchiveException::endOfFile, 0},
        {"point count 2^31",
         // clang-format off
         Cat({kEmptyHeader, {1, 0}, StrokeRecord(2, "CStroke"), Bytes(16, 0), {1, 0, 0, 0, 0, 0}, {0xFF, 0xFF},
              Le32(0x80000000u)}),
         // clang-format on
         CArchiveException::endOfFile, 0},
        {"note length 2^31", Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, Le32(0x80000000u)}),
         CArchiveException::endOfFile, 0},
        {"note length 64-bit", Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, Le32(0xFFFFFFFFu), Le32(1), Le32(0)}),
         CArchiveException::endOfFile, 0},
        {"class entry never written", Cat({kEmptyHeader, {1, 0}, {0x05, 0x80}}), CArchiveException::badIndex, 0},
        {"tag naming an object entry",
         Cat({kEmptyHeader, {2, 0}, StrokeRecord(2, "CStroke"), kStrokeData, {0x02, 0x80}}),
         CArchiveException::badIndex, 1},
        {"reference to an object read",
         Cat({kEmptyHeader, {2, 0}, StrokeRecord(2, "CStroke"), kStrokeData, {0x02, 0x00}}),
         CArchiveException::badIndex, 1},
        {"no object", Cat({kEmptyHeader, {1, 0}, {0x00, 0x00}}), CArchiveException::badIndex, 0},
        {"class name too long", Cat({kEmptyHeader, {1, 0}, {0xFF, 0xFF, 2, 0, 0xFF, 0xFF}}),
         CArchiveException::badClass, 0},
        {"second stroke cut short",
         Cat({kEmptyHeader, {2, 0}, StrokeRecord(2, "CStroke"), kStrokeData, {0x01, 0x80, 0}}),
         CArchiveException::endOfFile, 1},
    };
    for (const Case& c : cases) {
        Annotations a;
        EXPECT_EQ(Load(c.bytes, a), c.cause) << c.what;
        EXPECT_EQ(a.strokes.GetCount(), c.strokesKept) << c.what;
    }
}

TEST(ArchiveTest, EveryTruncationFailsWithAnArchiveError) {
    Annotations a;
    a.note = u"Заметка";
    a.sound = u"\\Windows\\ding.wav";
    a.play = 1;
    a.Add(2, 0xFF, {CPoint(1, 1), CPoint(2, 2)});
    a.Add(2, 0xFF, {CPoint(3, 3)});
    Bytes full = Store(a);
    // Every strict prefix, down to no bytes at all, must end with endOfFile rather than another
    // cause or success.
    for (size_t n = 0; n < full.size(); ++n) {
        Annotations back;
        EXPECT_EQ(Load(Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)), back), CArchiveException::endOfFile) << n;
    }
    Annotations back;
    EXPECT_EQ(Load(full, back), -1);
    EXPECT_EQ(back.note, u"Заметка");
    EXPECT_EQ(back.play, 1u);
}

Bytes Fixture(const char* name) {
    // Fixtures are read from the source tree; a missing file gives no bytes, which Load reports as
    // endOfFile.
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/platform/classlib/tests/fixtures/archive/" + name,
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The fixtures (also the fuzz target's seeds) were written apart from this
// code, byte by byte from the layout.
TEST(ArchiveTest, ReadsTheFixtures) {
    Annotations a;
    ASSERT_EQ(Load(Fixture("strokes.ovx"), a), -1);
    EXPECT_EQ(a.note, u"Заметка");
    EXPECT_EQ(a.sound, u"\\Windows\\ding.wav");
    EXPECT_EQ(a.play, 1u);
    ASSERT_EQ(a.strokes.GetCount(), 3);
    auto* first = static_cast<CStroke*>(a.strokes.GetHead());
    EXPECT_EQ(first->m_bounds, CRect(7, 18, 33, 2));  // top holds the largest y
    EXPECT_EQ(first->m_points.GetSize(), 3);
    // Storing what was loaded gives back the fixture byte for byte.
    EXPECT_EQ(Store(a), Fixture("strokes.ovx"));

    Annotations narrow;
    ASSERT_EQ(Load(Fixture("narrow.ovx"), narrow), -1);
    EXPECT_EQ(narrow.note, u"ab");
    Annotations cut, schema3;
    EXPECT_EQ(Load(Fixture("strokes-cut.ovx"), cut), CArchiveException::endOfFile);
    // The strokes read before the cut remain.
    EXPECT_EQ(cut.strokes.GetCount(), 2);
    EXPECT_EQ(Load(Fixture("schema3.ovx"), schema3), CArchiveException::badSchema);
}

TEST(ArchiveTest, DirectionIsChecked) {
    CMemFile file;
    CArchive store(&file, CArchive::store);
    DWORD v;
    try {
        // Reading from a storing archive throws writeOnly; writing to a loading one below throws
        // readOnly.
        store >> v;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    CMemFile in(Bytes{1, 2, 3, 4});
    CArchive load(&in, CArchive::load);
    try {
        load << DWORD(1);
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

TEST(ArchiveTest, NumbersAndCountsRoundTrip) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 128);  // small buffer: many flushes
        for (int i = 0; i < 100; ++i) ar << BYTE(i) << WORD(0xBEEF) << LONG(-i) << 2.5 << float(0.25) << LONGLONG(-1);
        // Counts at and around 0xFFFF and a large one check that ReadCount returns each as
        // written.
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(0x12345678);
        ar << CRect(1, 2, 3, 4) << CSize(5, 6) << CPoint(7, 8);
        // Not closed: the destructor writes what it holds.
    }
    // Writing left the file at its end; the loading archive must start from the first byte.
    file.SeekToBegin();
    CArchive in(&file, CArchive::load, 128);
    for (int i = 0; i < 100; ++i) {
        // clang-format off
        BYTE b; WORD w; LONG l; double d; float f; LONGLONG ll;
        // clang-format on
        in >> b >> w >> l >> d >> f >> ll;
        ASSERT_EQ(b, BYTE(i));
        ASSERT_EQ(w, 0xBEEF);
        ASSERT_EQ(l, -i);
        ASSERT_EQ(d, 2.5);
        ASSERT_EQ(f, 0.25f);
        ASSERT_EQ(ll, -1);
    }
    EXPECT_EQ(in.ReadCount(), 0xFFFEu);
    EXPECT_EQ(in.ReadCount(), 0xFFFFu);
    EXPECT_EQ(in.ReadCount(), 0x12345678u);
    CRect r;
    // A plain SIZE reads what was written as a CSize.
    SIZE s;
    CPoint p;
    in >> r >> s >> p;
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
    EXPECT_EQ(s.cy, 6);
    EXPECT_EQ(p, CPoint(7, 8));
    // Nothing remains unread, so no byte was written beyond these values.
    EXPECT_EQ(in.BytesLeft(), 0u);
}

}  // namespace
