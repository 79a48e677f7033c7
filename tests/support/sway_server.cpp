/*
 * Runs a private headless sway compositor for one test and drives it the way a user at the screen
 * would. The constructor writes a config and a blank cursor theme into a fresh temporary folder.
 * It then starts sway in its own process group with that folder as its runtime directory, and
 * polls until the Wayland and IPC sockets exist and swaymsg gets an answer. A `PointerDevice`
 * client then attaches a virtual pointer, which `pointer_to` and `pointer_button` use to move and
 * click, while `swaymsg` and `grim` run the command-line tools against the same sockets.
 * `SwayTest` skips when the tools are missing, and otherwise points `WAYLAND_DISPLAY` at the
 * server for the length of one test.
 */
#include "sway_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace velmo::testing {

// A client of the server that does nothing but hold a virtual pointer on its seat.
struct SwayServer::PointerDevice {
    // Objects owned by this connection, null until bound or created; `close` destroys whichever
    // are set.
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;

    // Connects to `socket`, binds the seat and virtual pointer manager from the registry, then
    // creates one virtual pointer on that seat; throws if either global is missing.
    explicit PointerDevice(const std::string& socket)
    {
        display = wl_display_connect(socket.c_str());
        if (!display)
            throw std::runtime_error("cannot connect to sway at " + socket);
        wl_registry* registry = wl_display_get_registry(display);
        static const wl_registry_listener listener {
            [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<PointerDevice*>(data);
                // Only the first seat announced is bound; both globals are bound at version 1.
                if (std::string(interface) == wl_seat_interface.name && !self->seat)
                    self->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
                else if (std::string(interface) == zwlr_virtual_pointer_manager_v1_interface.name)
                    self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, this);
        // One roundtrip delivers the globals sway has already announced, so `seat` and `manager`
        // are set, or not, by the check below.
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
        if (!seat || !manager) {
            // A constructor that throws never reaches the destructor, so whatever was bound is
            // released and the display disconnected here.
            close();
            throw std::runtime_error("sway offers no virtual pointer");
        }
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
        // Makes sway create the pointer before the first event is sent on it.
        wl_display_roundtrip(display);
    }
    ~PointerDevice() { close(); }

    // Sends the event and waits until sway has handled it.
    void sent()
    {
        // The frame closes the preceding motion or button event, and the roundtrip returns only
        // once sway has processed every request sent before it.
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    // Event timestamps 1, 2, 3 and so on, one per event, so each is later than the last.
    uint32_t now() { return ++time; }
    uint32_t time = 0;

    // Destroys in reverse order of creation and clears the pointers, so objects already destroyed
    // are not destroyed again.
    void close()
    {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        wl_display_disconnect(display);
        pointer = nullptr;
        manager = nullptr;
        seat = nullptr;
    }
};

namespace {

constexpr const char* sway_user = "velmo-test";

// Looks for an executable `program` in each `PATH` entry between colons. Because the loop runs
// while `start <= size`, a trailing colon also tests "/program"; for example "/usr/bin:" checks
// "/usr/bin/sway", then "/sway".
bool installed(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Single-quotes `text` for the shell; each embedded quote closes the quoting, adds an escaped
// quote and reopens it, so "it's" becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// An Xcursor theme whose cursors are one see-through pixel, in `icons`: a headless output draws the
// cursor into its pixels, where it would cover what the tests compare.
void write_blank_cursor_theme(const std::filesystem::path& icons)
{
    // The theme name matches the `xcursor_theme` line written into the config.
    std::filesystem::path cursors = icons / "velmo-blank" / "cursors";
    std::filesystem::create_directories(cursors);
    // The file: a header, one table entry, one image chunk of 1 x 1 (little-endian 32-bit words).
    constexpr uint32_t image_type = 0xFFFD0002, nominal = 24;
    const uint32_t words[] = { 0x72756358 /* "Xcur" */, 16, 0x10000, 1, image_type, nominal, 28,
        36, image_type, nominal, 1, 1, 1, 0, 0, 0, 0x00000000 };
    // Every one of these names gets the same blank image.
    for (const char* name : { "left_ptr", "default", "grab", "grabbing", "move", "all-scroll", "text", "pointer", "xterm" }) {
        std::ofstream file(cursors / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(words), sizeof words);
    }
}

}  // namespace

// Returns why sway tests cannot run here, or nullopt when they can.
std::optional<std::string> SwayServer::unavailable()
{
    for (const char* program : { "sway", "swaymsg", "grim" })
        if (!installed(program))
            return std::string(program) + " is not installed (scripts/setup.sh installs it)";
    if (geteuid() == 0 && !getpwnam(sway_user))
        return std::string("sway refuses root and there is no ") + sway_user + " user (scripts/setup.sh adds it)";
    return std::nullopt;
}

// Starts sway for an output of `output` pixels with `config` lines appended, and returns only when
// sway is ready to take commands and pointer events; otherwise it throws.
SwayServer::SwayServer(gfx::Size output, const std::vector<std::string>& config)
    : output_(output)
{
    // mkdtemp replaces the X's in place and creates the folder, so `name` holds the real path
    // afterwards.
    char name[] = "/tmp/velmo-sway-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("no folder for sway");
    folder_ = name;
    {
        std::ofstream file(folder_ / "config");
        // The output size is also the extent `pointer_to` scales its coordinates against.
        file << "output HEADLESS-1 resolution " << output.width << "x" << output.height << " position 0,0\n";
        // No X server of sway's own: tests beside this one run private X servers, whose display
        // numbers it must not take.
        file << "default_border none\nfocus_follows_mouse no\nxwayland disable\n";
        file << "seat * xcursor_theme velmo-blank 24\n";
        for (const std::string& line : config)
            file << line << "\n";
    }
    // As root, sway runs as `sway_user`, so the folder and config must belong to that user.
    bool root = geteuid() == 0;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (root) {
        passwd* user = getpwnam(sway_user);
        if (!user)
            throw std::runtime_error("no velmo-test user");
        uid = user->pw_uid;
        gid = user->pw_gid;
    }
    chmod(folder_.c_str(), 0700);
    // Only what exists so far, namely the config, is handed over here.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        [[maybe_unused]] int ignored = chown(entry.path().c_str(), uid, gid);
    [[maybe_unused]] int ignored = chown(folder_.c_str(), uid, gid);

    write_blank_cursor_theme(folder_ / "icons");
    // sway creates its Wayland and IPC sockets in `XDG_RUNTIME_DIR`, which is where the loop below
    // looks for them.
    std::string runtime = "XDG_RUNTIME_DIR=" + folder_.string();
    std::string cursor_path = "XCURSOR_PATH=" + (folder_ / "icons").string();
    std::string config_path = (folder_ / "config").string();
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, sway's output and errors go to sway.log in the folder, and its input comes
        // from /dev/null.
        int log = open((folder_ / "sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // The child leads a new process group, so `kill` can signal everything sway starts through
        // `-pid_`.
        setpgid(0, 0);
        const char* env = "/usr/bin/env";
        // `env -i` clears the environment, so only the listed variables reach sway: a headless
        // backend, the pixman renderer, no libinput devices and the blank cursor path.
        if (root)
            execl("/usr/sbin/runuser", "runuser", "-u", sway_user, "--", env, "-i", "PATH=/usr/bin:/bin", runtime.c_str(),
                "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", cursor_path.c_str(), "sway", "-c",
                config_path.c_str(), static_cast<char*>(nullptr));
        else
            execl(env, "env", "-i", "PATH=/usr/bin:/bin", runtime.c_str(), "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                "WLR_LIBINPUT_NO_DEVICES=1", cursor_path.c_str(), "sway", "-c", config_path.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails; the parent then sees the child exit through waitpid and
        // stops waiting.
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    // sway is ready once both sockets are there and its IPC answers.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::string file = entry.path().filename();
            // The ".lock" file beside the Wayland socket is not the socket.
            if (file.starts_with("wayland-") && !file.ends_with(".lock"))
                socket_ = entry.path();
            if (file.starts_with("sway-ipc."))
                ipc_ = entry.path();
        }
        if (!socket_.empty() && !ipc_.empty()) {
            bool answers = false;
            try {
                // `swaymsg` throws on a nonzero exit status, which here only means the IPC is not
                // ready yet.
                swaymsg("-t get_version");
                answers = true;
            } catch (const std::runtime_error&) {
            }
            if (answers) {
                try {
                    // If the pointer cannot be set up, sway is stopped before rethrowing, since no
                    // destructor runs for a constructor that throws.
                    pointer_ = std::make_unique<PointerDevice>(socket_);
                } catch (const std::runtime_error&) {
                    kill();
                    throw;
                }
                return;
            }
        }
        int status = 0;
        // If sway has already exited, there is no point waiting; `pid_` is cleared because the
        // child has now been reaped.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached on timeout or on an early exit; the log usually says why.
    kill();
    throw std::runtime_error("sway did not start; see " + (folder_ / "sway.log").string());
}

SwayServer::~SwayServer()
{
    kill();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

std::string SwayServer::swaymsg(const std::string& arguments) const
{
    // The socket path is quoted, but `arguments` passes through as shell words, so a caller can
    // give "-t get_version". stderr is merged in, so an error message carries sway's reply.
    std::string command = "swaymsg -s " + quoted(ipc_) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("swaymsg did not run");
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    int status = pclose(pipe);
    // Throws unless swaymsg exited normally with status 0, and includes its output in the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("swaymsg " + arguments + " failed: " + out);
    return out;
}

bool SwayServer::grim(const std::filesystem::path& file, const std::string& output) const
{
    // Writes a PPM screenshot to `file`; an empty `output` leaves out `-o`, so grim captures all
    // outputs. grim's stderr is dropped, and the result is only whether it exited with 0.
    std::string command = "WAYLAND_DISPLAY=" + quoted(socket_) + " grim -t ppm" + (output.empty() ? "" : " -o " + quoted(output)) + " "
        + quoted(file.string()) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void SwayServer::pointer_to(gfx::Point at)
{
    if (!pointer_)
        throw std::runtime_error("sway has gone");
    // Absolute motion is `at` over an extent equal to the output size, so coordinates are output
    // pixels: (100, 50) on a 640 x 480 output lands on pixel (100, 50).
    zwlr_virtual_pointer_v1_motion_absolute(pointer_->pointer, pointer_->now(), uint32_t(at.x), uint32_t(at.y), uint32_t(output_.width),
        uint32_t(output_.height));
    pointer_->sent();
}

void SwayServer::pointer_button(bool down)
{
    if (!pointer_)
        throw std::runtime_error("sway has gone");
    constexpr uint32_t left = 0x110;  // BTN_LEFT
    // Each call is one press or one release, so a click takes two calls.
    zwlr_virtual_pointer_v1_button(pointer_->pointer, pointer_->now(), left, down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    pointer_->sent();
}

void SwayServer::kill()
{
    // The pointer client disconnects first, while sway is still running.
    pointer_.reset();
    if (pid_ <= 0)
        return;
    // sway and what it started (its background) form the process group made at the fork.
    ::kill(-pid_, SIGTERM);
    int status = 0;
    // Waits for sway itself, the group leader, and reaps it; `pid_` is then cleared so a second
    // call does nothing.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Skips with the reason when sway cannot run. Otherwise it starts the server and saves the current
// `WAYLAND_DISPLAY`, then points it at this server's socket so code under test connects there.
void SwayTest::SetUp()
{
    if (auto why = SwayServer::unavailable())
        GTEST_SKIP() << *why;
    server_.emplace(output_, config());
    if (const char* display = std::getenv("WAYLAND_DISPLAY"))
        saved_display_ = display;
    setenv("WAYLAND_DISPLAY", server_->socket().c_str(), 1);
}

// Puts back the saved `WAYLAND_DISPLAY`, or removes it if there was none before.
void SwayTest::TearDown()
{
    if (saved_display_)
        setenv("WAYLAND_DISPLAY", saved_display_->c_str(), 1);
    else
        unsetenv("WAYLAND_DISPLAY");
}

}  // namespace velmo::testing
