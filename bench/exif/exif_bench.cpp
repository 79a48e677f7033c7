// Reading the EXIF block of one camera-like file, per file of a 2000-file corpus:
//   Floor         open, read 4096 bytes, close: what any reader must pay
//   FloorWithIniCheck  the same and a stat of exif.ini, missing or present as for the reader
//                 it is compared with: what a reader that sees an edited exif.ini at the
//                 next read must pay
//   Velmo         ImageFile put + ListInfo(True), called directly and late-bound by name,
//                 without exif.ini and with a small one
//   SystemCall, VelmoListInfo
//                 a getppid alone; ListInfo(True) of one read alone and after a getppid: what a
//                 system call costs the work after it (page-table isolation empties the TLB at
//                 every one)
//   FloorWithIniCheck/threads, VelmoLateBoundThreads
//                 the floor with the exif.ini stat, and the late-bound read, on one thread and on
//                 two: items_per_second, the whole machine's rate
//   Paired        the floor with the exif.ini stat and ImageFile + ListInfo(True), file by file in
//                 one loop, each timed on its own: its ratio counter is the figure to read on a
//                 machine whose speed drifts, since a drift slows both sides alike. Its
//                 one_pass_lister run pairs the floor with a lister that writes the same lines in
//                 one pass and keeps nothing else: how close to the floor a reader that keeps
//                 nothing can list
//   Libexif       exif_data_new_from_file with its default options, then every entry of every
//                 directory formatted with exif_entry_get_value
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "automation/late.h"
#include "corpus.h"
#include "exif/jpg_tags.h"
#include "one_pass_lister.h"
#include "runtime/app.h"
#include "support/exif_fixture.h"
#include "support/temp_folder.h"

#if VELMO_BENCH_LIBEXIF
#include <libexif/exif-data.h>
#endif

