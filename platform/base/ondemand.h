// Shared libraries opened when first needed. A library linked into a program
// is loaded, with everything it depends on, by every process before main;
// one that only some runs need (the desktop window, compound files) is
// opened here instead, and stays loaded for the life of the process.
#pragma once
#include <string>

class OnDemandLibrary {
public:
    // Opens the library by its soname; see ok() and error().
    explicit OnDemandLibrary(const char* soname);

    // Points `slot` at the named call, or leaves it null and notes the call
    // as missing.
    template <class F>
    void Find(F*& slot, const char* name) {
        slot = reinterpret_cast<F*>(Symbol(name));
    }

    // True when the library opened and every call asked for was found.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};
