#pragma once
// A shared library loaded while the program runs, for a part that only some
// runs need: its dependencies are then loaded (and their memory taken) by
// those runs alone, and every other run starts without them.

#include <string>

namespace textio {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  // The library stays loaded to the end of the process: pointers taken from
  // it may be kept anywhere.
  ~SharedLibrary() = default;

  // Loads the library `name` (a file name that the system's search finds, or
  // a path). Returns an empty text, or the system's account of the failure.
  std::string load(const std::string& name);
  bool loaded() const { return handle_ != nullptr; }
  // The address of the function `name`, or nullptr where the library has none.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace textio
