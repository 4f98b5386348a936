// The static build's tables: the functions linked into the executable.
#include "platform/codecs/codec_libraries.h"

// Turns each name in a library's list into a designated initializer that sets the field of that
// name to the linked function's address. The fields and the initializers come from the same list
// macro, so they are in the same order, as designated initializers require.
#define BADGEWRIGHT_LINKED(name) .name = &::name,

namespace platform {

// Each table is built once, on its first call, from functions linked into the executable, so its
// Result always holds a table and never an error.
const Result<Libjpeg>& libjpeg() {
  static const Result<Libjpeg> table = Libjpeg{BADGEWRIGHT_LIBJPEG(BADGEWRIGHT_LINKED)};
  return table;
}

const Result<Libopenjp2>& libopenjp2() {
  static const Result<Libopenjp2> table = Libopenjp2{BADGEWRIGHT_LIBOPENJP2(BADGEWRIGHT_LINKED)};
  return table;
}

const Result<Libtiff>& libtiff() {
  static const Result<Libtiff> table = Libtiff{BADGEWRIGHT_LIBTIFF(BADGEWRIGHT_LINKED)};
  return table;
}

const Result<Libwebp>& libwebp() {
  static const Result<Libwebp> table = Libwebp{BADGEWRIGHT_LIBWEBP(BADGEWRIGHT_LINKED)};
  return table;
}

const Result<Libwebpdemux>& libwebpdemux() {
  static const Result<Libwebpdemux> table =
      Libwebpdemux{BADGEWRIGHT_LIBWEBPDEMUX(BADGEWRIGHT_LINKED)};
  return table;
}

const Result<Libgif>& libgif() {
  static const Result<Libgif> table = Libgif{BADGEWRIGHT_LIBGIF(BADGEWRIGHT_LINKED)};
  return table;
}

}  // namespace platform
