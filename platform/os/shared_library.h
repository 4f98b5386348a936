#pragma once
// Libraries opened at run time instead of at start, for work few runs do (SVG documents, most
// picture formats). Only builds that can load libraries (not the static one) compile this.
#include <string_view>

#include "platform/os/errors.h"

namespace platform {

// A library to open, and what a user without it is told to install.
struct LibraryToOpen {
  std::string_view format;   // what needs it, as messages name it: "JPEG"
  std::string_view name;     // "libjpeg"
  std::string_view soname;   // Debian's, tried first: "libjpeg.so.62"
  std::string_view package;  // Debian's package holding it: "libjpeg62-turbo"
  std::string_view dylib;    // Homebrew's, tried next, as found and in Homebrew's two prefixes
  std::string_view seam;     // the name a test build may look for it by instead (test_seams.h)
};

// An open library. It is never closed: what is found in it is kept for the life of the process.
class SharedLibrary {
 public:
  // The first of the library's names that opens, or why none did, naming the package to install.
  static Result<SharedLibrary> open(const LibraryToOpen& library);

  // Points `out` at the function `symbol`; false when the library has none of that name.
  template <class F>
  bool find(const char* symbol, F*& out) const {
    out = reinterpret_cast<F*>(address(symbol));
    return out != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* address(const char* symbol) const;
  void* handle_;
};

// Opens the library and points each function of a table at its namesake in it. The table lists
// its functions through findAll(find), which calls find(name, pointer) for each in turn while
// find returns true.
template <class Table>
Result<Table> openTable(const LibraryToOpen& library) {
  const Result<SharedLibrary> opened = SharedLibrary::open(library);
  if (!opened.ok()) return opened.error();
  Table table{};
  const char* missing = nullptr;
  if (!table.findAll([&](const char* symbol, auto*& out) {
        missing = symbol;
        return opened.value().find(symbol, out);
      }))
    return IconError{"library", 2,
                     std::string(library.format) + " needs " + std::string(library.name) +
                         " with " + missing + ", which the installed one lacks"};
  return table;
}

}  // namespace platform
