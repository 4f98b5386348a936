// Public decoder test images (PngSuite, bmpsuite, and the test files of libpng, libjpeg-turbo,
// libtiff, libwebp, Pillow and image-rs), read from ../shared/conformance beside the source tree
// (or $BADGEWRIGHT_CONFORMANCE_DIR) and never copied into it. tests/conformance.txt classifies
// every file: "same" decodes to what Pillow decodes (of the file itself, or of the file named by
// as=), exactly or within the tolerance= it gives, "decodes" decodes to the pixels recorded by
// digest= (where Pillow gives no trustworthy decode), "refused" is not decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/codecs/codecs.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

enum class Verdict { kSame, kDecodes, kRefused };

struct Entry {
  std::string file;  // folder/name
  Verdict verdict = Verdict::kRefused;
  std::string as;       // for kSame: the file whose Pillow decode is the reference
  uint64_t digest = 0;  // for kDecodes
  int tolerance = 0;    // for kSame: the largest difference of a premultiplied channel allowed
  int outliers = 0;     // for kSame: pixels allowed to differ by more
};

std::string suiteDir() {
  if (const char* dir = std::getenv("BADGEWRIGHT_CONFORMANCE_DIR")) return dir;
  return testing_support::sourceDir() + "/../shared/conformance";
}

const std::vector<std::string> kFolders = {"bmp", "gif", "jp2", "jpeg", "png", "tiff", "webp"};

std::vector<Entry> readManifest() {
  std::ifstream in(testing_support::sourceDir() + "/tests/conformance.txt");
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    Entry e;
    std::string verdict, option;
    if (!(words >> e.file >> verdict)) continue;
    e.verdict = verdict == "same"      ? Verdict::kSame
                : verdict == "decodes" ? Verdict::kDecodes
                                       : Verdict::kRefused;
    EXPECT_TRUE(verdict == "same" || verdict == "decodes" || verdict == "refused") << line;
    while (words >> option) {
      if (option.rfind("as=", 0) == 0) e.as = option.substr(3);
      if (option.rfind("digest=", 0) == 0) e.digest = std::stoull(option.substr(7), nullptr, 16);
      if (option.rfind("tolerance=", 0) == 0) e.tolerance = std::stoi(option.substr(10));
      if (option.rfind("outliers=", 0) == 0) e.outliers = std::stoi(option.substr(9));
    }
    entries.push_back(e);
  }
  return entries;
}

std::vector<Entry> entriesIn(const std::string& folder) {
  std::vector<Entry> out;
  for (const Entry& e : readManifest())
    if (e.file.substr(0, e.file.find('/')) == folder) out.push_back(e);
  return out;
}

// FNV-1a over the size and the pixels: a record of a decode that was checked by eye.
uint64_t digestOf(const platform::RasterImage& image) {
  uint64_t h = 0xcbf29ce484222325;
  const auto mix = [&](uint8_t b) { h = (h ^ b) * 0x100000001b3; };
  for (int v : {image.width(), image.height()})
    for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(v >> (8 * i)));
  for (uint8_t b : image.rgba()) mix(b);
  return h;
}

// How far two straight-alpha RGBA pictures are apart, compared premultiplied so that the colour
// of fully transparent pixels does not count: the pixels differing by more than `tolerance` in
// a channel, and the largest difference of any channel.
struct Difference {
  int pixels = 0, largest = 0;
};
Difference differenceOf(std::span<const uint8_t> a, std::span<const uint8_t> b, int tolerance) {
  Difference d;
  for (size_t i = 0; i < a.size(); i += 4) {
    int most = std::abs(a[i + 3] - b[i + 3]);
    for (int c = 0; c < 3; ++c)
      most = std::max(
          most, std::abs((a[i + c] * a[i + 3] + 127) / 255 - (b[i + c] * b[i + 3] + 127) / 255));
    d.largest = std::max(d.largest, most);
    if (most > tolerance) ++d.pixels;
  }
  return d;
}

struct Reference {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string missing;  // why there is none
};

// Pillow's decodes of the files, through tests/conformance_reference.py.
std::map<std::string, Reference> pillowDecodes(const std::vector<std::string>& files) {
  TempDir out;
  std::vector<std::string> argv = {
      PYTHON3, testing_support::sourceDir() + "/tests/conformance_reference.py", out.path()};
  for (const std::string& f : files) argv.push_back(suiteDir() + "/" + f);
  const auto result = testing_support::run(argv);
  EXPECT_EQ(result.status, 0) << result.err;
  std::map<std::string, Reference> refs;
  std::istringstream lines(result.out);
  std::string name, first;
  while (lines >> name >> first) {
    Reference& r = refs[name];
    if (first == "-") {
      std::getline(lines, r.missing);
      continue;
    }
    r.width = std::stoi(first);
    lines >> r.height;
    r.rgba = testing_support::readBytes(out / (name + ".rgba"));
  }
  return refs;
}

bool pillowInstalled() {
  return testing_support::run({PYTHON3, "-c", "import PIL.ImageCms"}).status == 0;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class Conformance : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!testing_support::exists(suiteDir() + "/" + GetParam()))
      GTEST_SKIP() << "no conformance images at " << suiteDir()
                   << " (set BADGEWRIGHT_CONFORMANCE_DIR)";
  }
};