namespace {

using namespace velmo;

constexpr int corpus_size = 2000;

struct Corpus {
    testing::TempFolder folder;
    std::vector<std::string> paths = exif::bench::write_corpus(folder / "corpus", corpus_size);
};

const Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

// The next file of the corpus, round and round. Each benchmark calls it once before its timed
// loop, so that writing the corpus is never timed.
const std::string& next_path(size_t& i)
{
    const auto& paths = corpus().paths;
    const std::string& path = paths[i];
    i = i + 1 == paths.size() ? 0 : i + 1;
    return path;
}

// Where a benchmark thread starts in the corpus: threads that run at once read different files.
size_t first_file(const benchmark::State& state) { return static_cast<size_t>(state.thread_index()) * corpus_size / 2; }

void open_read_close(const std::string& path)
{
    char buffer[4096];
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
}

void Floor(benchmark::State& state)
{
    size_t i = 0;
    next_path(i);
    for (auto _ : state)
        open_read_close(next_path(i));
}
BENCHMARK(Floor);

enum class Ini { None, Small };

// A library folder of its own, with or without a small exif.ini. A profile changed within the last
// two seconds is read again at every read, so the benchmark lets the new file settle first.
const std::filesystem::path& library_folder(Ini ini)
{
    static testing::TempFolder without_ini;
    static testing::TempFolder with_ini;
    static const bool written = [] {
        std::string text = "[Orientation]\n1=Top-left\n3=Bottom-right\n6=Right-top\n8=Left-bottom\nFormat=@X\n"
                           "[ResolutionUnit]\n2=inches\n3=cm\n[MeteringMode]\n5=Pattern\n[Flash]\n9=Fired\n16=Off\n"
                           "[ExposureTime]\nFormat=1/@X s\n[FNumber]\nFormat=f/@X\n";
        exif::fixture::write_file(with_ini / "exif.ini", { text.begin(), text.end() });
        std::this_thread::sleep_for(std::chrono::milliseconds(3100));
        return true;
    }();
    (void)written;
    return ini == Ini::Small ? with_ini.path() : without_ini.path();
}

void use_library_folder(Ini ini) { host::set_library_folder(library_folder(ini)); }

// The floor and the exif.ini change check every read must make: the least a reader that honours
// an edited exif.ini at the next read can pay. The stat looks in the folder of the reader it is
// compared with, so it finds the file where that reader does.
void floor_with_ini_check(const std::string& path, const std::string& ini_path)
{
    open_read_close(path);
    struct stat info;
    benchmark::DoNotOptimize(::stat(ini_path.c_str(), &info));
}

void FloorWithIniCheck(benchmark::State& state, Ini ini)
{
    const std::string ini_path = (library_folder(ini) / "exif.ini").string();
    size_t i = first_file(state);
    next_path(i);
    for (auto _ : state)
        floor_with_ini_check(next_path(i), ini_path);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(FloorWithIniCheck, no_ini, Ini::None);
BENCHMARK_CAPTURE(FloorWithIniCheck, small_ini, Ini::Small);
// One thread and two: items_per_second shows how far the second core carries the floor.
BENCHMARK_CAPTURE(FloorWithIniCheck, threads, Ini::None)->Threads(1)->Threads(2)->UseRealTime();

void Velmo(benchmark::State& state, Ini ini)
{
    use_library_folder(ini);
    exif::clsKxLumoJPGTagsA reader;
    Variant with_lines(True);
    size_t i = 0;
    next_path(i);
    for (auto _ : state) {
        reader.LetImageFile(Variant(next_path(i)));
        benchmark::DoNotOptimize(reader.ListInfo(ByRef<Boolean>(with_lines)));
    }
}
BENCHMARK_CAPTURE(Velmo, no_ini, Ini::None);
BENCHMARK_CAPTURE(Velmo, small_ini, Ini::Small);

// The two halves of the above: reading a file, and listing what was read.
void VelmoReadOnly(benchmark::State& state)
{
    use_library_folder(Ini::None);
    exif::clsKxLumoJPGTagsA reader;
    size_t i = 0;
    next_path(i);
    for (auto _ : state)
        reader.LetImageFile(Variant(next_path(i)));
}
BENCHMARK(VelmoReadOnly);

void SystemCall(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(::syscall(SYS_getppid));
}
BENCHMARK(SystemCall);

void VelmoListInfo(benchmark::State& state, bool after_system_call)
{
    use_library_folder(Ini::None);
    exif::clsKxLumoJPGTagsA reader;
    reader.LetImageFile(Variant(corpus().paths[1]));
    Variant with_lines(True);
    for (auto _ : state) {
        if (after_system_call)
            benchmark::DoNotOptimize(::syscall(SYS_getppid));
        benchmark::DoNotOptimize(reader.ListInfo(ByRef<Boolean>(with_lines)));
    }
}
BENCHMARK_CAPTURE(VelmoListInfo, alone, false);
BENCHMARK_CAPTURE(VelmoListInfo, after_system_call, true);

// ImageFile and ListInfo(True), each called by name, as a host program calls them.
void read_and_list_late_bound(const ObjectRef& reader, const std::string& path)
{
    late::let(reader, "ImageFile", path);
    benchmark::DoNotOptimize(late::call(reader, "ListInfo", True));
}

void VelmoLateBound(benchmark::State& state, Ini ini)
{
    use_library_folder(ini);
    ObjectRef reader = std::make_shared<exif::clsKxLumoJPGTagsA>();
    size_t i = 0;
    next_path(i);
    for (auto _ : state)
        read_and_list_late_bound(reader, next_path(i));
}
BENCHMARK_CAPTURE(VelmoLateBound, no_ini, Ini::None);
BENCHMARK_CAPTURE(VelmoLateBound, small_ini, Ini::Small);

// One thread and two, each with a reader and files of its own: items_per_second shows how far the
// second core carries the late-bound read, the ceiling for threads in a host.
void VelmoLateBoundThreads(benchmark::State& state)
{
    static const bool folder_set = (use_library_folder(Ini::None), true);  // once, whichever thread comes first
    (void)folder_set;
    ObjectRef reader = std::make_shared<exif::clsKxLumoJPGTagsA>();
    size_t i = first_file(state);
    next_path(i);
    for (auto _ : state)
        read_and_list_late_bound(reader, next_path(i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VelmoLateBoundThreads)->Threads(1)->Threads(2)->UseRealTime();

enum class Call { Direct, LateBound, OnePassLister };

// Whether the one-pass lister writes ListInfo(True)'s lines for every corpus file.
bool one_pass_lister_agrees(exif::clsKxLumoJPGTagsA& reader, const std::string& ini_path)
{
    Variant with_lines(True);
    std::string lines;
    for (const std::string& path : corpus().paths) {
        reader.LetImageFile(Variant(path));
        exif::bench::list_in_one_pass(path, ini_path, lines);
        if (lines != reader.ListInfo(ByRef<Boolean>(with_lines)))
            return false;
    }
    return true;
}

void Paired(benchmark::State& state, Call how, Ini ini)
{
    using Clock = std::chrono::steady_clock;
    use_library_folder(ini);
    const std::string ini_path = (library_folder(ini) / "exif.ini").string();
    auto direct = std::make_shared<exif::clsKxLumoJPGTagsA>();
    ObjectRef late_bound = direct;
    Variant with_lines(True);
    if (how == Call::OnePassLister && !one_pass_lister_agrees(*direct, ini_path)) {
        state.SkipWithError("the one-pass lister's lines differ from ListInfo's");
        return;
    }
    std::string lines;
    auto read_and_list = [&](const std::string& path) {
        if (how == Call::OnePassLister) {
            exif::bench::list_in_one_pass(path, ini_path, lines);
            benchmark::DoNotOptimize(lines.data());
        } else if (how == Call::Direct) {
            direct->LetImageFile(Variant(path));
            benchmark::DoNotOptimize(direct->ListInfo(ByRef<Boolean>(with_lines)));
        } else {
            read_and_list_late_bound(late_bound, path);
        }
    };
    auto floor = [&](const std::string& path) { floor_with_ini_check(path, ini_path); };
    // Each side reads files of its own, and the two take turns at going first.
    Clock::duration floor_time {};
    Clock::duration velmo_time {};
    auto timed = [](auto&& work, const std::string& path, Clock::duration& total) {
        auto start = Clock::now();
        work(path);
        total += Clock::now() - start;
    };
    size_t i = 0;
    next_path(i);
    bool floor_first = true;
    for (auto _ : state) {
        const std::string& floor_path = next_path(i);
        const std::string& velmo_path = next_path(i);
        if (floor_first)
            timed(floor, floor_path, floor_time);
        timed(read_and_list, velmo_path, velmo_time);
        if (!floor_first)
            timed(floor, floor_path, floor_time);
        floor_first = !floor_first;
    }
    using Us = std::chrono::duration<double, std::micro>;
    const auto files = static_cast<double>(state.iterations());
    state.counters["floor_us"] = Us(floor_time).count() / files;
    state.counters["velmo_us"] = Us(velmo_time).count() / files;
    state.counters["ratio"] = Us(velmo_time).count() / Us(floor_time).count();
}
BENCHMARK_CAPTURE(Paired, direct_no_ini, Call::Direct, Ini::None);
BENCHMARK_CAPTURE(Paired, direct_small_ini, Call::Direct, Ini::Small);
BENCHMARK_CAPTURE(Paired, late_bound_no_ini, Call::LateBound, Ini::None);
BENCHMARK_CAPTURE(Paired, late_bound_small_ini, Call::LateBound, Ini::Small);
BENCHMARK_CAPTURE(Paired, one_pass_lister, Call::OnePassLister, Ini::None);

#if VELMO_BENCH_LIBEXIF
void Libexif(benchmark::State& state)
{
    size_t i = 0;
    next_path(i);
    char value[1024];
    for (auto _ : state) {
        ExifData* data = exif_data_new_from_file(next_path(i).c_str());
        if (!data) {
            state.SkipWithError("libexif did not load a corpus file");
            break;
        }
        exif_data_foreach_content(
            data,
            [](ExifContent* content, void* buffer) {
                exif_content_foreach_entry(
                    content, [](ExifEntry* entry, void* out) { benchmark::DoNotOptimize(exif_entry_get_value(entry, static_cast<char*>(out), 1024)); },
                    buffer);
            },
            value);
        exif_data_unref(data);
    }
}
BENCHMARK(Libexif);
#endif

}  // namespace

BENCHMARK_MAIN();
