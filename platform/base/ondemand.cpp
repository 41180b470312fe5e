/*
 * Opens a shared library when the object is built and looks up calls in it. It keeps only the
 * first failure, as the text that ok() and error() report.
 */
#include "platform/base/ondemand.h"

#include <dlfcn.h>

OnDemandLibrary::OnDemandLibrary(const char* soname) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        error_ = reason ? reason : std::string("cannot load ") + soname;
    }
}

void* OnDemandLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    void* p = dlsym(handle_, name);
    if (!p && error_.empty()) error_ = std::string("the library lacks ") + name;
    return p;
}
