// The packed form of a text an item keeps (poom.h's kept text): its size
// (u32 LE), then the text as a zlib stream, which any zlib reader unpacks.
//
// zlib itself costs some thirty thousand instructions a stream whatever its
// size (its tables made and cleared, Huffman trees built for every block):
// more than all the rest of importing a card of a hundred bytes. A text of
// up to kSmallText bytes is packed here instead: one block of deflate's
// fixed codes, the repeats found through a table of earlier places that is
// never cleared (a place it gives is checked against the text before use).
// Larger texts go through zlib, whose own codes pay off there.
//
// A small text may refer back into a preset dictionary (zlib's, named in
// the stream's header by its Adler-32): the lines that cards and calendars
// begin and end with and their common properties, which an item's text
// would otherwise spell out in full each time. Forms packed without it, as
// earlier stores hold them, read as before.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace textpack {

constexpr size_t kSmallText = 4096;

// The preset dictionary small texts are packed against.
std::string_view Dictionary();

// The packed form of `text` (at most 4 GB) in *out; false when zlib fails.
bool Pack(std::string_view text, std::string* out);

// The text of a packed form; false (and *out empty) for one that is damaged
// or would be larger than `most` bytes.
bool Unpack(std::string_view packed, size_t most, std::string* out);

}  // namespace textpack
