// A canvas composites at 16 bits only where drawings overlap; everywhere else it must store the
// very bytes the 16-bit path would have given.
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/canvas_pixels.h"
#include "platform/graphics/drawing.h"
#include "tests/test_support.h"

namespace {

using platform::Rect;

TEST(Canvas, EveryStraightPixelSurvivesTheSixteenBitPath) {
  int wrong = 0;
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) {
      const platform::U8x4 in = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 3), uint8_t(a)};
      const platform::U16x4 q = platform::quantized(platform::premultipliedFromStraight(in));
      if (a == 0) {
        wrong += q[3] != 0;
        continue;
      }
      const platform::U8x4 out = platform::straightFromQuantized(q);
      for (int c = 0; c < 4; ++c) wrong += out[c] != in[c];
    }
  EXPECT_EQ(wrong, 0);
}

// The row conversions as the machine runs them and as one without SSE2 would.
struct RowConversions {
  const char* name;
  void (*premultipliedFromStraightRow)(const uint8_t*, int, platform::Pixel4*);
  void (*quantizedFromStraightRow)(const uint8_t*, int, uint16_t*);
  void (*storeStraight4)(uint8_t*, const platform::Pixel4[4]);
  void (*straightFromQuantizedRow)(const uint16_t*, int, uint8_t*);
};
const RowConversions kRowConversions[] = {
    {"chosen", platform::premultipliedFromStraightRow, platform::quantizedFromStraightRow,
     platform::storeStraight4, platform::straightFromQuantizedRow},
    {"portable", platform::portable::premultipliedFromStraightRow,
     platform::portable::quantizedFromStraightRow, platform::portable::storeStraight4,
     platform::portable::straightFromQuantizedRow},
};

TEST(Canvas, FourPixelsAtATimeGiveTheBytesOfOneAtATime) {
  for (const RowConversions& f : kRowConversions) {
    SCOPED_TRACE(f.name);
    // Every 16-bit alpha, with colours at 0, at alpha, between, and past alpha as rounding leaves
    // them; the row's length is not a multiple of four, so its tail is taken one at a time.
    std::vector<uint16_t> row;
    for (uint32_t a = 0; a < 65536; ++a)
      for (uint32_t c : {0u, a, a / 2, (a * 40503u) % (a + 1), std::min(a + 1, 65535u), 65535u})
        row.insert(row.end(), {uint16_t(c), uint16_t(a - a / 3), uint16_t(a / 7), uint16_t(a)});
    row.resize(row.size() - 4);
    const int n = static_cast<int>(row.size() / 4);
    std::vector<uint8_t> batch(row.size(), 0xAA), single(row.size(), 0x55);
    f.straightFromQuantizedRow(row.data(), n, batch.data());
    for (int i = 0; i < n; ++i)
      platform::straightFromQuantizedPixel(row.data() + 4 * i, single.data() + 4 * i);
    EXPECT_TRUE(batch == single);

    // Every straight 8-bit colour and alpha, into floats bit for bit and on to 16 bits.
    int wrong = 0;
    std::vector<uint8_t> straight;
    for (int a = 0; a < 256; ++a)
      for (int v = 0; v < 256; ++v)
        straight.insert(straight.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v ^ a), uint8_t(a)});
    const int pixels = static_cast<int>(straight.size() / 4) - 1;
    std::vector<platform::Pixel4> floats(pixels), each(pixels);
    f.premultipliedFromStraightRow(straight.data(), pixels, floats.data());
    for (int i = 0; i < pixels; ++i) {
      platform::U8x4 v;
      std::memcpy(&v, straight.data() + 4 * i, sizeof v);
      each[i] = platform::premultipliedFromStraight(v);
    }
    EXPECT_EQ(std::memcmp(floats.data(), each.data(), pixels * sizeof(platform::Pixel4)), 0);
    std::vector<uint16_t> quantized(4 * pixels);
    f.quantizedFromStraightRow(straight.data(), pixels, quantized.data());
    for (int i = 0; i < pixels; ++i) {
      const platform::U16x4 q = platform::quantized(each[i]);
      wrong += std::memcmp(&q, &quantized[4 * i], sizeof q) != 0;
    }
    EXPECT_EQ(wrong, 0);

    // Float pixels as drawing gives them, and values outside [0, 1] that quantizing wraps.
    const float values[] = {0.f,         1.f,     0.5f,    1.f / 65535, 0.5f / 65535, 1e-9f,
                            0.99999994f, 0.25f,   0.7071f, 0.001f,      -0.2f,        1.3f,
                            0.4999f,     1 / 3.f, 0.9f,    2 / 255.f};
    for (float a : values)
      for (float r : values)
        for (float g : values) {
          platform::Pixel4 src[4] = {
              {r, g, a * 0.5f, a}, {g, r, a, a}, {r * a, g * a, 0, a}, {a, a, a, a}};
          uint8_t four[16] = {}, one[16] = {};
          f.storeStraight4(four, src);
          for (int k = 0; k < 4; ++k) platform::compositeStraight(one + 4 * k, src[k]);
          wrong += std::memcmp(four, one, sizeof one) != 0;
        }
    EXPECT_EQ(wrong, 0);
  }
}

