#pragma once
// The functions the picture decoders and the WebP encoder call in their libraries, one table per
// library. The shared build opens each library when its table is first asked for
// (codec_libraries_opened.cpp), so that a run that reads no picture of its format never maps it;
// the static build points the tables at the functions linked in (codec_libraries_linked.cpp).
// Decoders call through the tables only: a direct call, or a header's inline function that makes
// one, would link the library at start again.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <openjpeg.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include "platform/os/errors.h"

// Each library's functions, by name. A table holds a pointer of each function's own type under
// the function's name, and findAll(find) calls find(name, pointer) for each in turn while find
// returns true.
// clang-format off
#define BADGEWRIGHT_LIBJPEG(F)                                                                    \
  F(jpeg_std_error) F(jpeg_CreateDecompress) F(jpeg_destroy_decompress) F(jpeg_mem_src)           \
  F(jpeg_save_markers) F(jpeg_read_header) F(jpeg_start_decompress) F(jpeg_read_scanlines)        \
  F(jpeg_finish_decompress)
#define BADGEWRIGHT_LIBOPENJP2(F)                                                                 \
  F(opj_stream_default_create) F(opj_stream_destroy) F(opj_stream_set_user_data)                  \
  F(opj_stream_set_user_data_length) F(opj_stream_set_read_function)                              \
  F(opj_stream_set_skip_function) F(opj_stream_set_seek_function) F(opj_create_decompress)        \
  F(opj_destroy_codec) F(opj_set_info_handler) F(opj_set_warning_handler)                         \
  F(opj_set_error_handler) F(opj_set_default_decoder_parameters) F(opj_setup_decoder)             \
  F(opj_read_header) F(opj_decode) F(opj_end_decompress) F(opj_image_destroy)
#define BADGEWRIGHT_LIBTIFF(F)                                                                    \
  F(TIFFSetErrorHandler) F(TIFFSetWarningHandler) F(TIFFClientOpen) F(TIFFClose)                  \
  F(TIFFGetField) F(TIFFGetFieldDefaulted) F(TIFFIsTiled) F(TIFFTileSize) F(TIFFComputeTile)      \
  F(TIFFReadEncodedTile) F(TIFFComputeStrip) F(TIFFReadEncodedStrip)                              \
  F(TIFFReadRGBAImageOriented)
#define BADGEWRIGHT_LIBWEBP(F)                                                                    \
  F(WebPGetInfo) F(WebPGetFeaturesInternal) F(WebPDecodeRGBAInto) F(WebPEncodeRGBA)               \
  F(WebPEncodeRGB) F(WebPEncodeLosslessRGBA) F(WebPEncodeLosslessRGB) F(WebPFree)
#define BADGEWRIGHT_LIBWEBPDEMUX(F)                                                               \
  F(WebPDemuxInternal) F(WebPDemuxDelete) F(WebPDemuxGetI) F(WebPDemuxGetChunk)                   \
  F(WebPDemuxReleaseChunkIterator) F(WebPAnimDecoderOptionsInitInternal)                          \
  F(WebPAnimDecoderNewInternal) F(WebPAnimDecoderGetNext) F(WebPAnimDecoderDelete)
#define BADGEWRIGHT_LIBGIF(F)                                                                     \
  F(DGifOpen) F(DGifCloseFile) F(DGifGetRecordType) F(DGifGetExtension) F(DGifGetExtensionNext)   \
  F(DGifExtensionToGCB) F(DGifGetImageDesc) F(DGifGetLine)

#define BADGEWRIGHT_POINTER(name) decltype(&::name) name = nullptr;
#define BADGEWRIGHT_FIND(name) find(#name, name) &&
#define BADGEWRIGHT_TABLE(Table, LIST)                                                            \
  struct Table {                                                                                  \
    LIST(BADGEWRIGHT_POINTER)                                                                     \
    template <class Find>                                                                         \
    bool findAll(Find&& find) { return LIST(BADGEWRIGHT_FIND) true; }                             \
  };
// clang-format on

namespace platform {

BADGEWRIGHT_TABLE(Libjpeg, BADGEWRIGHT_LIBJPEG)
BADGEWRIGHT_TABLE(Libopenjp2, BADGEWRIGHT_LIBOPENJP2)
BADGEWRIGHT_TABLE(Libtiff, BADGEWRIGHT_LIBTIFF)
BADGEWRIGHT_TABLE(Libwebp, BADGEWRIGHT_LIBWEBP)
BADGEWRIGHT_TABLE(Libwebpdemux, BADGEWRIGHT_LIBWEBPDEMUX)
BADGEWRIGHT_TABLE(Libgif, BADGEWRIGHT_LIBGIF)

// Each table, or why its library cannot be had (the same answer for the life of the process).
const Result<Libjpeg>& libjpeg();
const Result<Libopenjp2>& libopenjp2();
const Result<Libtiff>& libtiff();
const Result<Libwebp>& libwebp();
const Result<Libwebpdemux>& libwebpdemux();
const Result<Libgif>& libgif();

}  // namespace platform
