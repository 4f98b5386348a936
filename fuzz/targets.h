#pragma once
// What each fuzzer does with one input. The fuzz executables call these, and the test suite runs
// every kept finding through them again.
#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzzing {

// Parses a container, decodes every stored picture it lists and checks that writing the chunks
// back and parsing again gives the same chunks.
void icnsCodec(std::span<const uint8_t> data);
// Loads the bytes as a base image in any format and draws it at a few sizes.
void imageLoader(std::span<const uint8_t> data);
// Parses the bytes as an Xcode icon set's Contents.json; every file it lists must be a plain name
// inside the set, listed once.
void iconSetContents(std::span<const uint8_t> data);
// Adds the badge group to the bytes as an icon.json: the result parses, the group comes first,
// and taking it out again, or adding it again, gives what the first edit implies.
void iconJson(std::span<const uint8_t> data);
// Reads the bytes as an SVG document's text (UTF-16 converted, and converted back to the same
// bytes); where libxml2 reads it as well-formed, the markup scanner finds each element's start
// and end tags where libxml2 does. Then puts a badge group into it: where that works, taking it
// out again gives the text without any earlier group, putting it in again changes nothing, and
// the group is found where it was put.
void svgEdit(std::span<const uint8_t> data);
// Reads the bytes as an Android adaptive icon and points its foreground and monochrome layers
// elsewhere: the result reads back with the new references, and pointing them back gives the
// bytes again.
void adaptiveIcon(std::span<const uint8_t> data);
// Takes the bytes as a raw deflate stream: where libdeflate inflates it, its final block is found
// where the stream ends, and joined before another stream it inflates to both.
void deflateJoin(std::span<const uint8_t> data);
// Parses the bytes as a colour text; the components must come out in [0, 1].
void colorParser(std::span<const uint8_t> data);
// Splits the bytes at NUL into an argument list and parses it.
void optionParser(std::span<const uint8_t> data);

}  // namespace fuzzing