// A canvas of 41 pixels with an exact area in its middle, already drawn on in a pattern that
// changes every four pixels: groups left transparent, groups drawn in part, groups drawn whole.
platform::Canvas drawnOnCanvas() {
  auto canvas = platform::Canvas::create(41, Rect{9.5, 6, 17, 23});
  const platform::CanvasPixels px = platform::canvasPixels(*canvas);
  for (int row = 0; row < px.size; ++row)
    for (int col = 0; col < px.size; ++col) {
      const int group = (col / 4 + row) % 3, n = row * 41 + col;
      const bool drawn = group == 2 || (group == 1 && col % 4 == 2);
      const uint8_t a = drawn ? uint8_t(40 + n * 7 % 216) : 0;
      const bool exact = row >= px.top && row < px.bottom && col >= px.left && col < px.right;
      if (exact) {
        const uint16_t a16 = uint16_t(a * 257);
        const uint16_t v[4] = {uint16_t(a16 / 3), uint16_t(a16 / 2), a16, a16};
        std::memcpy(px.exactAt(row, col), v, sizeof v);
      } else {
        const uint8_t v[4] = {uint8_t(n * 3), uint8_t(n * 5), uint8_t(n * 11), a};
        std::memcpy(px.straightAt(row, col), v, sizeof v);
      }
    }
  return std::move(*canvas);
}

