// Micro-benchmarks of the per-line work of a run: the line grammar, the buffered line reader,
// the macro replacement and the case mapping, each in bytes per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "platform/platform.h"
#include "text/text.h"

namespace {

using hatchlet::ShortStr;

// The sample line has leading blanks, a quoted value and a trailing comment, so each pass goes
// through the trimming, the keyword split and the comment cut.
void BM_SplitConfigLine(benchmark::State& state) {
  const ShortStr line("  runstring  \"fecho post @FileName@ to @FileEcho@\"   ; the processor");
  for (auto _ : state) {
    hatchlet::ConfigLine split = hatchlet::SplitConfigLine(line);
    // Keeps the result alive; otherwise the compiler could drop the work being timed.
    benchmark::DoNotOptimize(split);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line.Length());
}
BENCHMARK(BM_SplitConfigLine);

// An 8 MiB config of CR LF lines, written once to a temporary file and removed at exit.
class BigConfig {
 public:
  static constexpr int64_t kSize = 8 << 20;

  BigConfig() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/hatchlet-bench-XXXXXX";
    // mkstemp overwrites the six X characters inside path_ itself, so path_ then holds the real
    // name for Path() and the unlink.
    int fd = mkstemp(path_.data());
    if (fd < 0) std::abort();
    const std::string pattern[] = {
        "fileecho NEWFILES\r\n",
        "filename files/nodelist.txt\r\n",
        "description \"The weekly nodelist\" ; for the whole zone\r\n",
        "runstring fecho post @FileName@ to @FileEcho@ \"@Description@\"\r\n",
        "when weekly Mon Wed Fri\r\n",
        "\r\n"};
    std::string text;
    for (size_t i = 0; static_cast<int64_t>(text.size()) < kSize; ++i) text += pattern[i % 6];
    // The loop stops at the first size at or past kSize. Cutting back, possibly in the middle of a
    // line, makes the file exactly the size that the byte rate is computed from.
    text.resize(static_cast<size_t>(kSize));
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  ~BigConfig() { unlink(path_.c_str()); }

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_TextFileReadLine(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the file is still written only once.
  static BigConfig config;
  const ShortStr name(config.Path().c_str());
  int64_t lines = 0;
  for (auto _ : state) {
    hatchlet::TextFile file;
    if (!hatchlet::OpenForReading(file, name)) {
      state.SkipWithError("cannot open the config");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    file.SetBuffer(8192);  // the config reader's buffer
    while (!file.AtEnd()) {
      ShortStr line = file.ReadLine();
      benchmark::DoNotOptimize(line);
      ++lines;
    }
    file.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BigConfig::kSize);
  // The count runs over all iterations, and kIsRate divides it by the elapsed time, giving lines
  // per second.
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextFileReadLine)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state) {
  const ShortStr runstring("fecho post @filename@ to @FILEECHO@ as \"@Description@\" @FileName@");
  const ShortStr filename("files/nodelist.txt");
  for (auto _ : state) {
    // ReplaceAll edits its text in place, so each pass needs a fresh copy; a reused one would have
    // no macro left to find.
    ShortStr s = runstring;
    // Ignoring case, both @filename@ and @FileName@ match: two 10-byte macros become 18 bytes
    // each, so 65 bytes grow to 81.
    bool fits = hatchlet::ReplaceAll(s, "@FileName@", filename, false);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(fits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * runstring.Length());
}
BENCHMARK(BM_ReplaceAll);

void BM_UpperText(benchmark::State& state) {
  uint8_t bytes[ShortStr::kCapacity];
  // Runs through 32 to 255, then wraps: i = 223 gives 255, i = 224 gives 32 again.
  for (int i = 0; i < ShortStr::kCapacity; ++i) bytes[i] = static_cast<uint8_t>(32 + i % 224);
  const ShortStr text(bytes, sizeof bytes);
  for (auto _ : state) {
    ShortStr upper = hatchlet::UpperText(text);
    benchmark::DoNotOptimize(upper);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.Length());
}
BENCHMARK(BM_UpperText);

}  // namespace

BENCHMARK_MAIN();
