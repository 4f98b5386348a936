// Runs the built executables on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "icns/icns.h"
#include "input/load_base.h"
#include "platform/codecs/codecs.h"
#include "render/color.h"
#include "render/render_icon.h"
#include "tests/test_support.h"

namespace {

using testing_support::badgewright;
using testing_support::run;
using testing_support::sample;
using testing_support::TempDir;

// The usage line every status-2 case expects on standard error; the cases show that --input and
// --output are both needed before a run is tried, while --label and --color may be left out.
const char kUsage[] =
    "usage: badgewright --input <base.icns> --output <out.icns> --label <text> --color <#RRGGBB>\n";

// Usage errors end with status 2 and kUsage; an input that cannot be loaded ends with status 3 and
// names the path exactly as given, an empty one included. No case writes anything on standard
// output.
TEST(EndToEnd, UsageAndUnloadableInput) {
  TempDir dir;
  testing_support::writeText(dir / "notes.txt", "not an image");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, kUsage},
      {{"--label", "3", "--color", "#FF0000"}, 2, kUsage},
      {{"--input", dir / "missing.icns"}, 2, kUsage},
      {{"--input", dir / "notes.txt", "--output", dir / "o.icns"},
       3,
       "could not load input: " + dir / "notes.txt" + "\n"},
      {{"--input", "notes.txt", "--output", "o.icns"}, 3, "could not load input: notes.txt\n"},
      {{"--input", "", "--output", "o.icns"}, 3, "could not load input: \n"},
      {{"--input", dir / "missing.icns", "--output", "o.icns", "--label", "3"},
       3,
       "could not load input: " + dir / "missing.icns" + "\n"},
  };
  testing_support::RunOptions inDir;
  inDir.workingDirectory = dir.path();
  for (const auto& c : cases) {
    const auto result = badgewright(c.args, inDir);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  // Only the file the test wrote is left, so no failed run created an output or left scratch
  // behind.
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"notes.txt"});
}

// Finds the first "pHYs" bytes anywhere in the data rather than walking the chunks, and reads the
// next four bytes big-endian. Thirteen bytes must remain: the type, two 4-byte densities and a
// unit byte. Returns 0 when the bytes are absent or cut short. Example: 00 00 0B 13 gives 2835.
uint32_t pngDensity(std::span<const uint8_t> png) {
  const uint8_t key[4] = {'p', 'H', 'Y', 's'};
  const auto at = std::search(png.begin(), png.end(), key, key + 4);
  if (at == png.end() || png.end() - at < 13) return 0;
  return uint32_t(at[4]) << 24 | uint32_t(at[5]) << 16 | uint32_t(at[6]) << 8 | at[7];
}

// Every entry of the output must equal, byte for byte and with no tolerance, what renderIcon draws
// in-process from the same base, edge, label and colour.
TEST(EndToEnd, FullRunFromTheSampleIcns) {
  TempDir dir;
  const auto result = badgewright({"--input", sample("App.icns"), "--output", dir / "Badged.icns",
                                   "--label", "3", "--color", "#2563EB"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing_support::listDirectory(dir.path()), std::vector<std::string>{"Badged.icns"});

  const std::vector<uint8_t> file = testing_support::readBytes(dir / "Badged.icns");
  const auto parsed = icns::parse(file);
  ASSERT_TRUE(parsed.ok());
  const auto& chunks = parsed.value();
  // The ten types, in the exact order the container must hold them.
  const char* order[] = {"ic12", "ic07", "ic13", "ic08", "ic04",
                         "ic14", "ic09", "ic05", "ic10", "ic11"};
  ASSERT_EQ(chunks.size(), 10u);
  const auto base = input::loadBaseImage(sample("App.icns"));
  ASSERT_TRUE(base);
  for (size_t i = 0; i < chunks.size(); ++i) {
    // The cast views each four-letter literal, with its terminating NUL, as the char[5] that
    // fourcc takes.
    EXPECT_EQ(chunks[i].type, icns::fourcc(*reinterpret_cast<const char(*)[5]>(order[i])));
    // Not checked for null: the previous line has already required one of the ten known types.
    const icns::TypeInfo* info = icns::typeInfo(chunks[i].type);
    const auto rendered =
        render::renderIcon(*base, info->edge, "3", render::colorFromHex("#2563EB"));
    ASSERT_TRUE(rendered);
    std::vector<uint8_t> pixels(size_t(info->edge) * info->edge * 4);
    // ARGB entries are decoded after skipping the first four bytes of their data; PNG entries go
    // through the platform PNG decoder instead.
    if (info->coding == icns::Coding::kArgb) {
      ASSERT_TRUE(icns::decodeArgb(chunks[i].data.subspan(4), info->edge, pixels.data()));
    } else {
      // 2835 per metre is about 72 per inch.
      EXPECT_EQ(pngDensity(chunks[i].data), 2835u) << order[i];
      const auto png = platform::decodePng(chunks[i].data);
      ASSERT_TRUE(png);
      std::copy(png->rgba().begin(), png->rgba().end(), pixels.begin());
    }
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), rendered->rgba().begin())) << order[i];
  }
}

