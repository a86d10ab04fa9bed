// The platform layer: host names mapped to native paths, files, listings and modules. The tests
// run on POSIX and on Windows alike, but for the few named after what only one of them has.
#include "host/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/bounded_child.h"
#include "host/platform/internal.h"
#include "support/module_suffix.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
#define PLATFORM_TEST_EXPORT __declspec(dllexport)
#else
#define PLATFORM_TEST_EXPORT __attribute__((visibility("default")))
#endif

// Known to the loader through the test program's exported symbols.
extern "C" PLATFORM_TEST_EXPORT int platform_test_exported() {
    return 7;
}

namespace {

// The path separator of this platform ("X.dll" becomes X MODULE_SUFFIX).
#ifdef _WIN32
constexpr char SEPARATOR = '\\';
#else
constexpr char SEPARATOR = '/';
#endif

const std::string MODULE_FILE = std::string("platform_test_module") + MODULE_SUFFIX;
constexpr const char* MODULE_SYMBOL = "platform_test_module_answer";

// A path written with '/' in the platform's separators.
std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', SEPARATOR);
    return path;
}

// A module file name on this platform: "Modules/X" becomes "Modules/X.so" or "Modules/X.dll".
std::string module_file(const std::string& path_without_suffix) {
    return path_without_suffix + MODULE_SUFFIX;
}

// Each test runs in a fresh, empty working folder that is removed afterwards.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        folder_ = vek2test::make_unique_folder(VEK2_TEST_BINARY_DIR, "platform-");
        ASSERT_FALSE(folder_.empty()) << "no folder under " << VEK2_TEST_BINARY_DIR;
        fs::current_path(folder_);
    }

    void TearDown() override {
        fs::current_path(previous_);
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // Creates a file (and its folders) under the working folder.
    static void make_file(const std::string& path, const std::string& content = "x") {
        const fs::path file(path);
        if (file.has_parent_path()) fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    static std::string content_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names in the working folder, sorted.
    static std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The test module copied into the working folder under `path`.
    static void copy_module(const std::string& path) {
        const fs::path target(path);
        if (target.has_parent_path()) fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(PLATFORM_TEST_MODULE_DIR) / MODULE_FILE, target);
    }

    fs::path previous_;
    fs::path folder_;
};

// Unloads a module when a test ends, even when an assertion stopped it early.
struct LoadedModule {
    platform::ModuleHandle handle = nullptr;
    ~LoadedModule() { platform::unload_module(handle); }
};

// ---- Name mapping -------------------------------------------------------------------------

// Names written in the case of the files they name: the same mapping on every platform.
TEST_F(PlatformTest, HostNamesMapToNativePaths) {
    make_file("Config/UMmutmp.cfg");
    make_file(module_file("Modules/ummu"));
    make_file("OrbiterSound_Log.txt");
    const std::string root = folder_.string();
    std::string root_with_backslashes = root;
    std::replace(root_with_backslashes.begin(), root_with_backslashes.end(), '/', '\\');

    struct Case {
        const char* what;
        std::string host_name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"file in the working folder", "OrbiterSound_Log.txt", "OrbiterSound_Log.txt"},
        {"backslash becomes the separator", "Config\\UMmutmp.cfg", native("Config/UMmutmp.cfg")},
        {"forward slash accepted", "Config/UMmutmp.cfg", native("Config/UMmutmp.cfg")},
        {"missing file kept as written", "Config\\New.cfg", native("Config/New.cfg")},
        {"missing folder and below kept as written", "Config\\Not There\\Config\\a.cfg",
         native("Config/Not There/Config/a.cfg")},
        {"module file named for the platform", "Modules\\ummu.dll",
         native(module_file("Modules/ummu"))},
        {"missing module named for the platform", "Modules\\VEK1A.dll",
         native(module_file("Modules/VEK1A"))},
        {".dll only at the end", "a.dll\\b.txt", native("a.dll/b.txt")},
        {"empty components and dots collapse", "Config\\\\.\\UMmutmp.cfg\\",
         native("Config/UMmutmp.cfg")},
        {"parent step kept", "Config\\..\\OrbiterSound_Log.txt",
         native("Config/../OrbiterSound_Log.txt")},
        {"absolute stays absolute", root_with_backslashes + "\\Config\\UMmutmp.cfg",
         native(root + "/Config/UMmutmp.cfg")},
        {"working folder itself", ".", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::native_path(c.host_name), c.expected) << c.what << ": " << c.host_name;
    }
}

