// Every kind of export and meshreel-import writing where nothing can be written: a full disk (a
// tmpfs of one page, which the whole file does not fit, so that ffmpeg fails only as it writes
// its trailer), a read-only folder, a file where a folder should be, and a FIFO or a device
// under the output's name. Each run ends with its message and a non-zero status, and leaves the
// place as it found it: nothing half-written under a final name, no partial file.
#include "test_support.h"
#include "viewer_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

enum Place { FULL_DISK, READ_ONLY, FILE_FOR_FOLDER, FIFO_NAMED, DEVICE_NAMED };

struct WriteCase {
    const char* name;
    Place place;       // what dir/place is
    const char* kind;  // png, mp4, webm, gif, html or import
    const char* out;   // the output argument, under the test's folder
    const char* named; // FIFO_NAMED, DEVICE_NAMED: the name the FIFO or link to /dev/zero takes
    int exitCode;
    const char* message;  // the end of the error stream; "{ro}" for the read-only folder's reason
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

// The example movie's first three frames, or for PNG the first one, as large as does not fit
// the full disk's 4 KB; a video of 200 x 200 fits ffmpeg's 32 KB buffer, which it writes only
// at the end.
std::vector<std::string> exportArguments(const WriteCase& c)
{
    const bool png = std::string(c.kind) == "png";
    std::vector<std::string> args = {"-u", "DISPLAY", MESHREEL_BINARY, "--export", c.out, "--frames", png ? "1:1" : "1:3"};
    if (std::string(c.kind) != "html") args.insert(args.end(), {"--size", png ? "1000" : "200"});
    args.push_back(MESHREEL_EXAMPLE_MOVIE);
    return args;
}

// A grid of 60 x 60 vertices, a frame of some 180 KB.
std::string gridOff()
{
    const int n = 60;
    std::string off = "OFF\n" + std::to_string(n * n) + " " + std::to_string(2 * (n - 1) * (n - 1)) + " 0\n";
    for (int i = 0; i < n * n; ++i) off += std::to_string(i / n) + " " + std::to_string(i % n) + " 0\n";
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const int a = i * n + j;
            off += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n) + "\n3 " +
                   std::to_string(a + 1) + " " + std::to_string(a + n + 1) + " " + std::to_string(a + n) + "\n";
        }
    return off;
}

