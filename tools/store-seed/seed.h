// store-seed: fills a device's stores from a fixture or with generated sets,
// and dumps them, in place of the programs that would fill them on a device.
//
// Fixture: one item per line, "kind Key=value ...", values bare or in double
// quotes (\" and \\ escaped); '#' starts a comment line.
//   task Subject=Report Due=2024-03-17 Importance=2 Complete=1 Ink=ffff00
//   contact FirstName=Ann LastName=Smith Company="ABC Corp" Birthday=1990-05-01
//   appointment Subject=Meeting Start=2024-03-01T10:00
//   message Folder=254 Subject=Hello From=ann@example.org
//   record Database=Name Type=9030 1:i4=5 2:lpwstr="text" 3:blob=00ff
// Dates are yyyy-mm-dd or yyyy-mm-ddThh:mm, or "none". The whole fixture is
// parsed before anything is written, so a malformed line writes nothing; a
// line whose item cannot be saved stops the run after the lines before it.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace seed {

struct Field {
    std::string key, value;
};
struct Line {
    int number = 0;
    std::string kind;
    std::vector<Field> fields;
};

// Splits a fixture into lines; false with *error ("line 3: ...").
bool ParseFixture(const std::string& text, std::vector<Line>* out, std::string* error);

// Writes the lines into the stores of the current device, each item saved on
// its own; onSaved hears each object-model item's oid as its save returns.
bool Apply(const std::vector<Line>& lines, std::string* error, const std::function<void(long)>& onSaved = {});

// Parses a whole fixture, then writes it (ParseFixture, then Apply).
bool ApplyFixture(const std::string& text, std::string* error);

// The stores' contents in fixture form.
std::string Dump();

int Main(int argc, char** argv);

}  // namespace seed