// Whether the Python interpreter can import the module.
bool pythonHas(const char* module) {
  // The module name is pasted into the Python source; status 0 means the import worked.
  return run({PYTHON3, "-c", std::string("import ") + module}).status == 0;
}

// Both readers work on the one output. The Pillow checks run before icns2png is looked for, so a
// missing icns2png skips the test only after Pillow's verdict has been recorded.
TEST(EndToEnd, IndependentReadersAcceptTheOutput) {
  TempDir dir;
  const auto result = badgewright({"--input", sample("App.icns"), "--output", dir / "Badged.icns",
                                   "--label", "3", "--color", "#2563EB"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Pillow decodes the PNG entries; icns2png (icnsutils) lists the container.
  if (!pythonHas("PIL")) GTEST_SKIP() << "Pillow is not installed for " << PYTHON3;
  const auto pil = run({PYTHON3, "-c",
                        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                        "print(sorted(im.info['sizes']))\nim.size = (512, 512)\nim.load()\n"
                        "print(im.size, im.mode)",
                        dir / "Badged.icns"});
  EXPECT_EQ(pil.status, 0) << pil.err;
  // Pillow lists sizes as (width, height, scale), so this requires a 512 entry at scale 2.
  EXPECT_NE(pil.out.find("(512, 512, 2)"), std::string::npos) << pil.out;
  EXPECT_NE(pil.out.find("(1024, 1024) RGBA"), std::string::npos) << pil.out;
  if (!testing_support::exists("/usr/bin/icns2png")) GTEST_SKIP() << "icns2png is not installed";
  const auto listing = run({"/usr/bin/icns2png", "-l", dir / "Badged.icns"});
  EXPECT_NE(listing.out.find("'ic08' 256x256 32-bit icon"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("'ic10' 1024x1024 32-bit icon"), std::string::npos) << listing.out;
}

// Relative input and output paths resolve against the working directory.
TEST(EndToEnd, PngAndJpegBasesAndRelativePaths) {
  TempDir dir;
  testing_support::writeBytes(dir / "App.png", testing_support::readBytes(sample("App.png")));
  testing_support::RunOptions inDir;
  inDir.workingDirectory = dir.path();
  const auto png = badgewright(
      {"--input", "App.png", "--output", "out/../Badged.icns", "--label", "work"}, inDir);
  EXPECT_EQ(png.status, 5);  // "out" does not exist: the converter cannot resolve the path
  EXPECT_EQ(png.err.rfind("icns write failed: iconutil failed: ", 0), 0u) << png.err;
  const auto ok = badgewright(
      {"--input", "App.png", "--output", "Badged.icns", "--label", "work", "--color", "#16A34A"},
      inDir);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err + ok.out, "");
  // No --color here, so the run must succeed with whatever colour it uses when none is given.
  const auto jpeg = badgewright({"--input", std::string(FIXTURES_DIR) + "/rotated.jpg", "--output",
                                 dir / "j.icns", "--label", "12"});
  EXPECT_EQ(jpeg.status, 0) << jpeg.err;
  const auto again =
      badgewright({"--input", dir / "j.icns", "--output", dir / "j.icns", "--label", ""});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(input::loadBaseImage(dir / "j.icns"));
}

// One fontconfig file that does not exist and one that configures nothing: the run must still
// succeed with an empty standard error.
TEST(EndToEnd, ASuccessfulRunPrintsNothingWhateverTheFontConfiguration) {
  TempDir dir;
  testing_support::writeText(dir / "empty.conf", "<?xml version=\"1.0\"?>\n<fontconfig/>\n");
  // Characters only the machine's fonts have, so that fontconfig is started.
  for (const std::string& config : {dir / "missing.conf", dir / "empty.conf"}) {
    testing_support::RunOptions options;
    options.env = {"FONTCONFIG_FILE=" + config};
    const auto result = badgewright(
        {"--input", sample("App.png"), "--output", dir / "out.icns", "--label", "\xD9\xA3\xD9\xA4"},
        options);
    EXPECT_EQ(result.status, 0) << config;
    EXPECT_EQ(result.err, "") << config;
  }
}

// The test build of badgewright pointed at a fake converter.
class FakeConverter : public ::testing::Test {
 protected:
  // Writes an executable shell script in place of the converter. An empty body writes nothing, so
  // the converter stays absent.
  void install(const std::string& body) {
    if (!body.empty()) testing_support::writeText(dir_ / "iconutil", "#!/bin/sh\n" + body, true);
  }
  // The only environment entry points the test build at dir_/iconutil, whether or not that file
  // exists.
  testing_support::ProcessResult runWith(const std::vector<std::string>& arguments) {
    testing_support::RunOptions options;
    options.env = {testing_support::converterEnv(dir_ / "iconutil")};
    return badgewright(arguments, options, testing_support::seamedBadgewrightBinary());
  }
  TempDir dir_;
};

// The converter's standard error follows "iconutil failed: " with a newline of its own added,
// hence "\n\n" after echo. Bytes that are not UTF-8 become "unknown", and a killed converter adds
// nothing. Standard error is ignored when the converter succeeds.
TEST_F(FakeConverter, StatusFiveMessages) {
  const struct {
    const char* name;
    std::string body;
    int status;
    std::string err;
  } cases[] = {
      {"one line", "echo 'Failed to generate ICNS.' >&2; exit 1\n", 5,
       "icns write failed: iconutil failed: Failed to generate ICNS.\n\n"},
      {"success with text", "echo noise >&2; exit 0\n", 0, ""},
      {"not UTF-8", "printf '\\377\\376' >&2; exit 1\n", 5,
       "icns write failed: iconutil failed: unknown\n"},
      {"killed", "kill -KILL $$\n", 5, "icns write failed: iconutil failed: \n"},
      {"a megabyte", "head -c 1048576 /dev/zero | tr '\\0' m >&2; exit 1\n", 5,
       "icns write failed: iconutil failed: " + std::string(1 << 20, 'm') + "\n"},
      // A process the converter leaves behind keeps the pipe open for 30 s; the run must not
      // wait for it.
      {"success, pipe held", "(sleep 30 >/dev/null) &\nexit 0\n", 0, ""},
      {"failure, pipe held", "echo 'no room' >&2\n(sleep 30 >/dev/null) &\nexit 1\n", 5,
       "icns write failed: iconutil failed: no room\n\n"},
  };
  for (const auto& c : cases) {
    install(c.body);
    const auto start = std::chrono::steady_clock::now();
    const auto result =
        runWith({"--input", sample("App.png"), "--output", dir_ / "out.icns", "--label", "3"});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, c.status) << c.name;
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints at most 200 characters and not the
    // megabyte case in full.
    EXPECT_TRUE(result.err == c.err) << c.name << ": " << result.err.substr(0, 200);
    EXPECT_EQ(result.out, "") << c.name;
    // Ten seconds is well under the held pipe's 30 s, so waiting for end-of-file on that pipe
    // would fail here.
    EXPECT_LT(took.count(), 10) << c.name;
  }
}

// The converter is never installed, so the first run finds no file at dir_/iconutil.
TEST_F(FakeConverter, MissingOrNotExecutable) {
  const std::vector<std::string> job = {"--input", sample("App.png"), "--output",
                                        dir_ / "out.icns"};
  const auto missing = runWith(job);
  EXPECT_EQ(missing.status, 5);
  EXPECT_EQ(missing.err, "icns write failed: could not run " + dir_ / "iconutil" +
                             ": No such file or directory\n");
  // The mode is set explicitly, so the script is not executable whatever writeText's default is.
  testing_support::writeText(dir_ / "iconutil", "#!/bin/sh\nexit 0\n");
  ::chmod((dir_ / "iconutil").c_str(), 0644);
  const auto result = runWith(job);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err,
            "icns write failed: could not run " + dir_ / "iconutil" + ": Permission denied\n");
}

