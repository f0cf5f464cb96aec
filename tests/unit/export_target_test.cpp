// The --export OUT path: its format, the one frame field of a PNG pattern and the names it gives.
#include "export/export.h"

#include <gtest/gtest.h>

// Each row is parsed into a fresh target, whose path must come back exactly as given, escapes and
// letter case included. Only rows with a name go on to nameFrameFile, so the number 0 of the video
// rows is never used. A width is a minimum: 12345 through %02d keeps all five digits.
TEST(ExportTarget, FormatsAndFrameNames)
{
    struct Case {
        const char* path;
        ExportFormat format;
        int number;
        const char* name;  // the PNG file of `number`; empty for videos
    } cases[] = {
        {"frames/f%04d.png", EXPORT_PNG, 7, "frames/f0007.png"},
        {"f%d.PNG", EXPORT_PNG, 123, "f123.PNG"},
        {"f%02d.png", EXPORT_PNG, 12345, "f12345.png"},
        {"100%%/f%03d-%%.png", EXPORT_PNG, 5, "100%/f005-%.png"},
        {"-f%d.png", EXPORT_PNG, 1, "-f1.png"},
        {"talk.mp4", EXPORT_MP4, 0, ""},
        {"dir%/talk.MP4", EXPORT_MP4, 0, ""},  // a video's name has no field to read
        {"talk.webm", EXPORT_WEBM, 0, ""},
        {"talk.gif", EXPORT_GIF, 0, ""},
        {"movie.HTML", EXPORT_HTML, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExportTarget target;
        std::string problem;
        ASSERT_TRUE(parseExportTarget(c.path, target, problem)) << problem;
        EXPECT_EQ(target.format, c.format);
        EXPECT_EQ(target.path, c.path);
        if (*c.name) {
            EXPECT_EQ(nameFrameFile(target, c.number), c.name);
        }
    }
    // The suffix goes after the whole name, extension included, instead of replacing .png.
    EXPECT_EQ(partialPath("f0001.png"), "f0001.png.part");
}

TEST(ExportTarget, RejectsPathsItCannotName)
{
    // One message serves every malformed percent sign: %5d has a width without the zero, %0d a
    // zero without a width, %011d a width of two digits, and f%d%.png a stray sign after a good
    // field.
    const std::string field = "a % must start a frame field %d or %0Nd, or be written %%";
    struct Case {
        const char* path;
        std::string problem;
    } cases[] = {
        {"frame.png", "a PNG export needs a frame field such as %04d in its name"},
        {"f%d%d.png", "it may hold only one frame field"},
        {"f%s.png", field},
        {"f%n%d.png", field},
        {"f%5d.png", field},
        {"f%0d.png", field},
        {"f%011d.png", field},
        {"f%-4d.png", field},
        {"f%d%.png", field},
        {"talk.avi", "it must end in .png, .mp4, .webm, .gif or .html"},
        {".mp4", "it must end in .png, .mp4, .webm, .gif or .html"},
        {"", "it must end in .png, .mp4, .webm, .gif or .html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExportTarget target;
        std::string problem;
        // The problem text starts empty, so the comparison below also shows that the refusal
        // filled it in.
        EXPECT_FALSE(parseExportTarget(c.path, target, problem));
        EXPECT_EQ(problem, c.problem);
    }
}
