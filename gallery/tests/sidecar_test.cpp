// The ".ovx" sidecar: its bytes for known annotations, the stroke record and
// its class tags, the sidecar's name, and sidecars that are empty, of another
// class or schema, or that claim more than they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gallery/program/ovira_doc.h"
#include "gallery/pictures/stroke.h"
#include "platform/classlib/memfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Store mode writes the annotations into a memory file. The archive is closed inside its own
// scope, before the bytes are taken, so that anything it still buffers is flushed into the file
// first.
Bytes Stored(COviraDoc& doc) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.SerializeAnnotations(ar);
        ar.Close();
    }
    return file.Bytes();
}

// Loads bytes into a fresh document; false when the archive refused them.
bool Loaded(const Bytes& bytes, COviraDoc& doc) {
    // Only CArchiveException counts as a refusal. Any other exception escapes and fails the test
    // that called this.
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    try {
        doc.SerializeAnnotations(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

// FinishStroke is called after every point has been added, because it works out m_bounds from
// those points and the width.
CStroke* AddStroke(COviraDoc& doc, UINT width, COLORREF colour, std::initializer_list<CPoint> points) {
    auto* s = new CStroke(width, colour);
    for (CPoint p : points) s->m_points.Add(p);
    s->FinishStroke();
    doc.m_strokes.AddTail(s);
    return s;
}

// The same document is written twice, with and without its note. The two-character note "Hi" makes
// the output four bytes longer: 18 against 14.
TEST(Sidecar, ANoteWithoutSoundOrStrokesIsEighteenBytes) {
    COviraDoc doc;
    doc.m_note = u"Hi";
    const Bytes expected = {0xFF, 0xFE, 0xFF, 0x02, 0x48, 0x00, 0x69, 0x00, 0xFF,
                            0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Stored(doc), expected);
    doc.m_note.Empty();
    // Fourteen bytes is the size of a sidecar with nothing in it. The scripted tour expects
    // exactly this size for pictures on which nothing was drawn.
    EXPECT_EQ(Stored(doc).size(), 14u);
}

TEST(Sidecar, TheFirstStrokeCarriesTheClassAndTheNextOnlyItsTag) {
    COviraDoc doc;
    doc.m_playSound = 1;
    AddStroke(doc, 2, 0x0000FF, {{5, 6}, {9, 3}});
    AddStroke(doc, 3, 0xFF0000, {{-1, 70000}});
    const Bytes bytes = Stored(doc);
    const Bytes expected = {
        0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x00,  // note, sound file
        0x01, 0x00, 0x00, 0x00,                          // play sound
        0x02, 0x00,                                      // two strokes
        0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00, 'C', 'S', 't', 'r', 'o', 'k', 'e',
        // left 3, top 8, right 11, bottom 1 (top the largest y)
        3, 0, 0, 0, 8, 0, 0, 0, 11, 0, 0, 0, 1, 0, 0, 0, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00,  // width, colour
        0x02, 0x00, 5, 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 0x01, 0x80,               // the class of entry 1
        // one point: 2 x width wide
        0xFC, 0xFF, 0xFF, 0xFF, 0x73, 0x11, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x6D, 0x11, 0x01, 0x00, 0x03, 0x00,
        0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00};
    EXPECT_EQ(bytes, expected);

    // The written bytes are read back into a fresh document, and that document is written again.
    // The second write must match the first byte for byte.
    COviraDoc back;
    ASSERT_TRUE(Loaded(bytes, back));
    EXPECT_EQ(back.m_playSound, 1);
    ASSERT_EQ(back.m_strokes.GetCount(), 2);
    auto* second = static_cast<CStroke*>(back.m_strokes.GetTail());
    EXPECT_EQ(second->m_width, 3u);
    EXPECT_EQ(second->m_colour, 0xFF0000u);
    // The bounds are the points widened by the width on every side, with top as the larger y. For
    // (-1, 70000) at width 3 that gives left -4, right 2, top 70003 and bottom 69997.
    EXPECT_EQ(second->m_bounds, CRect(-4, 70003, 2, 69997));
    EXPECT_EQ(Stored(back), bytes);
}

// A width read is one the Pen Tools dialog offers (1 to 4): a sidecar of
// wide pens, from anywhere, would otherwise take seconds to draw.
TEST(Sidecar, AWidthIsReadWithinThePensOffered) {
    COviraDoc doc;
    // The widths are written as given and clamped when they are read: 65535 comes back as 4 and 0
    // comes back as 1.
    for (UINT width : {65535u, 0u, 4u, 1u}) AddStroke(doc, width, 0, {{1, 1}, {2, 2}});
    COviraDoc back;
    ASSERT_TRUE(Loaded(Stored(doc), back));
    std::vector<UINT> widths;
    for (POSITION pos = back.m_strokes.GetHeadPosition(); pos;)
        widths.push_back(static_cast<CStroke*>(back.m_strokes.GetNext(pos))->m_width);
    EXPECT_EQ(widths, (std::vector<UINT>{4, 1, 4, 1}));
}

TEST(Sidecar, TheNameCutsTheLastFourCharactersWhateverTheyAre) {
    const struct {
        const char16_t* picture;
        const char16_t* sidecar;
    } cases[] = {
        {u"\\My Documents\\a.jpg", u"\\My Documents\\a.ovx"},
        {u"\\My Documents\\a.jpeg", u"\\My Documents\\a..ovx"},
        {u"\\notes.jpg.txt", u"\\notes.jpg.ovx"},
        {u"a.b", u".ovx"},
        {u"", u".ovx"},
    };
    // Four characters are dropped whatever they are, and ".ovx" is added. So "a.jpeg" keeps its
    // dot and gives "a..ovx". Names of four characters or fewer, such as "a.b" or the empty name,
    // leave only ".ovx".
    for (const auto& c : cases) EXPECT_EQ(COviraDoc::SidecarPathOf(c.picture), c.sidecar);
}

TEST(Sidecar, DamagedSidecarsAreRefusedKeepingWhatWasRead) {
    const Bytes head = {0xFF, 0xFE, 0xFF, 0x01, 'N', 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0, 0, 0, 0};
    auto with = [&](Bytes tail) {
        Bytes b = head;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"another class", with({0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00, 'C', 'S', 't', 'r', 'o', 'k', 'X'})},
        {"another schema", with({0x01, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x07, 0x00, 'C', 'S', 't', 'r', 'o', 'k', 'e'})},
        {"four thousand million points",
         with({0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00, 'C',  'S',  't',  'r',  'o', 'k', 'e',
               0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0,
               0,    0x01, 0x00, 0,    0,    0,    0,    0xFF, 0xFF, 0x00, 0x28, 0x6B, 0xEE})},
        {"more strokes than bytes", with({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"a cut note", {0xFF, 0xFE, 0xFF, 0x09, 'N', 0x00}},
    };
    for (const auto& c : cases) {
        COviraDoc doc;
        // A refused sidecar must also leave the stroke list empty, even when the refusal comes
        // partway through a stroke.
        EXPECT_FALSE(Loaded(c.bytes, doc)) << c.what;
        EXPECT_EQ(doc.m_strokes.GetCount(), 0) << c.what;
    }
    // A refusal keeps the fields read before it. Here the note is already loaded when the bad
    // class name is met.
    COviraDoc doc;
    EXPECT_FALSE(Loaded(cases[0].bytes, doc));
    EXPECT_EQ(doc.m_note, u"N");
}

TEST(Sidecar, TheCommittedSidecarsReadAndWriteBackByteForByte) {
    // They are also seeds of the archive fuzz target.
    const std::filesystem::path dir = std::filesystem::path(SUITE_SOURCE_DIR) / "gallery/tests/fixtures/sidecars";
    int read = 0;
    // Every file in the fixtures folder must load and then write back exactly as it was.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        COviraDoc doc;
        ASSERT_TRUE(Loaded(bytes, doc)) << entry.path();
        EXPECT_EQ(Stored(doc), bytes) << entry.path();
        ++read;
    }
    // The count makes sure the loop actually ran: an empty or moved folder would otherwise pass.
    EXPECT_EQ(read, 4);
}

// Widening a point at the integer limits saturates instead of overflowing. Right stays INT32_MAX
// and bottom stays INT32_MIN, while left and top move inward by the width of 5.
TEST(Sidecar, FarOffPointsAreDrawnClampedAndWidenedBoundsStayInRange) {
    CStroke s(5, 0);
    s.m_points.Add(CPoint(INT32_MAX, INT32_MIN));
    s.FinishStroke();
    EXPECT_EQ(s.m_bounds, CRect(INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, INT32_MIN));
    CStroke empty(2, 0);
    empty.FinishStroke();
    // A stroke with no points gets an all-zero rectangle.
    EXPECT_EQ(empty.m_bounds, CRect(0, 0, 0, 0));
}

}  // namespace
