// The relationships of a package's parts (the _rels parts): which part is the
// workbook, its styles, strings and theme, and which part each sheet is.
// Targets are resolved against their source part's folder as names only.
#pragma once
#include <map>
#include <string>

namespace xlsx {

class Package;

struct Relationship {
    std::string type;    // its last segment: "worksheet", "styles", ...
    std::string target;  // the part it names, resolved
    bool external = false;
};

// The relationships of a part, by id ("" for the package's own; none when
// it has no relationship part). False, with the error recorded, when the
// relationship part is damaged or holds too many.
bool ReadRelationships(Package& package, const std::string& part, std::map<std::string, Relationship>& rels);

}  // namespace xlsx
