// The shared build's tables: each library opened when its table is first asked for. The
// package's dependencies name the same packages (CMakeLists.txt), as no scanner of the
// executables can see these.
#include "platform/codecs/codec_libraries.h"
#include "platform/os/shared_library.h"

namespace platform {

const Result<Libjpeg>& libjpeg() {
  static const Result<Libjpeg> table = openTable<Libjpeg>(
      {"JPEG", "libjpeg", "libjpeg.so.62", "libjpeg62-turbo", "libjpeg.8.dylib", "JPEG"});
  return table;
}

const Result<Libopenjp2>& libopenjp2() {
  static const Result<Libopenjp2> table =
      openTable<Libopenjp2>({"JPEG 2000", "OpenJPEG", "libopenjp2.so.7", "libopenjp2-7",
                             "libopenjp2.7.dylib", "JPEG2000"});
  return table;
}

const Result<Libtiff>& libtiff() {
  static const Result<Libtiff> table = openTable<Libtiff>(
      {"TIFF", "libtiff", "libtiff.so.6", "libtiff6", "libtiff.6.dylib", "TIFF"});
  return table;
}

const Result<Libwebp>& libwebp() {
  static const Result<Libwebp> table = openTable<Libwebp>(
      {"WebP", "libwebp", "libwebp.so.7", "libwebp7", "libwebp.7.dylib", "WEBP"});
  return table;
}

const Result<Libwebpdemux>& libwebpdemux() {
  static const Result<Libwebpdemux> table =
      openTable<Libwebpdemux>({"WebP", "libwebpdemux", "libwebpdemux.so.2", "libwebpdemux2",
                               "libwebpdemux.2.dylib", "WEBPDEMUX"});
  return table;
}

const Result<Libgif>& libgif() {
  static const Result<Libgif> table =
      openTable<Libgif>({"GIF", "giflib", "libgif.so.7", "libgif7", "libgif.7.dylib", "GIF"});
  return table;
}

}  // namespace platform