#ifndef _WIN32
// On a case-sensitive file system a name in another case finds the file only through the
// platform layer's own matching; Windows' file systems match any case themselves, and there
// "meshes" and "Meshes" cannot both exist.
TEST_F(PlatformTest, HostNamesMatchIgnoringCase_OnCaseSensitiveFileSystems) {
    make_file("Config/UMmutmp.cfg");
    make_file("Config/UMMUIdConfig/ummuTECH-technician-Tech.cfg");
    make_file("Modules/ummu.so");
    make_file("meshes/ver.dtf");
    make_file("Meshes/ver.dtf");
    make_file("OrbiterSound_Log.txt");
    const std::string root = folder_.string();
    std::string root_with_backslashes = root;
    std::replace(root_with_backslashes.begin(), root_with_backslashes.end(), '/', '\\');

    struct Case {
        const char* what;
        std::string host_name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"folder found ignoring case", "config\\UMmutmp.cfg", "Config/UMmutmp.cfg"},
        {"every component found ignoring case",
         "config\\UMMUIdConfig\\UMMUTECH-Technician-tech.CFG",
         "Config/UMMUIdConfig/ummuTECH-technician-Tech.cfg"},
        {"exact folder preferred (lower)", "meshes\\ver.dtf", "meshes/ver.dtf"},
        {"exact folder preferred (upper)", "Meshes\\ver.dtf", "Meshes/ver.dtf"},
        {"missing file kept as written", "config\\New.cfg", "Config/New.cfg"},
        {"missing folder and below kept as written", "config\\Not There\\Config\\a.cfg",
         "Config/Not There/Config/a.cfg"},
        {"module file becomes .so", "modules\\UMmu.dll", "Modules/ummu.so"},
        {".DLL in any case", "X.DLL", "X.so"},
        {"parent step kept", "config\\..\\orbitersound_log.txt", "Config/../OrbiterSound_Log.txt"},
        {"absolute path found ignoring case", root_with_backslashes + "\\CONFIG\\ummutmp.cfg",
         root + "/Config/UMmutmp.cfg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::native_path(c.host_name), c.expected) << c.what << ": " << c.host_name;
    }
}

// Each name is looked up afresh: a spelling that appears or goes between two calls is seen by the
// next one.
TEST_F(PlatformTest, NameFollowsItsFilesAsTheyComeAndGo_OnCaseSensitiveFileSystems) {
    make_file("Config/ver.cfg");
    EXPECT_EQ(platform::native_path("config\\ver.cfg"), "Config/ver.cfg");
    make_file("config/ver.cfg");
    EXPECT_EQ(platform::native_path("config\\ver.cfg"), "config/ver.cfg");
    fs::remove_all("config");
    EXPECT_EQ(platform::native_path("config\\ver.cfg"), "Config/ver.cfg");
    fs::remove("Config/ver.cfg");
    fs::rename("Config", "CONFIG");
    make_file("CONFIG/Ver.cfg");
    EXPECT_EQ(platform::native_path("config\\ver.cfg"), "CONFIG/Ver.cfg");
    fs::remove("CONFIG/Ver.cfg");
    EXPECT_EQ(platform::native_path("config\\ver.cfg"), "CONFIG/ver.cfg");
}

TEST_F(PlatformTest, NameDifferingOnlyInCaseFindsOneOfTheSpellings_OnCaseSensitiveFileSystems) {
    make_file("meshes/ver.dtf");
    make_file("Meshes/ver.dtf");
    const std::string mapped = platform::native_path("MESHES\\VER.DTF");
    EXPECT_TRUE(mapped == "meshes/ver.dtf" || mapped == "Meshes/ver.dtf") << mapped;
}
#endif

// ---- Files ----------------------------------------------------------------------------------