TEST(ConformanceManifest, ClassifiesEveryFileOfTheSuite) {
  if (!testing_support::exists(suiteDir()))
    GTEST_SKIP() << "no conformance images at " << suiteDir();
  std::set<std::string> listed, present;
  for (const Entry& e : readManifest()) {
    EXPECT_TRUE(listed.insert(e.file).second) << e.file << " is listed twice";
    if (!e.as.empty()) {
      EXPECT_TRUE(testing_support::exists(suiteDir() + "/" + e.as)) << e.as;
    }
    EXPECT_TRUE(e.verdict != Verdict::kDecodes || e.digest != 0) << e.file << " has no digest";
  }
  for (const std::string& folder : kFolders)
    for (const std::string& name : testing_support::listDirectory(suiteDir() + "/" + folder))
      present.insert(folder + "/" + name);
  for (const std::string& f : present) EXPECT_TRUE(listed.count(f)) << f << " is not classified";
  for (const std::string& f : listed) EXPECT_TRUE(present.count(f)) << f << " is not in the suite";
}

// Each picture decodes to what the reference decoder makes of it, and each refused file is
// refused; under the sanitizers this also checks that no file makes a decoder misbehave.
TEST_P(Conformance, DecodersMatchTheReference) {
  const std::vector<Entry> entries = entriesIn(GetParam());
  ASSERT_FALSE(entries.empty());
  std::vector<std::string> referenced;
  for (const Entry& e : entries)
    if (e.verdict == Verdict::kSame) referenced.push_back(e.as.empty() ? e.file : e.as);
  const bool pillow = pillowInstalled();
  const auto refs = pillow ? pillowDecodes(referenced) : std::map<std::string, Reference>{};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.file);
    const auto image =
        platform::decodePicture(testing_support::readBytes(suiteDir() + "/" + e.file));
    if (e.verdict == Verdict::kRefused) {
      EXPECT_FALSE(image) << "decoded a file that should be refused";
      continue;
    }
    ASSERT_TRUE(image) << "not decoded";
    if (e.verdict == Verdict::kDecodes) {
      EXPECT_EQ(digestOf(*image), e.digest) << std::hex << "digest=" << digestOf(*image);
      continue;
    }
    if (!pillow) continue;
    const auto ref = refs.find(baseName(e.as.empty() ? e.file : e.as));
    ASSERT_NE(ref, refs.end());
    ASSERT_TRUE(ref->second.missing.empty()) << "no reference:" << ref->second.missing;
    ASSERT_EQ(image->width(), ref->second.width);
    ASSERT_EQ(image->height(), ref->second.height);
    const Difference d = differenceOf(image->rgba(), ref->second.rgba, e.tolerance);
    EXPECT_LE(d.pixels, e.outliers) << "largest difference " << d.largest;
  }
  if (!pillow)
    GTEST_SKIP() << "Pillow with ImageCms is not installed for " << PYTHON3
                 << ": decodes not compared with a reference";
}

// The whole tool on each file, twice with environments of different sizes (which moves the
// stack): a decode succeeds (0) or is refused (3) as classified, a refusal comes at once, and the
// two runs write the same bytes, so no memory the decoders did not write reaches the output.
struct Shard {
  std::string folder;
  int index, count;  // every count-th file from the index-th on
};

void PrintTo(const Shard& s, std::ostream* os) {
  *os << s.folder << ", part " << s.index + 1 << " of " << s.count;
}

class ConformanceRuns : public testing::TestWithParam<Shard> {
 protected:
  void SetUp() override {
    if (!testing_support::exists(suiteDir() + "/" + GetParam().folder))
      GTEST_SKIP() << "no conformance images at " << suiteDir()
                   << " (set BADGEWRIGHT_CONFORMANCE_DIR)";
  }
};

TEST_P(ConformanceRuns, TheToolGivesTheSameBytesWhateverItsEnvironment) {
  const Shard shard = GetParam();
  const std::vector<Entry> entries = entriesIn(shard.folder);
  for (size_t i = shard.index; i < entries.size(); i += shard.count) {
    const Entry& e = entries[i];
    SCOPED_TRACE(e.file);
    std::vector<std::vector<uint8_t>> outputs;
    for (const size_t padding : {size_t(0), size_t(12345)}) {
      TempDir dir;
      testing_support::RunOptions options;
      options.env = {"PADDING=" + std::string(padding, 'x')};
      options.wallSeconds = 30;
      const auto start = std::chrono::steady_clock::now();
      const auto result =
          testing_support::badgewright({"--input", suiteDir() + "/" + e.file, "--output",
                                        dir / "out.iconset", "--label", "", "--color", "#2563EB"},
                                       options);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (e.verdict == Verdict::kRefused) {
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_LT(seconds, 5.0);
        continue;
      }
      ASSERT_EQ(result.status, 0) << result.err;
      std::vector<uint8_t> all;
      for (const std::string& name : testing_support::listDirectory(dir / "out.iconset")) {
        const auto bytes = testing_support::readBytes(dir / "out.iconset" + "/" + name);
        all.insert(all.end(), name.begin(), name.end());
        all.insert(all.end(), bytes.begin(), bytes.end());
      }
      outputs.push_back(std::move(all));
    }
    if (outputs.size() == 2) {
      EXPECT_TRUE(outputs[0] == outputs[1]) << "the two runs differ";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Suite, Conformance, testing::ValuesIn(kFolders),
                         [](const auto& info) { return info.param; });

// Many runs of the tool: the larger folders in parts, so that ctest can spread them.
INSTANTIATE_TEST_SUITE_P(
    Suite, ConformanceRuns,
    testing::Values(Shard{"bmp", 0, 1}, Shard{"gif", 0, 1}, Shard{"jp2", 0, 1}, Shard{"jpeg", 0, 1},
                    Shard{"png", 0, 4}, Shard{"png", 1, 4}, Shard{"png", 2, 4}, Shard{"png", 3, 4},
                    Shard{"tiff", 0, 2}, Shard{"tiff", 1, 2}, Shard{"webp", 0, 1}),
    [](const auto& info) {
      const Shard& s = info.param;
      return s.folder + (s.count > 1 ? "_part" + std::to_string(s.index + 1) : "");
    });

}  // namespace