TEST(Canvas, RowsCompositeAsPixelByPixelOverWhatIsDrawn) {
  // A source that skips some pixels and gives opaque, translucent and clear ones otherwise.
  const auto source = [](int row, int i, platform::Pixel4& src) {
    const int n = row * 7 + i;
    if (n % 9 == 4) return false;
    const float a = n % 5 == 0 ? 1.f : n % 5 == 1 ? 0.f : float(n % 13) / 13;
    src = platform::Pixel4{a * 0.25f, a * 0.5f, a, a};
    return true;
  };
  platform::Canvas rows = drawnOnCanvas(), pixels = drawnOnCanvas();
  const platform::CanvasPixels rp = platform::canvasPixels(rows);
  const platform::CanvasPixels pp = platform::canvasPixels(pixels);
  for (int row = 0; row < 41; ++row) {
    platform::compositeRow(rp, row, 1, 40,
                           [&](int i, platform::Pixel4& src) { return source(row, i, src); });
    for (int i = 1; i < 40; ++i) {
      platform::Pixel4 src;
      if (!source(row, i, src)) continue;
      const bool exact = row >= pp.top && row < pp.bottom && i >= pp.left && i < pp.right;
      if (exact)
        platform::compositeExact(pp.exactAt(row, i), src);
      else
        platform::compositeStraight(pp.straightAt(row, i), src);
    }
  }
  EXPECT_TRUE(testing_support::canvasStorage(rows) == testing_support::canvasStorage(pixels));

  // A picture at its own size, with clear and translucent pixels, onto the same.
  platform::Canvas picture = drawnOnCanvas(), reference = drawnOnCanvas();
  const platform::CanvasPixels qp = platform::canvasPixels(picture);
  const platform::CanvasPixels fp = platform::canvasPixels(reference);
  std::vector<uint8_t> bytes(41 * 4);
  for (int row = 0; row < 41; ++row) {
    for (size_t b = 0; b < bytes.size(); ++b)
      bytes[b] = uint8_t(b % 4 == 3 ? (row + b) % 5 * 60 : row * 31 + b * 7);
    platform::drawStraightRow(qp, row, 0, 41, bytes.data());
    for (int i = 0; i < 41; ++i) {
      platform::U8x4 v;
      std::memcpy(&v, &bytes[4 * i], sizeof v);
      uint8_t* s = fp.straightAt(row, i);
      uint32_t below;
      std::memcpy(&below, s, sizeof below);
      if (row >= fp.top && row < fp.bottom && i >= fp.left && i < fp.right)
        platform::compositeExact(fp.exactAt(row, i), platform::premultipliedFromStraight(v));
      else if (below != 0)
        platform::compositeStraight(s, platform::premultipliedFromStraight(v));
      else if (v[3] != 0)
        std::memcpy(s, &v, sizeof v);
    }
  }
  EXPECT_TRUE(testing_support::canvasStorage(picture) == testing_support::canvasStorage(reference));
}

// Half-transparent stripes and an opaque corner, so every compositing case is drawn.
uint32_t base(int x, int y, int, int) {
  const uint32_t alpha = x < 40 && y < 40 ? 255 : (x / 7 + y / 5) % 3 == 0 ? 0 : 60 + (x * 3) % 190;
  return uint32_t((x * 5) & 255) << 24 | uint32_t((y * 3) & 255) << 16 | 0x4000 | alpha;
}

std::vector<uint8_t> render(int size, const std::string& label, bool wholeExact) {
  const platform::Image image =
      platform::Image::fromPicture(testing_support::makePicture(300, 300, base));
  const double s = size;
  const Rect disc{s * 0.43, s * 0.02, s * 0.55, s * 0.55};
  const Rect ring = platform::insetRect(disc, -std::max(1.5, s * 0.018));
  const platform::StyledText text{label, platform::heavySystemFont(disc.width * 0.5), {1, 1, 1, 1}};
  const platform::Size extent = platform::measureText(text);
  const Rect textAt{platform::midX(disc) - extent.width / 2,
                    platform::midY(disc) - extent.height / 2, extent.width, extent.height};
  const Rect overlap = label.empty()
                           ? Rect{}
                           : platform::unionRect(ring, platform::textInkBounds(text, textAt, size));
  auto canvas =
      wholeExact ? platform::Canvas::create(size) : platform::Canvas::create(size, overlap);
  platform::DrawingContext context(*canvas);
  context.drawImage(image, {0, 0, s, s});
  if (!label.empty()) {
    context.setFillColor({1, 1, 1, 1});
    context.fillOval(ring);
    context.setFillColor({0.8, 0.1, 0.2, 1});
    context.fillOval(disc);
    context.drawText(text, textAt);
  }
  const platform::RasterImage out = *platform::snapshot(std::move(*canvas));
  return {out.rgba().begin(), out.rgba().end()};
}

TEST(Canvas, OverlapAreaGivesTheBytesOfAWholeExactCanvas) {
  // Sizes below, at and above the picture's own; labels that stay in the disc, spill out of it
  // and leave the canvas, right to left, in colour.
  for (int size : {16, 75, 150, 300, 512})
    for (const std::string label :
         {"", "3", "2048", "Wg", "1234567890123456789", "\u0661\u0662", "\U0001F600"}) {
      SCOPED_TRACE(testing::Message() << size << " px, label \"" << label << '"');
      EXPECT_TRUE(render(size, label, false) == render(size, label, true));
    }
}

}  // namespace
