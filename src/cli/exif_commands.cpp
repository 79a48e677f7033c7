/*
 * Implements the tags, tag and rename subcommands: add_exif_commands registers them with CLI11,
 * and each callback runs run_tags, run_tag or run_rename against the standard streams, turning a
 * nonzero result into CLI::RuntimeError. run_tags and run_rename read their files on parallel
 * workers through run_in_order, give each worker its own reader, and write every result in
 * command-line order on the calling thread. A reader's Error always appears as one line of the
 * form "velmo: PATH: error N (SOURCE): DESCRIPTION". rename runs in three phases: read all time
 * stamps, optionally number shots that share a second, then rename one file after another, guarded
 * by an optional journal.
 */
#include "cli/exif_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include "cli/batch.h"
#include "cli/rename_journal.h"
#include "cli/rename_plan.h"
#include "exif/catalogue.h"
#include "exif/jpg_tags.h"
#include "exif/number_text.h"
#include "exif/stamp_name.h"

namespace velmo::cli {

namespace {

using exif::clsKxLumoJPGTagsA;

// Smaller batches never show the counter.
constexpr size_t progress_from_files = 50;

std::shared_ptr<clsKxLumoJPGTagsA> make_reader(const std::string& ini)
{
    auto reader = std::make_shared<clsKxLumoJPGTagsA>();
    // With an empty ini, use_profile is not called and the reader keeps the profile it starts
    // with.
    if (!ini.empty())
        reader->use_profile(ini);
    return reader;
}

// Why a path the reader calls "File not found." cannot be read, when it is not simply missing: a
// FIFO or device, a name too long, a folder that may not be entered. Empty when there is none.
std::string not_found_reason(const std::string& path)
{
    struct stat info {};
    // A missing file (ENOENT) needs no extra reason; any other stat failure, such as a name too
    // long or a parent folder without search permission, reports its errno text.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "" : std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "";  // told apart by the commands that read files
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    // A regular file that cannot be opened for reading reports access's errno, for example a
    // permission error.
    return ::access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : "";
}

void report(Console& console, const std::string& path, const Error& error)
{
    // No newline is written yet, so an optional reason can still be appended in parentheses on the
    // same line.
    console.err << "velmo: " << path << ": error " << error.number() << " (" << error.source() << "): " << error.description();
    // The reader's "File not found." stands for every file it cannot read.
    if (error.description() == "File not found.") {
        if (std::string reason = not_found_reason(path); !reason.empty())
            console.err << " (" << reason << ")";
    }
    console.err << "\n";
}

// The reason a folder refuses to have a file in it renamed, or "" when it allows it.
std::string folder_refuses_renames(const std::string& file)
{
    // A bare name such as "a.jpg" has an empty parent path, which stands for the current folder.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty())
        folder = ".";
    // A rename within a folder needs write and search permission on that folder, which W_OK | X_OK
    // checks.
    return ::access(folder.c_str(), W_OK | X_OK) != 0 ? std::strerror(errno) : "";
}

bool is_jpeg_name(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The comparison ignores letter case, so "IMG.JPG" and "x.Jpeg" both match; a file without an
    // extension gives "" and does not.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg";
}

bool is_folder(const std::string& path)
{
    std::error_code ec;
    // The error_code overload reports a path that cannot be examined as "not a folder" instead of
    // throwing.
    return std::filesystem::is_directory(path, ec);
}

// The files to read: the paths as given, and with recursive the JPEG files under each folder,
// in name order. (Without recursive a folder stays in the list, and reads as no EXIF file.)
std::vector<std::string> files_to_read(const std::vector<std::string>& paths, bool recursive)
{
    std::vector<std::string> files;
    for (const auto& path : paths) {
        std::error_code ec;
        // Paths that are not folders are kept as given, missing ones included, so the reader
        // reports them in their turn.
        if (!recursive || !std::filesystem::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        // The walk skips subfolders it may not enter, and it stops at the first other error while
        // keeping the files found so far; a folder that cannot be opened at all adds nothing.
        for (auto it = std::filesystem::recursive_directory_iterator(path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && is_jpeg_name(it->path()))
                found.push_back(it->path().string());
        }
        // Sorting is by the full path string and happens per folder argument, so the arguments
        // keep their command-line order.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// A one-line counter on a terminal's standard error, for long batches whose output goes elsewhere.
class Progress {
public:
    // The counter is shown only when standard error is a terminal, standard output is not (so it
    // never mixes with the listing), and there are at least progress_from_files files.
    Progress(Console& console, size_t total)
        : console_(console), total_(total), shown_(console.err_is_terminal && !console.out_is_terminal && total >= progress_from_files)
    {
    }
    // Erases the counter when the batch ends, so the shell prompt starts on a clean line.
    ~Progress() { clear(); }
    void step(size_t done)
    {
        // The line is redrawn every 25 files and at the last one, so a batch of 60 shows 25, 50
        // and 60.
        if (shown_ && (done % 25 == 0 || done == total_))
            console_.err << "\r[" << done << "/" << total_ << "]" << std::flush;
    }
    // Clears the counter's line, before a message takes it.
    void clear()
    {
        // The carriage return goes to the line start, and the ANSI sequence ESC [ K erases to the
        // end of the line.
        if (shown_)
            console_.err << "\r\033[K" << std::flush;
    }

private:
    Console& console_;
    size_t total_;
    bool shown_;
};

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string json_record(const exif::TagRecord& record)
{
    // Data is written as JSON null when the record has no numeric value.
    return "{\"ID\":" + std::to_string(record.id) + ",\"Name\":" + json_string(record.name()) + ",\"Format\":" + std::to_string(record.format)
        + ",\"Length\":" + std::to_string(record.length) + ",\"Data\":" + (record.data ? exif::decimal_text(*record.data) : "null")
        + ",\"StringData\":" + json_string(record.string_data) + "}";
}

// Text for a terminal: control bytes other than line feed and tab, which a crafted file could use to
// move the cursor, recolour or retitle the terminal, are shown as \xNN instead.
std::string visible_on_terminal(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // For example ESC (0x1B) is shown as "\x1b", and DEL (0x7F) is escaped too. The five-byte
        // buffer holds four characters and the terminating NUL.
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// One file's block of `velmo tags`; the error when the file failed.
std::optional<Error> list_one(clsKxLumoJPGTagsA& reader, const std::string& path, bool json, bool to_terminal, std::string& block)
{
    try {
        reader.read_file(path);
        if (json) {
            block = "{\"path\":" + json_string(path);
            // A file that was read but is not EXIF still gives a record, with exif false and an
            // empty list.
            if (reader.reader().result() == exif::ReadResult::NotExif) {
                block += ",\"exif\":false,\"records\":[]}\n";
                return std::nullopt;
            }
            block += ",\"exif\":true,\"records\":[";
            const auto& records = *reader.reader().records();
            for (size_t i = 0; i < records.size(); ++i)
                block += (i ? "," : "") + json_record(records[i]);
            block += "]}\n";
            return std::nullopt;
        }
        // list_info's lines end in "\r\n"; a non-EXIF file gets one more empty line.
        block = reader.list_info(true);
        if (reader.reader().result() == exif::ReadResult::NotExif)
            block += "\r\n";
        if (to_terminal) {
            // The carriage returns are removed before escaping; in the other order, each one would
            // be shown as "\x0d".
            std::erase(block, '\r');
            block = visible_on_terminal(block);
        }
        return std::nullopt;
    } catch (const Error& error) {
        // In JSON mode a failed file still yields its own object with the error, so the output
        // keeps one line per file. In text mode the block is left as it was.
        if (json) {
            block = "{\"path\":" + json_string(path) + ",\"error\":{\"number\":" + std::to_string(error.number()) + ",\"source\":"
                + json_string(error.source()) + ",\"description\":" + json_string(error.description()) + "}}\n";
        }
        return error;
    }
}

// A tag given by catalogue name (letter case ignored) or by number.
std::optional<int32_t> tag_number(const std::string& text)
{
    // Catalogue names are tried first, so a name always wins over reading the text as a number.
    for (const auto& entry : exif::catalogue) {
        if (equals_ignoring_case(entry.name, text))
            return entry.tag;
    }
    try {
        size_t used = 0;
        // stoll with base 16 accepts the "0x" prefix itself, so "0x112" and "274" both give 274.
        bool hexadecimal = text.starts_with("0x") || text.starts_with("0X");
        long long value = std::stoll(text, &used, hexadecimal ? 16 : 10);
        // Trailing characters ("12abc") or a value outside int32 give no tag. Text that does not
        // start like a number makes stoll throw, which the catch below turns into no tag.
        if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX)
            return static_cast<int32_t>(value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Console standard_console()
{
    // The two terminal flags decide progress display and control-byte escaping.
    return Console { std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1 };
}

}  // namespace

int run_tags(const TagsOptions& options, Console& console)
{
    bool failed = false;
    auto files = files_to_read(options.paths, options.recursive);
    // A jobs value of 0 means one job per core.
    const unsigned jobs = options.jobs ? options.jobs : default_jobs();
    std::vector<std::shared_ptr<clsKxLumoJPGTagsA>> readers;  // one per worker: a reader is not shared
    // This gives as many readers as run_in_order has workers, because it clamps jobs to the file
    // count in the same way; worker indices therefore always stay below readers.size(). An empty
    // list still builds one reader.
    for (unsigned worker = 0; worker < std::min<size_t>(jobs, std::max<size_t>(files.size(), 1)); ++worker)
        readers.push_back(make_reader(options.ini));
    // Headers only separate several files in text output; JSON lines name their path themselves.
    const bool headers = files.size() > 1 && !options.json;
    Progress progress(console, files.size());

    struct Listed {
        std::string block;
        std::optional<Error> error;
        bool folder = false;
    };
    std::vector<Listed> listed(files.size());
    // Runs on any thread. It writes only its own slot of listed and the reader of its worker, so
    // workers share no state.
    auto work = [&](size_t i, unsigned worker) {
        auto& reader = *readers[worker];
        Listed& one = listed[i];
        one.error = list_one(reader, files[i], options.json, console.out_is_terminal, one.block);
        // Known only now, so that a file list costs no look at each path beforehand.
        one.folder = !one.error && reader.reader().result() == exif::ReadResult::NotExif && is_folder(files[i]);
    };
    auto emit = [&](size_t i) {
        // Moving the entry out frees its block as soon as it is printed.
        Listed one = std::move(listed[i]);
        if (one.error) {
            progress.clear();
            report(console, files[i], *one.error);
            failed = true;
        } else if (one.folder) {
            progress.clear();
            console.err << "velmo: " << files[i] << ": is a folder (use -r to read the JPEG files in it)\n";
            failed = true;
            progress.step(i + 1);
            return;
        }
        // Each header but the one for index 0 is preceded by an empty line. A failed file gets no
        // header, but its block is still written: a JSON error object, or nothing in text mode.
        if (headers && !one.error)
            console.out << (i ? "\n" : "") << "==> " << files[i] << " <==\n";
        console.out << one.block;
        progress.step(i + 1);
    };
    run_in_order(files.size(), jobs, work, emit);
    console.out.flush();
    // Any failure makes the exit code 1, but only after every other file has been listed.
    return failed ? 1 : 0;
}

int run_tag(const TagOptions& options, Console& console)
{
    // A tag that cannot be resolved is rejected before any file is read.
    auto id = tag_number(options.tag);
    if (!id) {
        console.err << "velmo: " << options.tag << ": not a tag name or number\n";
        return 1;
    }
    auto reader = make_reader(options.ini);
    try {
        reader->read_file(options.path);
        std::string text;
        // meta_info fills text with the display text and returns the tag's number, which is
        // printed on the second line.
        Long result = reader->meta_info(*id, text);
        console.out << (console.out_is_terminal ? visible_on_terminal(text) : text) << "\n" << result.value() << "\n";
        return 0;
    } catch (const Error& error) {
        report(console, options.path, error);
        return 1;
    }
}

namespace {

// The usage mistakes of rename, as one line; "" when the options fit together.
std::string rename_usage_error(const RenameOptions& options)
{
    if (!options.undo.empty()) {
        // --undo excludes paths, --journal, --sequence, --shift and --dry-run.
        if (!options.paths.empty() || !options.journal.empty() || options.sequence || !options.shift.empty() || options.dry_run)
            return "--undo takes a journal and nothing else";
        return "";
    }
    if (options.paths.empty())
        return "rename needs JPEG files, or --undo JOURNAL";
    // The shift is parsed here, so a malformed one stops the run before any file is read.
    if (!options.shift.empty() && !parse_shift(options.shift))
        return "--shift " + options.shift + ": not a shift of the form [+|-]H:MM[:SS]";
    return "";
}

}  // namespace

int run_rename(const RenameOptions& options, Console& console)
{
    if (auto usage = rename_usage_error(options); !usage.empty()) {
        console.err << "velmo: " << usage << "\n";
        return 1;
    }
    // An undo returns undo_journal's exit code directly.
    if (!options.undo.empty())
        return undo_journal(options.undo, console.out, console.err);
    // rename_usage_error has already checked that a non-empty shift parses, so the optional holds
    // a value.
    const int64_t shift = options.shift.empty() ? 0 : *parse_shift(options.shift);
    std::optional<RenameJournal> journal;
    // A journal is opened only for a real run. If it cannot be opened, nothing is read or renamed.
    if (!options.journal.empty() && !options.dry_run) {
        try {
            journal.emplace(options.journal);
        } catch (const std::system_error& error) {
            console.err << "velmo: " << error.what() << "\n";
            return 1;
        }
    }

    const unsigned jobs = options.jobs ? options.jobs : default_jobs();
    std::vector<std::shared_ptr<clsKxLumoJPGTagsA>> readers;  // one per worker: a reader is not shared
    // rename_usage_error requires at least one path, so this builds one reader or more, and no
    // more than run_in_order has workers.
    for (unsigned worker = 0; worker < std::min<size_t>(jobs, options.paths.size()); ++worker)
        readers.push_back(make_reader(options.ini));
    bool failed = false;
    Progress progress(console, options.paths.size());
    // First every file's time stamp, read on the workers, since numbering a second needs all of
    // its shots; what went wrong with a file is told in its turn below. The renames themselves are
    // made on this thread in the order named, so the first file to want a name gets it.
    std::vector<Shot> shots(options.paths.size());
    std::vector<std::string> problems(options.paths.size());  // per file: the line that skips it, or ""
    auto work = [&](size_t i, unsigned worker) {
        auto& reader = *readers[worker];
        const std::string& path = options.paths[i];
        Shot& shot = shots[i];
        // The path is set before anything can fail, so the loop below can name even a file that
        // failed.
        shot.path = path;
        std::string& problem = problems[i];
        try {
            reader.read_file(path);
            if (reader.reader().result() == exif::ReadResult::NotExif) {
                problem = "velmo: skipped " + path + ": not in EXIF format\n";
                return;
            }
            // With a shift, the stem read from the file is moved by that many seconds before it
            // names the file.
            shot.stem = reader.stamp_stem_of_read();
            if (shift != 0)
                shot.stem = shifted_stem(shot.stem, shift);
            if (options.sequence) {
                // Only the first SubsecTimeOriginal record is used; a file without one keeps the
                // shot's default subsecond.
                for (const auto& record : *reader.reader().records()) {
                    if (record.id == exif::tag::SubsecTimeOriginal) {
                        shot.subsecond = subsecond(record.string_data);
                        break;
                    }
                }
            }
        } catch (const Error& error) {
            std::ostringstream line;
            // Both streams of this Console write into line, so the problem text has report's exact
            // format and is printed later in file order.
            Console to_line { line, line };
            report(to_line, path, error);
            problem = line.str();
        }
    };
    // Emitting here only advances the counter; every message and rename happens in the loop below,
    // in command-line order.
    run_in_order(options.paths.size(), jobs, work, [&](size_t i) { progress.step(i + 1); });

    // Number 1 stands for the plain name without a suffix, which every file gets without
    // --sequence.
    std::vector<unsigned> numbers(shots.size(), 1);
    if (options.sequence) {
        // A copy is changed, so shots keep their stems for the renames and messages below.
        std::vector<Shot> stamped = shots;
        for (size_t i = 0; i < stamped.size(); ++i) {
            // A file that failed or whose stem is not a real moment gets an empty stem, so it
            // takes part in no second's numbering.
            if (!problems[i].empty() || !exif::is_real_moment(stamped[i].stem))
                stamped[i].stem.clear();
        }
        // held_on_disk_by_other is passed as the test for names already taken on disk.
        numbers = sequence_numbers(stamped, held_on_disk_by_other);
    }

    for (size_t i = 0; i < shots.size(); ++i) {
        if (!problems[i].empty()) {
            progress.clear();
            console.err << problems[i];
            failed = true;
            continue;
        }
        const std::string& path = shots[i].path;
        const std::string& stem = shots[i].stem;
        // A real run without a journal goes straight to the rename, which refuses to replace by
        // itself. The look first is for a dry run, and for the journal, whose line is written only
        // for a rename about to happen.
        const bool look_first = options.dry_run || journal;
        // Without a look first, the outcome is assumed to be WouldRename, and the Apply call below
        // reports what actually happened.
        auto outcome = look_first ? exif::rename_to_stem(path, stem, exif::RenameMode::DryRun, numbers[i]) : exif::RenameOutcome::WouldRename;
        // The target is worked out up front for the journal line and the output, whatever the
        // outcome.
        std::string target = exif::stamp_target(path, stem, numbers[i]);
        std::string reason;  // why a rename failed, when the system said
        if (outcome == exif::RenameOutcome::WouldRename && options.dry_run) {
            // A dry run promises only what the real run can do.
            reason = folder_refuses_renames(path);
            if (!reason.empty())
                outcome = exif::RenameOutcome::Failed;
        }
        if (outcome == exif::RenameOutcome::WouldRename && !options.dry_run) {
            try {
                // The journal line is on disk before the rename; if the rename does not happen,
                // retract withdraws the line.
                if (journal)
                    journal->record(path, target);
                // errno is cleared so that a failure without a system error does not report a
                // stale reason.
                errno = 0;
                outcome = exif::rename_to_stem(path, stem, exif::RenameMode::Apply, numbers[i]);
                if (outcome == exif::RenameOutcome::Failed && errno != 0)
                    reason = std::strerror(errno);
                if (journal && outcome != exif::RenameOutcome::Renamed)
                    journal->retract();
            } catch (const std::system_error& error) {
                // Without its line on disk no rename may happen: stop here.
                progress.clear();
                console.err << "velmo: " << error.what() << "\n";
                return 1;
            }
        }
        // Every file reaches this switch except those skipped above because they had a problem.
        switch (outcome) {
        case exif::RenameOutcome::Renamed:
        case exif::RenameOutcome::WouldRename:
            console.out << path << " -> " << target << "\n";
            break;
        // A file that already has its name is reported but does not make the exit code 1.
        case exif::RenameOutcome::AlreadyNamed:
            progress.clear();
            console.err << "velmo: skipped " << path << ": " << exif::describe(outcome) << "\n";
            break;
        // Every other outcome is a failure, with the system's reason in parentheses when there is
        // one.
        default:
            progress.clear();
            console.err << "velmo: skipped " << path << ": " << exif::describe(outcome) << (reason.empty() ? "" : " (" + reason + ")") << "\n";
            failed = true;
        }
    }
    console.out.flush();
    return failed ? 1 : 0;
}

void add_exif_commands(CLI::App& app)
{
    // The options live in a shared_ptr that the callback captures, so the fields CLI11 writes into
    // outlive this function.
    auto tags = std::make_shared<TagsOptions>();
    auto* tags_command = app.add_subcommand("tags", "List the EXIF tags of JPEG files, one \"Name: value\" line per tag");
    tags_command->add_option("paths", tags->paths, "JPEG files (folders with -r)")->required();
    tags_command->add_flag("--json", tags->json, "One JSON object per file with every record");
    tags_command->add_flag("-r,--recursive", tags->recursive, "Read the .jpg and .jpeg files under each folder");
    tags_command->add_option("--ini", tags->ini, "Display overrides from this exif.ini instead of the one beside the library")
        ->check(CLI::ExistingFile);
    // CLI::PositiveNumber rejects 0 on the command line, so 0 reaches run_tags only when the
    // option is not given and then means one per core.
    tags_command->add_option("-j,--jobs", tags->jobs, "Files read at once (default: one per core); the output is the same for any number")
        ->check(CLI::PositiveNumber);
    tags_command->callback([tags] {
        Console console = standard_console();
        // The CLI::RuntimeError carries the command's exit code through CLI11.
        if (int code = run_tags(*tags, console))
            throw CLI::RuntimeError(code);
    });

    auto tag = std::make_shared<TagOptions>();
    auto* tag_command = app.add_subcommand("tag", "Print one tag's display text and its number");
    tag_command->add_option("path", tag->path, "JPEG file")->required();
    tag_command->add_option("tag", tag->tag, "Tag name (such as Orientation) or number (274, 0x112)")->required();
    tag_command->add_option("--ini", tag->ini, "Display overrides from this exif.ini")->check(CLI::ExistingFile);
    tag_command->callback([tag] {
        Console console = standard_console();
        if (int code = run_tag(*tag, console))
            throw CLI::RuntimeError(code);
    });

    auto rename = std::make_shared<RenameOptions>();
    auto* rename_command = app.add_subcommand("rename",
        "Rename JPEG files after their capture time: DDMMYYYY_HHMMSS.jpg in the same folder.\n"
        "An existing file is never replaced; a file whose name is taken is skipped (or numbered with --sequence).");
    // The paths are not marked required because --undo runs without them; rename_usage_error
    // enforces them otherwise.
    rename_command->add_option("paths", rename->paths, "JPEG files");
    // A dry run opens no journal and still prints each planned rename on standard output.
    rename_command->add_flag("--dry-run", rename->dry_run, "Show what would be renamed, rename nothing (and write no journal)");
    rename_command->add_option("--journal", rename->journal,
        "Append {\"from\": OLD, \"to\": NEW} (absolute paths) to this file, on disk before each rename; "
        "when it cannot be written nothing is renamed")
        ->type_name("FILE");
    rename_command->add_option("--undo", rename->undo,
        "Put back the renames of this journal, last first, never replacing a file; files that cannot go back are named "
        "on standard error and the exit code is 1")
        ->type_name("FILE");
    rename_command->add_flag("--sequence", rename->sequence,
        "Number the shots of one second instead of skipping them: the first keeps DDMMYYYY_HHMMSS.jpg, the later ones "
        "(by SubsecTimeOriginal, then command-line order) become _2, _3 ...; names taken on disk are passed over");
    rename_command->add_option("--shift", rename->shift,
        "Correct the camera clock: [+|-]H:MM[:SS] added to the time stamp before naming (hours may exceed 24); "
        "the files' bytes are not changed")
        ->type_name("[+|-]H:MM[:SS]");
    rename_command->add_option("--ini", rename->ini, "Display overrides from this exif.ini")->check(CLI::ExistingFile);
    rename_command->add_option("-j,--jobs", rename->jobs, "Files read at once (default: one per core); the output is the same for any number")
        ->check(CLI::PositiveNumber);
    rename_command->callback([rename] {
        Console console = standard_console();
        if (int code = run_rename(*rename, console))
            throw CLI::RuntimeError(code);
    });
}

}  // namespace velmo::cli