// A lone copy of the shipped tool is placed in an otherwise empty directory, so no converter sits
// beside it.
TEST(Converter, TheShippedToolRunsTheOneBesideItOrTheSystems) {
  TempDir dir;
  const std::string copy = dir / "badgewright";
  testing_support::writeBytes(
      copy, testing_support::readBytes(testing_support::shippedBadgewrightBinary()));
  ::chmod(copy.c_str(), 0755);
  const auto alone =
      badgewright({"--input", sample("App.png"), "--output", dir / "out.icns"}, {}, copy);
  if (testing_support::converterIsTheSystems()) {
    // /usr/bin/iconutil: an icon that reads back, whatever that converter chose to store.
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");
    const std::vector<uint8_t> icon = testing_support::readBytes(dir / "out.icns");
    // At least eight bytes, so the four-byte "icns" magic can be compared.
    ASSERT_GE(icon.size(), 8u);
    EXPECT_EQ(std::string(icon.begin(), icon.begin() + 4), "icns");
    // The converter's output must load back as an input.
    const auto again = badgewright({"--input", dir / "out.icns", "--output", dir / "again.icns"});
    EXPECT_EQ(again.status, 0) << again.err;
  } else {
    // With no system converter, the error names the iconutil path beside the copy.
    EXPECT_EQ(alone.status, 5);
    EXPECT_EQ(alone.err, "icns write failed: could not run " + dir / "iconutil" +
                             ": No such file or directory\n");
  }
}

}  // namespace
