/*
 * Loads a DLL and finds its functions by name, reporting a failed load with the system's error
 * number.
 */
#include <windows.h>

#include <string>

#include "textio/shared_library.hpp"

namespace textio {

std::string SharedLibrary::load(const std::string& name) {
  handle_ = static_cast<void*>(::LoadLibraryA(name.c_str()));
  if (handle_ != nullptr) return {};
  return name + ": cannot be loaded (system error " + std::to_string(::GetLastError()) + ")";
}

void* SharedLibrary::symbol(const char* name) const {
  // Without a loaded module, every name counts as absent.
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace textio