TEST_F(PlatformTest, WriteReadDeleteRoundTrip) {
    fs::create_directories("Config");
    // Binary content: a NUL and a CRLF pass unchanged.
    const std::string data("line 1\r\n\0line 2\n", 16);
    ASSERT_TRUE(platform::write_file("config\\UMmutmp.cfg", data));
    EXPECT_EQ(content_of("Config/UMmutmp.cfg"), data);

    std::string read;
    ASSERT_TRUE(platform::read_file("CONFIG\\ummutmp.cfg", read));
    EXPECT_EQ(read, data);
    EXPECT_TRUE(platform::file_exists("config\\UMMUTMP.CFG"));

    // Replacing truncates to the new content.
    ASSERT_TRUE(platform::write_file("config\\UMmutmp.cfg", "short"));
    ASSERT_TRUE(platform::read_file("config\\UMmutmp.cfg", read));
    EXPECT_EQ(read, "short");

    EXPECT_TRUE(platform::delete_file("config\\ummutmp.cfg"));
    EXPECT_FALSE(platform::file_exists("config\\UMmutmp.cfg"));
    EXPECT_FALSE(platform::delete_file("config\\UMmutmp.cfg"));

    // A failed read leaves the caller's string alone.
    read = "kept";
    EXPECT_FALSE(platform::read_file("config\\UMmutmp.cfg", read));
    EXPECT_EQ(read, "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"Config"});
}

TEST_F(PlatformTest, ReadStopsAtItsSizeLimit) {
    // Over 64 KiB, so that the limit falls inside a block the reader takes at once.
    make_file("a.cfg", std::string(70000, 'a'));
    struct Case {
        std::size_t limit;
        bool read;
    };
    const Case cases[] = {{70000, true}, {69999, false}, {10, false}, {0, false}};
    for (const Case& c : cases) {
        std::string read = "kept", error;
        EXPECT_EQ(platform::read_file("a.cfg", read, c.limit, &error), c.read) << c.limit;
        EXPECT_EQ(read.size(), c.read ? 70000u : 4u) << c.limit;
        if (!c.read) {
            EXPECT_EQ(error, "it is larger than " + std::to_string(c.limit) + " bytes") << c.limit;
        }
    }
    std::string read, error;
    EXPECT_FALSE(platform::read_file("missing.cfg", read, 10, &error));
    EXPECT_EQ(error, "it cannot be opened: no such file or directory");
}

TEST_F(PlatformTest, FoldersAreNotFiles) {
    fs::create_directories("Config/Empty");
    std::string read = "kept";
    EXPECT_FALSE(platform::file_exists("config"));
    EXPECT_FALSE(platform::read_file("config", read));
    EXPECT_EQ(read, "kept");
    EXPECT_FALSE(platform::write_file("config", "data"));
    // An empty folder is not deleted as a file would be.
    EXPECT_FALSE(platform::delete_file("config\\empty"));
    EXPECT_TRUE(fs::is_directory("Config/Empty"));
    EXPECT_EQ(entries(), std::vector<std::string>{"Config"});
}

// The rule is shown through the file's mode bits (its read-only mark on Windows), which hold for
// every user: tests may run as the superuser, for whom access() allows any write.
TEST_F(PlatformTest, ReadOnlyFileIsRefusedNotReplaced_SkippedWhereTheFileSystemKeepsNoWriteBits) {
    const fs::perms read_only =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* what;
        const char* name;  // as written
        const char* file;  // as it lies on disk
    };
    const Case cases[] = {{"its own name", "keep.cfg", "keep.cfg"},
                          {"another letter case", "KEEP.cfg", "keep.cfg"}};
    for (const Case& c : cases) {
        make_file(c.file, "old content");
        fs::permissions(c.file, read_only);
        if ((fs::status(c.file).permissions() & fs::perms::owner_write) != fs::perms::none) {
            fs::permissions(c.file, fs::perms::owner_all);
            GTEST_SKIP() << "the file system keeps no read-only mark";
        }
        std::string error;
        EXPECT_FALSE(platform::write_file(c.name, "new content", &error)) << c.what;
        EXPECT_EQ(error, "the file is read-only") << c.what;
        fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(content_of(c.file), "old content") << c.what;
        EXPECT_EQ(entries(), std::vector<std::string>{c.file})
            << c.what << ": the scratch file is left";
        // Made writable again, it is replaced as any file is.
        EXPECT_TRUE(platform::write_file(c.name, "new content", &error)) << c.what << ": " << error;
        EXPECT_EQ(content_of(c.file), "new content") << c.what;
        fs::remove(c.file);
    }
}

