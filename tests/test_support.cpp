/*
 * Test helpers for a command-line tool: self-removing temporary folders, small file and base64
 * utilities, a process runner, picture builders and libpng round-trips, and a wrapper that runs
 * the tool and checks for leftover scratch items. A run goes through run, then the Started
 * constructor, which builds the child's environment and forks under a lock, then Started::finish,
 * which drains the output pipes, reaps the child and reads the failure pipe. badgewright() wraps
 * run: it gives the child a fresh TMPDIR and compares the scratch items near --input and --output
 * before and after the run, so only new ones are reported.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/graphics/canvas_pixels.h"
#include "platform/os/files.h"
#include "platform/os/folder_replace.h"

// The inherited environment; each child gets these entries after the ones a run gives.
extern char** environ;

namespace testing_support {
namespace {

// ru_maxrss counts kilobytes on Linux and bytes on macOS.
#ifdef __APPLE__
constexpr long kMaxrssUnitBytes = 1;
#else
// finish multiplies by this and divides by 1024, so peakKilobytes is in kilobytes on both systems.
constexpr long kMaxrssUnitBytes = 1024;
#endif

// The trailing '=' makes a prefix match hit only this exact variable name.
constexpr std::string_view kConverterVariable = "BADGEWRIGHT_CONVERTER=";

// Pipes are made and the child forked under one lock: a child forked by another thread in
// between would inherit this child's pipe ends and hold them open.
std::mutex forkMutex;

// Throws on failure, so the constructor never forks with a half-made set of pipes.
void makePipe(int (&fds)[2], bool closeOnExec) {
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  if (closeOnExec)
    for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

// mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer.
TempDir::TempDir() {
  // The real path: macOS's temporary folder is reached through a link (/var -> /private/var),
  // and the tool names outputs by where links lead.
  std::string templ =
      (std::filesystem::canonical(std::filesystem::temp_directory_path()) / "bw-test-XXXXXX")
          .string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

// Errors go into ec so the destructor never throws; if the walk fails, remove_all is still tried.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
  std::filesystem::remove_all(path_, ec);
}

// Standard base64 with '=' padding. For "Ma": n = 0x4D6100, whose six-bit groups 19, 22 and 4 give
// "TWE", and the last group is '=' because i + 2 equals the size. Empty input gives an empty
// string.
std::string base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end read as zero, so a short last group never indexes out of range.
    const auto at = [&](size_t k) { return k < bytes.size() ? uint32_t(uint8_t(bytes[k])) : 0u; };
    const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// A missing or unreadable file yields an empty vector rather than an error.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The inner block closes the stream, so the text is flushed before the file is made executable.
void writeText(const std::string& path, const std::string& text, bool executable) {
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  if (executable) ::chmod(path.c_str(), 0755);
}

// lstat, so a dangling link still counts as existing.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A missing folder gives an empty list. Sorting lets tests compare against fixed vectors.
std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ProcessResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& workingDirectory) {
  RunOptions options;
  options.env = env;
  options.workingDirectory = workingDirectory;
  return run(argv, options);
}

// Blocks until the child has exited and both output pipes are closed.
ProcessResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  return Started(argv, options).finish();
}

Started::Started(const std::vector<std::string>& argv, const RunOptions& options) {
  using Stderr = RunOptions::Stderr;
  // The entries given come first and replace inherited ones of the same name. Every child is
  // told which converter to run, unless the test names one; only the test build reads it.
  std::vector<std::string> environment = options.env;
  if (std::none_of(environment.begin(), environment.end(),
                   [](const std::string& e) { return e.starts_with(kConverterVariable); })) {
    // The one beside the program where there is one (a staged copy), as the shipped tool finds
    // it on Linux.
    const std::string beside =
        (std::filesystem::path(argv.at(0)).parent_path() / "iconutil").string();
    environment.push_back(converterEnv(exists(beside) ? beside : iconutilBinary()));
  }
  // The name keeps its '=', so "A=1" and "AB=2" differ. An entry without '=' gets an empty name
  // because npos + 1 wraps to 0.
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
  // Only the entries given so far are checked, so inherited entries are never compared with each
  // other.
  const size_t given = environment.size();
  for (char** e = environ; *e; ++e)
    if (std::none_of(environment.begin(), environment.begin() + given,
                     [&](const std::string& g) { return nameOf(g) == nameOf(*e); }))
      environment.push_back(*e);
  // Held until the constructor returns, covering pipe creation and fork.
  const std::lock_guard lock(forkMutex);
  int out[2], err[2], failure[2];
  makePipe(out, false);
  makePipe(err, false);
  // Close-on-exec, so a successful execve closes the write end and the parent then reads 0 bytes.
  makePipe(failure, true);
  std::vector<char*> envp, args;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A broken pipe: the read end is closed before the child can write.
  if (options.stderrMode == Stderr::kBrokenPipe) ::close(err[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    if (options.stderrMode == Stderr::kClosed)
      ::close(2);
    else
      ::dup2(err[1], 2);
    ::close(out[0]);
    // In kBrokenPipe this end is already closed.
    if (options.stderrMode != Stderr::kBrokenPipe) ::close(err[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(failure[0]);
    // What failed and errno go up the failure pipe, which execve closes on success.
    const auto fail = [&](const char* what) {
      // errno is saved first because snprintf and strerror may change it.
      const int code = errno;
      char message[256];
      const int n = std::snprintf(message, sizeof message, "could not start: %s: %s", what,
                                  std::strerror(code));
      // The result is ignored because the child exits with 127 right after.
      [[maybe_unused]] const ssize_t written =
          ::write(failure[1], message, static_cast<size_t>(std::max(n, 0)));
      ::_exit(127);
    };
    // The child starts with SIGPIPE at its default, as a shell would give it.
    ::signal(SIGPIPE, SIG_DFL);
    // A negative value means no limit. Setting soft and hard to the same value keeps the child
    // from raising it, and the same holds for the next three limits.
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("setrlimit");
    }
    if (options.cpuSeconds >= 0) {
      const rlimit limit{rlim_t(options.cpuSeconds), rlim_t(options.cpuSeconds)};
      if (::setrlimit(RLIMIT_CPU, &limit) != 0) fail("setrlimit");
    }
    if (options.stackBytes >= 0) {
      const rlimit limit{rlim_t(options.stackBytes), rlim_t(options.stackBytes)};
      if (::setrlimit(RLIMIT_STACK, &limit) != 0) fail("setrlimit");
    }
    if (options.addressSpace >= 0) {
      const rlimit limit{rlim_t(options.addressSpace), rlim_t(options.addressSpace)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) fail("setrlimit");
    }
    // The alarm outlasts execve. Its default action ends the child, which finish reports as 128
    // plus the signal number.
    if (options.wallSeconds >= 0) ::alarm(static_cast<unsigned>(options.wallSeconds));
    // This only takes effect when running as root; otherwise the child keeps the current user.
    if (options.asNobody && ::geteuid() == 0) {
      // Supplementary groups first: root's would otherwise stay with the child.
      if (::setgroups(0, nullptr) != 0) fail("setgroups");
      // The group is changed before the user, because after setuid drops root, setgid would be
      // refused.
      if (::setgid(65534) != 0) fail("setgid");
      if (::setuid(65534) != 0) fail("setuid");
    }
    // chdir runs after the user change, so the unprivileged user must be able to enter the folder.
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
      fail(options.workingDirectory.c_str());
    ::execve(args[0], args.data(), envp.data());
    fail(args[0]);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(failure[1]);
  // Parent side: from here on, the Started object owns the remaining read ends.
  pid_ = pid;
  out_ = out[0];
  failure_ = failure[0];
  // -1 when stderr is not captured; finish then waits on stdout alone.
  err_ = options.stderrMode == Stderr::kCaptured ? err[0] : -1;
  // kClosed leaves nothing to read, so the parent's read end goes too.
  if (options.stderrMode == Stderr::kClosed) ::close(err[0]);
}

// An unfinished child is killed and reaped, so it neither lingers nor leaves its pipes open.
// finish sets pid_ to -1, so a finished run is not killed.
Started::~Started() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

// Both pipes are drained to end of file before wait4; a child blocked on a full pipe would
// otherwise never exit.
ProcessResult Started::finish() {
  ProcessResult result;
  // poll ignores a negative fd, so err_ == -1 leaves only stdout watched.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  int open = err_ >= 0 ? 2 : 1;
  char buffer[65536];
  while (open > 0) {
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, so a closed pipe with no data is read, returns 0 and is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error ends that stream.
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid_, &status, 0, &usage);
  pid_ = -1;
  // A signal death is reported shell-style: SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // On Linux, a ru_maxrss of 2048 gives 2048 * 1024 / 1024 = 2048. On macOS, 2097152 bytes gives
  // the same 2048.
  result.peakKilobytes = usage.ru_maxrss * kMaxrssUnitBytes / 1024;
  char message[256];
  // An empty read means execve succeeded. Otherwise the child's message replaces err, and a status
  // of -1 marks a start failure.
  const ssize_t n = ::read(failure_, message, sizeof message);
  ::close(failure_);
  if (n > 0) {
    result.status = -1;
    result.err = std::string(message, static_cast<size_t>(n));
  }
  return result;
}

// mkdtemp makes the folder 0700; 0755 lets other users list it and run the copies placed there.
UnprivilegedStage::UnprivilegedStage(const std::vector<std::string>& files) {
  ::chmod(dir_.path().c_str(), 0755);
  std::vector<std::pair<std::string, std::string>> copies = {{badgewrightBinary(), "badgewright"},
                                                             {iconutilBinary(), "iconutil"}};
  for (const std::string& file : files)
    copies.emplace_back(file, std::filesystem::path(file).filename().string());
  for (const auto& [from, name] : copies) {
    const std::string to = dir_ / name;
    // Overwriting lets an extra file with the same name as one of the two binaries replace that
    // copy.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    ::chmod(to.c_str(), 0755);
  }
}

// Walks up from the stage folder until the root, whose parent is itself. The first ancestor
// lacking execute permission for others is named, and an empty string means every ancestor passed.
std::string UnprivilegedStage::unreachableReason() const {
  for (std::filesystem::path p = dir_.path(); p != p.parent_path(); p = p.parent_path()) {
    struct stat st;
    const std::string parent = p.parent_path().string();
    if (::stat(parent.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
      return parent + " is not searchable by other users";
  }
  return "";
}

// The callback returns 0xRRGGBBAA, stored as R, G, B, A bytes with row y = 0 first. For example,
// 0xFF000080 becomes FF 00 00 80.
platform::RasterImage makePicture(int width, int height,
                                  uint32_t (*pixel)(int x, int y, int w, int h)) {
  auto data = platform::allocatePixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y, width, height);  // 0xRRGGBBAA
      uint8_t* p = data.get() + (size_t(y) * width + x) * 4;
      p[0] = uint8_t(v >> 24);
      p[1] = uint8_t(v >> 16);
      p[2] = uint8_t(v >> 8);
      p[3] = uint8_t(v);
    }
  return platform::RasterImage(width, height, std::move(data));
}

platform::RasterImage solidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                   uint8_t a) {
  auto data = platform::allocatePixels(width, height);
  // The count is computed in size_t so width * height cannot overflow int.
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    data[i * 4] = r;
    data[i * 4 + 1] = g;
    data[i * 4 + 2] = b;
    data[i * 4 + 3] = a;
  }
  return platform::RasterImage(width, height, std::move(data));
}

// yUp counts from the bottom: with a height of 4, yUp 0 reads row 3.
Rgba pixelAt(const platform::RasterImage& image, int x, int yUp) {
  const int row = image.height() - 1 - yUp;
  const uint8_t* p = image.rgba().data() + (size_t(row) * image.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Encodes into memory. Each row must already be laid out for the given depth and colour type,
// because libpng takes its bytes as they are.
std::vector<uint8_t> libpngWrite(int width, int height,
                                 const std::vector<std::vector<uint8_t>>& rows,
                                 const LibpngOptions& options) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, options.depth, options.colorType,
               options.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!options.palette.empty())
    png_set_PLTE(png, info, options.palette.data(), int(options.palette.size()));
  if (!options.trns.empty())
    png_set_tRNS(png, info, options.trns.data(), int(options.trns.size()), nullptr);
  if (options.allFilters) png_set_filter(png, 0, PNG_ALL_FILTERS);
  // Zero keeps libpng's default buffer size.
  if (options.bufferSize) png_set_compression_buffer_size(png, options.bufferSize);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's simplified API converts any PNG to packed 8-bit RGBA rows, top row first; a stride of 0
// means no row padding. Any failure returns an empty vector.
std::vector<uint8_t> libpngReadRgba(std::span<const uint8_t> file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

// These values are fixed at build time. With the system converter, the seamed binary is the one
// the tests run.
bool converterIsTheSystems() { return BADGEWRIGHT_SYSTEM_CONVERTER; }
std::string badgewrightBinary() {
  return converterIsTheSystems() ? BADGEWRIGHT_SEAMED_BIN : BADGEWRIGHT_BIN;
}
std::string shippedBadgewrightBinary() { return BADGEWRIGHT_BIN; }
std::string seamedBadgewrightBinary() { return BADGEWRIGHT_SEAMED_BIN; }
std::string iconutilBinary() { return ICONUTIL_BIN; }
std::string sourceDir() { return SOURCE_DIR; }
// For example, "/x/iconutil" becomes "BADGEWRIGHT_CONVERTER=/x/iconutil".
std::string converterEnv(const std::string& path) { return std::string(kConverterVariable) + path; }

// The 256 MiB probe runs in a forked child, so the limit never touches the test process. A failed
// fork counts as false.
bool addressSpaceCanBeLimited() {
  // Some kernels (macOS) refuse a limit below what is already mapped, and so any useful one.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
    ::_exit(::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The result is the straight buffer (size * size * 4 bytes) followed by the exact region ((right -
// left) * (bottom - top) * 8 bytes). For a size of 16 with an empty region, that is 1024 bytes.
std::vector<uint8_t> canvasStorage(platform::Canvas& canvas) {
  const platform::CanvasPixels px = platform::canvasPixels(canvas);
  std::vector<uint8_t> out(px.straight, px.straight + size_t(px.size) * px.size * 4);
  const auto* exact = reinterpret_cast<const uint8_t*>(px.exact);
  out.insert(out.end(), exact, exact + size_t(px.right - px.left) * (px.bottom - px.top) * 8);
  return out;
}

}  // namespace testing_support

namespace testing_support {

// Missing parent folders are created first.
void putFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  writeBytes(path, bytes);
}

// Keys are relative paths. A link's value is its target text, since links are not followed;
// folders get no entry of their own. Errors throw.
std::map<std::string, std::vector<uint8_t>> treeContents(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      const std::string target = std::filesystem::read_symlink(e.path()).string();
      out[rel] = std::vector<uint8_t>(target.begin(), target.end());
    } else if (e.is_regular_file()) {
      out[rel] = readBytes(e.path().string());
    }
  }
  return out;
}

std::string sample(const std::string& name) { return sourceDir() + "/samples/" + name; }

namespace {

namespace fs = std::filesystem;

bool isScratch(const std::string& name) {
  return name.starts_with(platform::kScratchPrefix) || name.starts_with(".badgewright-kept-");
}

}  // namespace

std::vector<std::string> scratchIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : listDirectory(folder))
    if (isScratch(name)) found.push_back(name);
  return found;
}

namespace {

// The value given to an option among a run's arguments; empty when it has none.
std::string argumentOf(const std::vector<std::string>& arguments, std::string_view option) {
  // Stopping at i + 1 means a trailing option with no value yields empty. The first occurrence
  // wins.
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == option) return arguments[i + 1];
  return "";
}

// The scratch items, by path, where a run on the item at path could leave them: beside it and
// beside where a link there leads (a run works beside what it replaces), and at any depth
// inside it when it is a folder. Links inside are not followed.
std::set<std::string> scratchAround(const std::string& path, const std::string& workingDirectory) {
  std::set<std::string> found;
  // An empty path means the option was not given.
  if (path.empty()) return found;
  std::error_code ec;
  fs::path given(path);
  if (given.is_relative())
    given = (workingDirectory.empty() ? fs::current_path(ec) : fs::path(workingDirectory)) / given;
  std::string text = given.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  given = text;
  std::vector<fs::path> items = {given};
  // weakly_canonical resolves links even when the item does not exist yet.
  if (fs::path resolved = fs::weakly_canonical(given, ec); !ec) items.push_back(resolved);
  for (const fs::path& item : items) {
    const fs::path folder = item.parent_path();
    for (const std::string& name : scratchIn(folder.string()))
      found.insert((folder / name).string());
    if (!fs::is_directory(item, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(
             item, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (isScratch(it->path().filename().string())) found.insert(it->path().string());
    }
  }
  return found;
}

std::set<std::string> scratchAroundRun(const std::vector<std::string>& arguments,
                                       const RunOptions& options) {
  std::set<std::string> found =
      scratchAround(argumentOf(arguments, "--output"), options.workingDirectory);
  // The set merge drops duplicates when input and output share a folder.
  found.merge(scratchAround(argumentOf(arguments, "--input"), options.workingDirectory));
  return found;
}

}  // namespace

// Scratch items that already existed before the run are excluded, so only items the run created
// are reported.
ProcessResult badgewright(const std::vector<std::string>& arguments, RunOptions options,
                          const std::string& binary, ScratchCheck check) {
  const TempDir tmp;
  // An unprivileged run must be able to write there.
  if (options.asNobody) ::chmod(tmp.path().c_str(), 0777);
  options.env.push_back("TMPDIR=" + tmp.path());
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::set<std::string> before = scratchAroundRun(arguments, options);
  ProcessResult result = run(argv, options);
  // EXPECT rather than ASSERT, so the result is still returned to the test.
  EXPECT_EQ(listDirectory(tmp.path()), std::vector<std::string>{})
      << "scratch left behind in the temporary directory";
  if (check == ScratchCheck::kTemporaryDirectoryOnly) return result;
  std::vector<std::string> left;
  for (const std::string& item : scratchAroundRun(arguments, options))
    if (!before.contains(item)) left.push_back(item);
  EXPECT_EQ(left, std::vector<std::string>{}) << "scratch left behind";
  return result;
}

}  // namespace testing_support