// What lies at and under `path`: each name with its kind, and a file's bytes.
std::vector<std::string> describeTree(const std::string& path)
{
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    const auto describe = [&](const fs::path& at) {
        const fs::file_status status = fs::symlink_status(at);
        std::string line = fs::relative(at, path).string() + " " + std::to_string(int(status.type()));
        if (fs::is_symlink(status)) line += " -> " + fs::read_symlink(at).string();
        if (fs::is_regular_file(status)) {
            std::ifstream file(at, std::ios::binary);
            line += " " + std::string(std::istreambuf_iterator<char>(file), {});
        }
        lines.push_back(line);
    };
    describe(path);
    if (fs::is_directory(fs::symlink_status(path)))
        for (const auto& entry : fs::recursive_directory_iterator(path)) describe(entry.path());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class WriteFailure : public testing::TestWithParam<WriteCase> {
protected:
    void TearDown() override
    {
        if (mounted) runProgram({"umount", "-l", place()});
    }
    std::string place() const { return dir.path() + "/place"; }
    // A tmpfs at the place; false when this machine does not let the test mount one.
    bool mountTmpfs(const std::string& options)
    {
        std::filesystem::create_directory(place());
        mounted = runProgram({"mount", "-t", "tmpfs", "-o", options, "tmpfs", place()}).exitCode == 0;
        return mounted;
    }

    TempDir dir;
    bool mounted = false;
};

TEST_P(WriteFailure, SaysWhyAndLeavesThePlaceAsItWas)
{
    const WriteCase& c = GetParam();
    std::string readOnlyReason = "Read-only file system";
    switch (c.place) {
    case FULL_DISK:
        if (!mountTmpfs("size=4k")) GTEST_SKIP() << "a full disk is a small tmpfs, which only root may mount";
        break;
    case READ_ONLY:
        if (!mountTmpfs("ro,size=4k")) {
            // a user other than root is kept out of a folder by its mode alone
            if (geteuid() == 0) GTEST_SKIP() << "root writes into a folder whatever its mode, and no tmpfs can be mounted here";
            ASSERT_EQ(chmod(place().c_str(), 0555), 0);
            readOnlyReason = "Permission denied";
        }
        break;
    case FILE_FOR_FOLDER: dir.write("place", "a file\n"); break;
    case FIFO_NAMED:
        dir.makeDirectory("place");
        ASSERT_EQ(mkfifo((dir.path() + "/" + c.named).c_str(), 0644), 0);
        break;
    case DEVICE_NAMED:
        dir.makeDirectory("place");
        ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/" + c.named).c_str()), 0);
        break;
    }
    const std::vector<std::string> before = describeTree(place());

    std::vector<std::string> args;
    if (std::string(c.kind) == "import") {
#ifdef MESHREEL_IMPORT_BUILT
        dir.write("in/grid.off", gridOff());
        args = {MESHREEL_IMPORT_BINARY, "in", c.out};
#else
        GTEST_SKIP() << "meshreel-import is not built in this tree";
#endif
    } else {
        args = exportArguments(c);
        args.insert(args.begin(), "env");
    }
    const RunResult run = runProgram(args, dir.path(), 60);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::string message = c.message;
    if (message.find("{ro}") != std::string::npos) message.replace(message.find("{ro}"), 4, readOnlyReason);
    ASSERT_GE(run.err.size(), message.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message) << run.err;
    // the importer names only the frames it wrote on its standard output
    if (std::string(c.kind) == "import") EXPECT_EQ(run.out, "");
    EXPECT_EQ(describeTree(place()), before);
}

const WriteCase WRITE_CASES[] = {
    {"png_full_disk", FULL_DISK, "png", "place/f%d.png", "", 20,
     "meshreel: cannot write place/f1.png.part: No space left on device\n"},
    {"mp4_full_disk", FULL_DISK, "mp4", "place/x.mp4", "", 20,
     "meshreel: cannot write place/x.mp4.part: No space left on device\n"},
    {"webm_full_disk", FULL_DISK, "webm", "place/x.webm", "", 20,
     "meshreel: cannot write place/x.webm.part: No space left on device\n"},
    {"gif_full_disk", FULL_DISK, "gif", "place/x.gif", "", 20,
     "meshreel: cannot write place/x.gif.part: No space left on device\n"},
    {"html_full_disk", FULL_DISK, "html", "place/x.html", "", 20,
     "meshreel: cannot write place/x.html.part: No space left on device\n"},
    {"import_full_disk", FULL_DISK, "import", "place/out", "", 1,
     "meshreel-import error: place/out/frame_0001.off: No space left on device\n"
     "meshreel-import: 1 of 1 files could not be converted\n"},

    {"png_read_only", READ_ONLY, "png", "place/f%d.png", "", 20, "meshreel: cannot write place/f1.png.part: {ro}\n"},
    {"mp4_read_only", READ_ONLY, "mp4", "place/x.mp4", "", 20, "meshreel: cannot write place/x.mp4.part: {ro}\n"},
    {"webm_read_only", READ_ONLY, "webm", "place/x.webm", "", 20, "meshreel: cannot write place/x.webm.part: {ro}\n"},
    {"gif_read_only", READ_ONLY, "gif", "place/x.gif", "", 20, "meshreel: cannot write place/x.gif.part: {ro}\n"},
    {"html_read_only", READ_ONLY, "html", "place/x.html", "", 20, "meshreel: cannot write place/x.html.part: {ro}\n"},
    {"import_read_only", READ_ONLY, "import", "place/out", "", 1, "meshreel-import error: cannot make folder place/out: {ro}\n"},

    {"png_file_for_folder", FILE_FOR_FOLDER, "png", "place/f%d.png", "", 20,
     "meshreel: cannot write place/f1.png.part: Not a directory\n"},
    {"mp4_file_for_folder", FILE_FOR_FOLDER, "mp4", "place/x.mp4", "", 20,
     "meshreel: cannot write place/x.mp4.part: Not a directory\n"},
    {"webm_file_for_folder", FILE_FOR_FOLDER, "webm", "place/x.webm", "", 20,
     "meshreel: cannot write place/x.webm.part: Not a directory\n"},
    {"gif_file_for_folder", FILE_FOR_FOLDER, "gif", "place/x.gif", "", 20,
     "meshreel: cannot write place/x.gif.part: Not a directory\n"},
    {"html_file_for_folder", FILE_FOR_FOLDER, "html", "place/x.html", "", 20,
     "meshreel: cannot write place/x.html.part: Not a directory\n"},
    {"import_file_for_folder", FILE_FOR_FOLDER, "import", "place", "", 1,
     "meshreel-import error: cannot make folder place: Not a directory\n"},

    {"png_fifo", FIFO_NAMED, "png", "place/f%d.png", "place/f1.png", 20,
     "meshreel: cannot write place/f1.png: not a regular file\n"},
    {"mp4_fifo", FIFO_NAMED, "mp4", "place/x.mp4", "place/x.mp4", 20,
     "meshreel: cannot write place/x.mp4: not a regular file\n"},
    {"webm_fifo", FIFO_NAMED, "webm", "place/x.webm", "place/x.webm", 20,
     "meshreel: cannot write place/x.webm: not a regular file\n"},
    {"gif_fifo", FIFO_NAMED, "gif", "place/x.gif", "place/x.gif", 20,
     "meshreel: cannot write place/x.gif: not a regular file\n"},
    {"html_fifo", FIFO_NAMED, "html", "place/x.html", "place/x.html", 20,
     "meshreel: cannot write place/x.html: not a regular file\n"},
    {"import_fifo_folder", FIFO_NAMED, "import", "place/out", "place/out", 1,
     "meshreel-import error: cannot make folder place/out: Not a directory\n"},
    {"import_fifo_frame", FIFO_NAMED, "import", "place", "place/frame_0001.off", 1,
     "meshreel-import error: place/frame_0001.off: not a regular file\n"
     "meshreel-import: 1 of 1 files could not be converted\n"},
    // the partial file is the program's own: one in its place is written over, and a FIFO
    // there, which nobody reads, does not hold the program up
    {"mp4_fifo_partial", FIFO_NAMED, "mp4", "place/x.mp4", "place/x.mp4.part", 20,
     "meshreel: cannot write place/x.mp4.part: No such device or address\n"},
    {"png_fifo_partial", FIFO_NAMED, "png", "place/f%d.png", "place/f1.png.part", 20,
     "meshreel: cannot write place/f1.png.part: No such device or address\n"},
    {"import_fifo_partial", FIFO_NAMED, "import", "place", "place/.frame_0001.part", 1,
     "meshreel-import error: place/.frame_0001.part: No such device or address\n"
     "meshreel-import: 1 of 1 files could not be converted\n"},

    {"png_device", DEVICE_NAMED, "png", "place/f%d.png", "place/f1.png", 20,
     "meshreel: cannot write place/f1.png: not a regular file\n"},
    {"mp4_device", DEVICE_NAMED, "mp4", "place/x.mp4", "place/x.mp4", 20,
     "meshreel: cannot write place/x.mp4: not a regular file\n"},
    {"webm_device", DEVICE_NAMED, "webm", "place/x.webm", "place/x.webm", 20,
     "meshreel: cannot write place/x.webm: not a regular file\n"},
    {"gif_device", DEVICE_NAMED, "gif", "place/x.gif", "place/x.gif", 20,
     "meshreel: cannot write place/x.gif: not a regular file\n"},
    {"html_device", DEVICE_NAMED, "html", "place/x.html", "place/x.html", 20,
     "meshreel: cannot write place/x.html: not a regular file\n"},
    {"import_device_folder", DEVICE_NAMED, "import", "place/out", "place/out", 1,
     "meshreel-import error: cannot make folder place/out: Not a directory\n"},
    {"import_device_frame", DEVICE_NAMED, "import", "place", "place/frame_0001.off", 1,
     "meshreel-import error: place/frame_0001.off: not a regular file\n"
     "meshreel-import: 1 of 1 files could not be converted\n"},
};

INSTANTIATE_TEST_SUITE_P(Places, WriteFailure, testing::ValuesIn(WRITE_CASES),
                         [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

}  // namespace