TEST_F(PlatformTest, WriteIntoMissingFolderFails) {
    EXPECT_FALSE(platform::write_file("missing\\a.cfg", "data"));
    EXPECT_TRUE(entries().empty());
}

#ifndef _WIN32
// A write that fails part way is provoked through POSIX's file size limit, which Windows lacks.
TEST_F(PlatformTest, FailedWriteKeepsTheOldContent_UnderAPosixFileSizeLimit) {
    // The file size limit makes the write fail part way: 16 bytes are allowed. The small content
    // fits the stdio buffer and fails only when it is flushed at close; the large one fails while
    // it is written.
    struct Case {
        const char* what;
        std::size_t size;
    };
    const Case cases[] = {{"fails at close", 100}, {"fails while writing", 1 << 20}};
    for (const Case& c : cases) {
        make_file("keep.cfg", "old content");
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 16;
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = platform::write_file("KEEP.cfg", std::string(c.size, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(content_of("keep.cfg"), "old content") << c.what;
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.cfg"}) << c.what;
    }
}

// Symbolic links are a POSIX file system's: on Windows making one takes a privilege that tests
// do not have. A write to a link once went through it to the file it names, so a link laid in
// the simulator folder ("config/UMmutmp.cfg" naming a file of the user's elsewhere) made the crew
// overwrite that file. A link is refused now, and neither it nor the file it names changes.
TEST_F(PlatformTest, AWriteToALinkIsRefusedAndChangesNeitherTheLinkNorItsFile_OnPosixFileSystems) {
    make_file("real.cfg", "old");
    fs::create_symlink("real.cfg", "link.cfg");
    fs::create_symlink("missing.cfg", "dangling.cfg");
    for (const char* name : {"link.cfg", "dangling.cfg"}) {
        std::string error;
        EXPECT_FALSE(platform::write_file(name, "new", &error)) << name;
        EXPECT_EQ(error, "it is a symbolic link") << name;
        EXPECT_EQ(platform::open_file(name, "wb"), nullptr) << name;
        EXPECT_EQ(platform::open_file(name, "ab"), nullptr) << name;
        EXPECT_TRUE(fs::is_symlink(name)) << name;
    }
    EXPECT_EQ(content_of("real.cfg"), "old");
    EXPECT_FALSE(fs::exists("missing.cfg"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"dangling.cfg", "link.cfg", "real.cfg"}));
    // Reading follows a link to a regular file, as before.
    std::string read;
    EXPECT_TRUE(platform::read_file("link.cfg", read, 100));
    EXPECT_EQ(read, "old");
}

// The scratch file of a save once had a name known in advance ("TARGET.vek2-part") and was opened
// with a mode that follows a link and takes an existing file, so a link laid under that name
// made the save overwrite the file it named. The scratch name is random now, and the scratch
// file is created only where nothing is: a link or a file in its way is never written through.
TEST_F(PlatformTest, ALinkLaidAsTheScratchFileIsNotFollowed_OnPosixFileSystems) {
    make_file("outside/secret.txt", "secret");
    const std::string secret = (folder_ / "outside/secret.txt").string();
    fs::create_symlink(secret, "saved.scn.vek2-part");
    std::string error;
    ASSERT_TRUE(platform::write_file("saved.scn", "saved", &error)) << error;
    EXPECT_EQ(content_of("saved.scn"), "saved");
    EXPECT_EQ(content_of(secret), "secret");
    EXPECT_TRUE(fs::is_symlink("saved.scn.vek2-part"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"outside", "saved.scn", "saved.scn.vek2-part"}));

    // Whatever name is drawn, its creation refuses a link there, to a file or to none.
    const std::string fresh = (folder_ / "outside/fresh.txt").string();
    fs::create_symlink(fresh, "planted-dangling");
    fs::create_symlink(secret, "planted-file");
    for (const char* name : {"planted-dangling", "planted-file"}) {
        bool taken = false;
        EXPECT_EQ(platform::internal::create_new(name, taken), nullptr) << name;
        EXPECT_TRUE(taken) << name;
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(content_of(secret), "secret");
}

// A FIFO in place of a file blocked the simulator for ever: opened to read, the open waits for a
// writer; opened to write, for a reader. A device never ends (/dev/zero filled the memory), and a
// folder or socket is no file either. Each is refused now, unopened or opened without blocking,
// with the reason, and left as it was. Run in a child stopped after 20 s, so that a regression
// fails rather than hangs.
TEST_F(PlatformTest, FifosDevicesFoldersAndSocketsAreRefusedWithoutBlocking_OnPosixFileSystems) {
    ASSERT_EQ(::mkfifo("pipe.cfg", 0600), 0);
    fs::create_symlink("/dev/zero", "zero.cfg");
    fs::create_directory("folder.cfg");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket.cfg");
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        const char* read_reason;
        const char* write_reason;
    };
    const Case cases[] = {
        {"pipe.cfg", "it is a named pipe (FIFO), not a regular file",
         "it is a named pipe (FIFO), not a regular file"},
        {"zero.cfg", "it is a character device, not a regular file", "it is a symbolic link"},
        {"folder.cfg", "it is a folder", "it is a folder"},
        {"socket.cfg", "it is a socket, not a regular file", "it is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string failure = vek2test::in_bounded_child(20, [&]() -> std::string {
            std::string read = "kept", error;
            if (platform::read_file(c.name, read, 1000, &error)) return "read_file took it";
            if (error != c.read_reason) return "read_file: " + error;
            if (platform::read_file_start(c.name, read, 104, &error))
                return "read_file_start took it";
            if (error != c.read_reason) return "read_file_start: " + error;
            if (read != "kept") return "a refused read changed the string";
            if (platform::file_opens(c.name)) return "file_opens took it";
            for (const char* mode : {"rb", "r", "wb", "ab", "r+b"}) {
                if (std::FILE* f = platform::open_file(c.name, mode, &error)) {
                    std::fclose(f);
                    return std::string("open_file took it with ") + mode;
                }
                // A write (or an update) looks at the name itself, a read at what it names.
                const bool writes = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
                if (error != (writes ? c.write_reason : c.read_reason))
                    return std::string("open_file with ") + mode + ": " + error;
            }
            if (platform::write_file(c.name, "data", &error)) return "write_file took it";
            if (error != c.write_reason) return "write_file: " + error;
            return std::string();
        });
        EXPECT_EQ(failure, "") << c.name;
    }
    // The loader would wait on a FIFO as a module file for ever too.
    ASSERT_EQ(::mkfifo("pipe.so", 0600), 0);
    EXPECT_EQ(vek2test::in_bounded_child(20,
                                         [] {
                                             std::string error;
                                             if (platform::load_module("pipe.dll", &error))
                                                 return std::string("loaded");
                                             return error.find("it is a named pipe (FIFO)") ==
                                                            std::string::npos
                                                        ? error
                                                        : std::string();
                                         }),
              "");
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo("pipe.cfg"));
    EXPECT_TRUE(fs::is_symlink("zero.cfg"));
    EXPECT_TRUE(fs::is_directory("folder.cfg"));
    EXPECT_TRUE(fs::is_socket("socket.cfg"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder.cfg", "pipe.cfg", "pipe.so",
                                                   "socket.cfg", "zero.cfg"}));
}

