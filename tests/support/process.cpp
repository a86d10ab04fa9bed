// The child process for tests, on POSIX (fork and execv) and on Windows (CreateProcessA). Its
// standard output and error go to two files in a folder of their own, read back once it ended:
// files, unlike pipes, cannot fill up and stall a child that writes a lot to one of them.
#include "support/process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>
#include <utility>

#include "support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace vek2test {
namespace {

// A capture file as text: on Windows the child's C runtime wrote each '\n' as CR LF, which is
// read back as '\n' (by hand: a text-mode stream would also stop at a Ctrl-Z byte).
std::string content_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
#ifdef _WIN32
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    }
    text = std::move(lf);
#endif
    return text;
}

// The folder that holds the two capture files, removed with them.
struct CaptureFolder {
    std::filesystem::path path = make_unique_folder();
    ~CaptureFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string out() const { return (path / "stdout.txt").string(); }
    std::string err() const { return (path / "stderr.txt").string(); }
};

#ifdef _WIN32

// One argument as the C runtime's command-line parser (and CommandLineToArgvW) reads it back:
// quoted when it holds a blank or a quote or is empty; inside quotes, a run of backslashes is
// doubled where a quote follows it, the closing quote included, and kept as it is elsewhere.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string error_text(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// A handle that the child inherits, closed in the parent when it goes.
struct Inherited {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Inherited(const std::string& path, DWORD access, DWORD disposition) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        handle = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Inherited() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    Inherited(const Inherited&) = delete;
    Inherited& operator=(const Inherited&) = delete;
};

// Runs the child with its standard streams on the given files; the exit status or a failure.
void run_child(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, const CaptureFolder& capture, ProcessResult& result) {
    // The program's own name is read up to the next quote, without backslash rules; a path
    // holds no quote.
    std::string command_line;
    command_line.append(1, '"').append(program).append(1, '"');
    for (const std::string& arg : args) command_line.append(1, ' ').append(quoted(arg));

    PROCESS_INFORMATION child{};
    {
        // Inheritable handles go to every child started meanwhile, hence one thread at a time.
        Inherited in("NUL", GENERIC_READ, OPEN_EXISTING);
        Inherited out(capture.out(), GENERIC_WRITE, CREATE_ALWAYS);
        Inherited err(capture.err(), GENERIC_WRITE, CREATE_ALWAYS);
        if (in.handle == INVALID_HANDLE_VALUE || out.handle == INVALID_HANDLE_VALUE ||
            err.handle == INVALID_HANDLE_VALUE) {
            result.failure = "cannot open the capture files: " + error_text(::GetLastError());
            return;
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.handle;
        startup.hStdOutput = out.handle;
        startup.hStdError = err.handle;
        if (!::CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                              nullptr, folder.c_str(), &startup, &child)) {
            result.failure = "cannot start " + program + ": " + error_text(::GetLastError());
            return;
        }
    }  // the parent's copies are closed; the child keeps its own
    ::CloseHandle(child.hThread);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    const bool got = ::GetExitCodeProcess(child.hProcess, &code) != 0;
    ::CloseHandle(child.hProcess);
    if (!got) {
        result.failure = "no exit status: " + error_text(::GetLastError());
    } else if (code >= 0xC0000000u) {
        // An exception code (0xC0000005, an access violation, ...), not a status it chose.
        char text[64];
        std::snprintf(text, sizeof text, "ended by exception 0x%08lX",
                      static_cast<unsigned long>(code));
        result.failure = text;
    } else {
        result.status = static_cast<int>(code);
    }
}

#else

// Opens a file for the child; closed in the parent on exec of any other child too.
int open_for_child(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_CLOEXEC, 0600);
}

void close_all(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// Runs the child with its standard streams on the given files; the exit status or a failure.
void run_child(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, const CaptureFolder& capture, ProcessResult& result) {
    // Everything the child needs is made before the fork: after it, the child calls only
    // functions that are safe there (chdir, dup2, execv, write, _exit).
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const int in = open_for_child("/dev/null", O_RDONLY);
    const int out = open_for_child(capture.out(), O_WRONLY | O_CREAT | O_TRUNC);
    const int err = open_for_child(capture.err(), O_WRONLY | O_CREAT | O_TRUNC);
    // The child reports a failed chdir or execv as its errno through this pipe, which closes
    // unread when execv succeeds.
    int report[2] = {-1, -1};
    if (in < 0 || out < 0 || err < 0 || ::pipe(report) != 0 ||
        ::fcntl(report[0], F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0) {
        result.failure = std::string("cannot open the capture files: ") + std::strerror(errno);
        close_all({in, out, err, report[0], report[1]});
        return;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        int error = 0;
        if (::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            error = errno;
        } else {
            ::execv(program.c_str(), argv.data());
            error = errno;
        }
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int fork_error = errno;
    close_all({in, out, err, report[1]});
    if (pid < 0) {
        ::close(report[0]);
        result.failure = std::string("cannot fork: ") + std::strerror(fork_error);
        return;
    }

    int child_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);

    int raw = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid, &raw, 0);
    } while (waited < 0 && errno == EINTR);

    if (got == static_cast<ssize_t>(sizeof child_error)) {
        result.failure =
            "cannot start " + program + " in " + folder + ": " + std::strerror(child_error);
    } else if (waited != pid) {
        result.failure = std::string("no exit status: ") + std::strerror(errno);
    } else if (WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.failure = "killed by signal " + std::to_string(WTERMSIG(raw)) + " (" +
                         ::strsignal(WTERMSIG(raw)) + ")";
    } else {
        result.failure = "ended without an exit status";
    }
}

#endif

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder) {
    ProcessResult result;
    const CaptureFolder capture;
    if (capture.path.empty()) {
        result.failure = "no folder for the capture files could be made";
        return result;
    }
    run_child(program, args, folder, capture, result);
    result.out = content_of(capture.out());
    result.err = content_of(capture.err());
    return result;
}

}  // namespace vek2test
