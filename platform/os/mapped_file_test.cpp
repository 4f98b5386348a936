#include "platform/os/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tests/test_support.h"

namespace {

using platform::MappedFile;
using testing_support::TempDir;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  return bytes;
}

TEST(MappedFile, SmallFilesAreReadAndLargeOnesMapped) {
  TempDir dir;
  const struct {
    const char* name;
    size_t size;
    bool mapped;
  } cases[] = {
      {"empty", 0, false},
      {"small", 1000, false},
      {"at the limit", MappedFile::kReadWholeBytes, false},
      {"large", MappedFile::kReadWholeBytes + 1, true},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> content = pattern(c.size);
    testing_support::writeBytes(dir / c.name, content);
    Result<MappedFile> file = MappedFile::open(dir / c.name, MappedFile::kReadWholeBytes * 2);
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error().description;
    EXPECT_EQ(file.value().mapped(), c.mapped) << c.name;
    EXPECT_TRUE(std::ranges::equal(file.value().bytes(), content)) << c.name;
    EXPECT_FALSE(file.value().shrank()) << c.name;
    // Moved, the bytes stay where they were and belong to the new owner alone.
    const uint8_t* data = file.value().bytes().data();
    MappedFile moved = std::move(file.value());
    EXPECT_EQ(moved.bytes().data(), data) << c.name;
    EXPECT_TRUE(std::ranges::equal(moved.bytes(), content)) << c.name;
    EXPECT_TRUE(file.value().bytes().empty()) << c.name;
    EXPECT_FALSE(file.value().mapped()) << c.name;
  }
}

TEST(MappedFile, AnythingButARegularFileOfAtMostTheLimitIsRefusedWithoutWaitingOnIt) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  testing_support::writeText(dir / "big", "");
  ASSERT_EQ(::truncate((dir / "big").c_str(), 64l << 20), 0);  // sparse
  ASSERT_EQ(::symlink("big", (dir / "link").c_str()), 0);
  const struct {
    const char* name;
    uint64_t limit;
    bool opens;
  } cases[] = {
      {"fifo", 1 << 20, false},  // opening it for reading would wait for a writer
      {"", 1 << 20, false},      // the directory
      {"absent", 1 << 20, false},
      {"big", (64 << 20) - 1, false},   // one byte over the limit
      {"big", 64 << 20, true},          // exactly at it
      {"link", 64 << 20, true},         // a link to a regular file
      {"link", (64 << 20) - 1, false},  // held to the limit as the file it names
  };
  for (const auto& c : cases) {
    const Result<MappedFile> file = MappedFile::open(dir / c.name, c.limit);
    EXPECT_EQ(file.ok(), c.opens) << c.name << " " << c.limit;
    if (file.ok()) {
      EXPECT_EQ(file.value().bytes().size(), size_t(64) << 20) << c.name;
    }
  }
  // A device that would give bytes for ever.
  EXPECT_FALSE(MappedFile::open("/dev/zero", 1 << 20).ok());
}

TEST(MappedFile, AFileCutShortWhileMappedReadsAsZerosAndSaysSo) {
  TempDir dir;
  const size_t size = MappedFile::kReadWholeBytes * 2;
  const std::vector<uint8_t> content = pattern(size);
  testing_support::writeBytes(dir / "shrinks", content);
  testing_support::writeBytes(dir / "stays", content);
  Result<MappedFile> shrinks = MappedFile::open(dir / "shrinks", size);
  Result<MappedFile> stays = MappedFile::open(dir / "stays", size);
  ASSERT_TRUE(shrinks.ok() && stays.ok());
  ASSERT_TRUE(shrinks.value().mapped() && stays.value().mapped());
  const std::span<const uint8_t> bytes = shrinks.value().bytes();
  EXPECT_EQ(bytes[100], content[100]);
  EXPECT_EQ(bytes[size - 1], content[size - 1]);

  // Another process would do the same; the mapping cannot tell the difference.
  ASSERT_EQ(::truncate((dir / "shrinks").c_str(), 8192), 0);
  EXPECT_EQ(bytes[100], content[100]);
  EXPECT_FALSE(shrinks.value().shrank());
  EXPECT_EQ(bytes[size - 1], 0);  // without the handler, SIGBUS ends the process here
  EXPECT_EQ(bytes[size / 2], 0);
  EXPECT_TRUE(shrinks.value().shrank());
  EXPECT_EQ(bytes[100], content[100]);  // the pages before the fault are still the file's
  // The other mapping is untouched.
  EXPECT_TRUE(std::ranges::equal(stays.value().bytes(), content));
  EXPECT_FALSE(stays.value().shrank());
}

#ifndef BADGEWRIGHT_SANITIZED  // the sanitizers report a bus error themselves
TEST(MappedFile, ABusErrorOutsideItsMappingsStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  testing_support::writeBytes(dir / "large", pattern(MappedFile::kReadWholeBytes + 1));
  testing_support::writeBytes(dir / "other", pattern(8192));
  EXPECT_EXIT(
      {
        const Result<MappedFile> file = MappedFile::open(dir / "large", 1 << 30);
        if (!file.ok() || !file.value().mapped()) std::_Exit(1);
        // A mapping made elsewhere, of a file then cut short.
        const int fd = ::open((dir / "other").c_str(), O_RDONLY | O_CLOEXEC);
        void* other = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
        if (fd < 0 || other == MAP_FAILED || ::truncate((dir / "other").c_str(), 0) != 0)
          std::_Exit(1);
        std::_Exit(static_cast<volatile const uint8_t*>(other)[4096] == 0 ? 2 : 3);
      },
      testing::KilledBySignal(SIGBUS), "");
}
#endif

}  // namespace