#ifdef __linux__
// A record of 104 bytes is read as 104 bytes, however long the file: a 200 MB record file was
// read whole. Linux counts the bytes a process reads (/proc/self/io); 64 KiB of slack holds the
// 104 bytes and the count's own file, a few hundred bytes. The file is sparse: 104 bytes on disk.
TEST_F(PlatformTest, ReadsTakeNoMoreOfAFileThanTheCallerSaysItTakes_OnLinux) {
    const std::string record = "UMmu_Capt-Ann Lee" + std::string(87, '\0');
    make_file("big.cfg", record);
    fs::resize_file("big.cfg", 200'000'000);
    ASSERT_GE(vek2test::bytes_read_by_process(), 0);
    struct Case {
        const char* what;
        std::function<bool(std::string&, std::string&)> read;
        bool taken;
        const char* reason;
    };
    const Case cases[] = {
        {"the first 104 bytes",
         [](std::string& out, std::string& e) {
             return platform::read_file_start("big.cfg", out, 104, &e);
         },
         true, ""},
        {"the whole file, bound at 104 bytes",
         [](std::string& out, std::string& e) {
             return platform::read_file("big.cfg", out, 104, &e);
         },
         false, "it is larger than 104 bytes"},
        {"/dev/zero, bound at 104 bytes",
         [](std::string& out, std::string& e) {
             return platform::read_file_start("/dev/zero", out, 104, &e);
         },
         false, "it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        const std::int64_t before = vek2test::bytes_read_by_process();
        EXPECT_EQ(c.read(out, error), c.taken) << c.what;
        EXPECT_LT(vek2test::bytes_read_by_process() - before, 65536) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
        if (c.taken) {
            EXPECT_EQ(out, record) << c.what;
        }
    }
    // A file shorter than the bound is taken whole.
    make_file("short.cfg", "2.0\n");
    std::string out;
    EXPECT_TRUE(platform::read_file_start("short.cfg", out, 13));
    EXPECT_EQ(out, "2.0\n");
}
#endif
#endif

TEST_F(PlatformTest, AnOpenThatFailsSaysWhy) {
    std::string error;
    EXPECT_EQ(platform::open_file("config\\missing.cfg", "rb", &error), nullptr);
    EXPECT_EQ(error, "it cannot be opened: no such file or directory");
    // A file made new in a folder that is not there: the folder is what is missing.
    for (const char* mode : {"wb", "ab"}) {
        EXPECT_EQ(platform::open_file("no\\such\\t.csv", mode, &error), nullptr) << mode;
        EXPECT_EQ(error, "its folder is missing: no such file or directory") << mode;
        EXPECT_EQ(errno, ENOENT) << mode << ": errno is left as the open set it";
    }
    EXPECT_EQ(platform::open_file(nullptr, "rb", &error), nullptr);
    EXPECT_EQ(error, "no file name");
}

TEST_F(PlatformTest, OpensAreCounted) {
    make_file("Config/a.cfg", "a");
    const long before = platform::files_opened();

    std::FILE* file = platform::open_file("config\\A.cfg", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(platform::files_opened(), before + 1);

    // Failed opens are not counted.
    EXPECT_EQ(platform::open_file("config\\missing.cfg", "rb"), nullptr);
    EXPECT_EQ(platform::open_file(nullptr, "rb"), nullptr);
    EXPECT_EQ(platform::files_opened(), before + 1);

    // read_file and write_file open one file each.
    std::string read;
    ASSERT_TRUE(platform::read_file("config\\a.cfg", read));
    ASSERT_TRUE(platform::write_file("config\\b.cfg", "b"));
    EXPECT_EQ(platform::files_opened(), before + 3);

    // file_opens opens and closes one, when it is there to open.
    EXPECT_TRUE(platform::file_opens("CONFIG\\a.cfg"));
    EXPECT_FALSE(platform::file_opens("config\\missing.cfg"));
    EXPECT_FALSE(platform::file_opens(nullptr));
    EXPECT_EQ(platform::files_opened(), before + 4);
}

// ---- Listing --------------------------------------------------------------------------------

TEST_F(PlatformTest, ListsFilesByPattern) {
    make_file("Config/UMMUIdConfig/ummuTECH-technician-Tech.cfg");
    make_file("Config/UMMUIdConfig/Pilot.CFG");
    make_file("Config/UMMUIdConfig/notes.txt");
    make_file("Config/UMMUIdConfig/pilot.cfg.bak");
    make_file("Config/UMMUIdConfig/folder.cfg/inner.cfg");  // a folder: left out
    make_file("root.cfg");

    struct Case {
        const char* pattern;
        std::vector<std::string> expected;  // sorted
    };
    const std::vector<Case> cases = {
        {"config\\UMMUIdConfig\\*.cfg", {"Pilot.CFG", "ummuTECH-technician-Tech.cfg"}},
        {"CONFIG\\ummuidconfig\\*",
         {"Pilot.CFG", "notes.txt", "pilot.cfg.bak", "ummuTECH-technician-Tech.cfg"}},
        {"config\\UMMUIdConfig\\?ilot.cfg", {"Pilot.CFG"}},
        {"config\\UMMUIdConfig\\p*.c?g*", {"Pilot.CFG", "pilot.cfg.bak"}},
        {"config\\UMMUIdConfig\\*tech*tech.cfg", {"ummuTECH-technician-Tech.cfg"}},
        {"config\\UMMUIdConfig\\Pilot.cfg", {"Pilot.CFG"}},
        {"config\\UMMUIdConfig\\?", {}},
        {"config\\UMMUIdConfig\\*.ini", {}},
        {"*.cfg", {"root.cfg"}},
        {"config\\Missing\\*.cfg", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = platform::list_files(c.pattern);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.pattern;
    }
}

// ---- Working folder -------------------------------------------------------------------------

TEST_F(PlatformTest, WorkingFolderAndAbsolutePaths) {
    fs::create_directories("Sub");
    const std::string root = fs::current_path().string();
    EXPECT_EQ(platform::working_folder(), root);

    ASSERT_TRUE(platform::set_working_folder("Sub"));
    EXPECT_EQ(platform::working_folder(), native(root + "/Sub"));
    EXPECT_EQ(platform::absolute_path(native("a/b.cfg")), native(root + "/Sub/a/b.cfg"));
    // An absolute path (here the first folder's own) stays as it is.
    EXPECT_EQ(platform::absolute_path(native(root + "/Other/x")), native(root + "/Other/x"));

    EXPECT_FALSE(platform::set_working_folder("missing"));
    EXPECT_EQ(platform::working_folder(), native(root + "/Sub"));
}

// ---- Modules --------------------------------------------------------------------------------

TEST_F(PlatformTest, LoadFailureGivesTheReason) {
    make_file(module_file("Modules/Broken"), "not a shared library");
    struct Case {
        const char* host_name;
        std::string mentioned;
    };
    const Case cases[] = {{"Modules\\NoSuchModule.dll", module_file("NoSuchModule")},
                          {"Modules\\Broken.dll", module_file("Broken")}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(platform::load_module(c.host_name, &error), nullptr) << c.host_name;
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << c.host_name << ": " << error;
        EXPECT_EQ(platform::load_module(c.host_name), nullptr) << c.host_name;
    }
}

TEST_F(PlatformTest, ModuleNotLoadedIsNotFound) {
    copy_module("Modules/" + MODULE_FILE);
    EXPECT_EQ(platform::find_loaded_module("NoSuchModule.dll"), nullptr);
    // Present on disk, but finding never loads it.
    EXPECT_EQ(platform::find_loaded_module("platform_test_module.dll"), nullptr);
    EXPECT_EQ(platform::find_loaded_module("platform_test_module.dll"), nullptr);
}

TEST_F(PlatformTest, ModuleRoundTrip) {
    copy_module("Modules/" + MODULE_FILE);
    std::string error;
    LoadedModule module;
    module.handle = platform::load_module("MODULES\\Platform_Test_Module.DLL", &error);
    ASSERT_NE(module.handle, nullptr) << error;

    EXPECT_EQ(platform::find_loaded_module("PLATFORM_TEST_MODULE.dll"), module.handle);
    EXPECT_EQ(platform::find_loaded_module("some\\folder\\platform_test_module.Dll"),
              module.handle);

    void* symbol = platform::resolve_symbol(module.handle, MODULE_SYMBOL);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(symbol)(), 42);  // the module's known answer
    EXPECT_EQ(platform::resolve_symbol(module.handle, "no_such_symbol"), nullptr);

    const platform::ModuleHandle owner = platform::module_of_address(symbol);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(platform::resolve_symbol(owner, MODULE_SYMBOL), symbol);

    // Finding gave back every reference it took: one unload removes the module.
    platform::unload_module(module.handle);
    module.handle = nullptr;
    EXPECT_EQ(platform::find_loaded_module("platform_test_module.dll"), nullptr);
}

TEST_F(PlatformTest, BareModuleNameLoadsFromTheWorkingFolder) {
    // Not along the library search path: the host name is relative to the working folder.
    copy_module(MODULE_FILE);
    std::string error;
    LoadedModule module;
    module.handle = platform::load_module("Platform_Test_Module.dll", &error);
    ASSERT_NE(module.handle, nullptr) << error;
    EXPECT_NE(platform::resolve_symbol(module.handle, MODULE_SYMBOL), nullptr);
}

TEST_F(PlatformTest, ModuleOfAddress) {
    // The program itself is a module too: its exported symbols resolve through the handle.
    const platform::ModuleHandle program =
        platform::module_of_address(reinterpret_cast<const void*>(&platform_test_exported));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(platform::resolve_symbol(program, "platform_test_exported"),
              reinterpret_cast<void*>(&platform_test_exported));

    // Memory that no module holds.
    const int local = 0;
    const std::vector<int> heap(4);
    EXPECT_EQ(platform::module_of_address(&local), nullptr);
    EXPECT_EQ(platform::module_of_address(heap.data()), nullptr);
    EXPECT_EQ(platform::module_of_address(nullptr), nullptr);
}

// 24 MiB of the heap in small blocks, which the allocator takes from the heap, each word holding
// its own number.
struct HeapBlocks {
    HeapBlocks() {
        for (std::uint64_t i = 0; i < 48 * 1024; ++i) {
            blocks.emplace_back(new std::uint64_t[64]);
            for (std::uint64_t k = 0; k < 64; ++k) blocks.back()[k] = i * 64 + k;
        }
    }
    void expect_unchanged() const {
        for (std::uint64_t i = 0; i < blocks.size(); ++i)
            for (std::uint64_t k = 0; k < 64; ++k)
                ASSERT_EQ(blocks[i][k], i * 64 + k) << "block " << i;
    }
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
};

}  // namespace

// The heap in large pages: what it holds stays as it was, and where the call says it made large
// pages the system counts some.
TEST(LargePages, TheHeapKeepsItsContentsAndTheSystemCountsTheLargePages) {
    const HeapBlocks blocks;
    const bool made = platform::back_heap_with_large_pages();
    ASSERT_NO_FATAL_FAILURE(blocks.expect_unchanged());
#ifdef __linux__
    if (!made) GTEST_SKIP() << "no large pages here (another allocator, or the system offers none)";
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    long huge_kb = -1;
    while (std::getline(rollup, line))
        if (line.rfind("AnonHugePages:", 0) == 0) huge_kb = std::stol(line.substr(14));
    EXPECT_GE(huge_kb, 2048) << "the call said it made large pages, the system counts none";
#else
    EXPECT_FALSE(made);
#endif
}

// The heap offered for large pages: the call only marks it, so the system's mapping of the heap
// carries the mark ("hg" among its flags in /proc/self/smaps) and the contents stay as they were.
TEST(LargePages, TheHeapOfferedCarriesTheMarkAndKeepsItsContents) {
    const HeapBlocks blocks;
    const bool offered = platform::offer_heap_for_large_pages();
    ASSERT_NO_FATAL_FAILURE(blocks.expect_unchanged());
#ifdef __linux__
    if (!offered)
        GTEST_SKIP() << "no large pages here (another allocator, or the system offers none)";
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool in_heap = false, marked = false;
    while (std::getline(smaps, line)) {
        // A mapping's first line is "start-end perms offset dev inode [name]".
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' '))
            in_heap = line.find("[heap]") != std::string::npos;
        else if (in_heap && line.rfind("VmFlags:", 0) == 0 &&
                 (line + " ").find(" hg ") != std::string::npos)
            marked = true;
    }
    EXPECT_TRUE(marked) << "the call said it offered the heap, the heap's mapping has no mark";
#else
    EXPECT_FALSE(offered);
#endif
}
