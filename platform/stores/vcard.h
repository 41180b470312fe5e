// The vCard codec: contacts to and from vCard text.
//
// Reads 2.1, 3.0 and 4.0, several cards in one text (content_lines.h does
// the folding, escapes, charsets and quoted-printable). Writes 3.0 for files
// and 2.1 for peers that beam. Each contact field has its property:
//   N and FN; ORG (company; department) and TITLE; TEL rows by TYPE; three
//   EMAILs; URL; ADR with TYPE WORK, HOME or neither (the other address);
//   BDAY; ANNIVERSARY (X-ANNIVERSARY in 3.0 and 2.1); CATEGORIES; NOTE;
//   X-ASSISTANT, X-SPOUSE, X-CHILDREN (RELATED;TYPE=spouse or child in 4.0
//   is read too); the office location as X-OFFICE-LOCATION.
// A property the contact cannot hold (a photo, a fourth e-mail, a third home
// telephone, a birthday without a year...) is left out whole and counted.
//
// Does not touch the store: it gives and takes ContactValues.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/content_lines.h"
#include "platform/stores/pim_values.h"

namespace vcard {

enum class Version { V21, V30 };

struct ReadResult {
    std::vector<pim::ContactValues> contacts;
    int skipped = 0;                        // properties left out, over all cards
    std::vector<std::string> skippedNames;  // their names, each once, in order of first sight
    int recoded = 0;                        // texts not in UTF-8, read in the device's code page
};

// Where a card lies in the text, and what each of its lines gave: the
// fields (pim::ContactFieldBit) a line was read into, none for a line left
// out or one that holds nothing of the contact (BEGIN, VERSION, REV...).
struct LineSpan {
    size_t begin = 0, end = 0;  // its bytes, the line break after it included
    std::string name;           // upper case
    uint64_t fields = 0;
};
struct CardSpan {
    size_t begin = 0, end = 0;
    bool v21 = false;
    std::vector<LineSpan> lines;  // BEGIN and END too
};

// Every card of the text; false with *error (and nothing in *out) when the
// text is not vCard: broken lines, a card left open, lines outside a card,
// an unknown VERSION, no card at all. With `spans`, also where each card lies.
bool Read(std::string_view text, ReadResult* out, vformat::ReadError* error, std::vector<CardSpan>* spans = nullptr);

// One card.
std::string Write(const pim::ContactValues& contact, Version version);

}  // namespace vcard
