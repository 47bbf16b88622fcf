/*
 * Loads a library with dlopen and finds its functions by name.
 */
#include <dlfcn.h>

#include "textio/shared_library.hpp"

namespace textio {

std::string SharedLibrary::load(const std::string& name) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return {};
  const char* why = ::dlerror();
  return why != nullptr ? why : name + ": cannot be loaded";
}

void* SharedLibrary::symbol(const char* name) const { return handle_ == nullptr ? nullptr : ::dlsym(handle_, name); }

}  // namespace textio
