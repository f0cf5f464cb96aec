// Writes the fuzz targets' seed corpus: small first lines, text and binary OFF files, good
// and slightly broken, into DIR/header, DIR/text and DIR/binary; and given the importer's
// fixture folder, its OBJ files, each with a zero byte and its material library after it, as
// the OBJ target takes them, into DIR/obj.
#include "movie_setup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Seed {
    std::string name;
    // Written out by its length, not up to a terminator, so a zero byte inside a binary seed does
    // not end the file.
    std::string content;
};

// First lines with every keyword, some of their items complete and some cut short.
static const char* const FIRST_LINES[] = {
    "OFF\n",
    "OFF OPACITY BBOX SMOOTH SHOW_EDGES FACETS_OFF\n",
    "OFF LOOP CLIP 1 0 0 0.5\n",
    "OFF CYCLE VIEW 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",
    "OFF PLAY TEXT 0.1 0.9 0.05 \"frame one\" TEXT 0.5 0.5 0.03 \"no closing quote\n",
    "OFF CLIP 1 0\n",
    "OFF VIEW 1 2 3\n",
    "OFF TEXT\n",
    "OFF BINARY OPACITY\n",
    "OFF TRUECOLOR\n",
    "OFF TRUECOLOR OPACITY\n",
    "OFF BINARY TRUECOLOR LEGEND 0 90 \"temperature\" viridis TEXT 0.03 0.03 0.04 \"t = 0.25\"\n",
    "OFF LEGEND 0.1 100 \"q\" inferno log\n",
    "OFF LEGEND 5 1 \"backwards\" jet\n",
};

// All that follows a first line: the counts 3 1 1, three vertices, a facet with corners 0 1 2,
// colour 4 and opacity 0.25, and an edge from 0 to 1 in colour 2. It must be appended to a line
// that already ends in a newline.
static const char* const TEXT_TRIANGLE = "3 1 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4 0.25\n2 0 1 2\n";

static std::vector<Seed> textSeeds()
{
    // Most entries bend one rule of a small file: "index-too-large" names vertex 3 where only 0 to
    // 2 exist, and "colour-16" is one past the palette's last index, 15. "keywords" picks its
    // header by position, so reordering FIRST_LINES changes that seed.
    std::vector<Seed> seeds = {
        {"opacity", "OFF OPACITY\n" + std::string(TEXT_TRIANGLE)},
        {"keywords", std::string(FIRST_LINES[4]) + TEXT_TRIANGLE},
        {"quad", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3 5\n"},
        {"crlf", "OFF\r\n3 1 0\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n3 0 1 2 4\r\n"},
        {"blank-vertex-line", "OFF\n3 1 0\n0 0 0\n\n1 0 0\n0 1 0\n3 0 1 2 4\n"},
        {"missing-counts", "OFF\n3 1\n"},
        {"fewer-records", "OFF\n3 1 1\n0 0 0\n1 0 0\n"},
        {"index-too-large", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3 4\n"},
        {"negative-index", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2 4\n"},
        {"colour-16", "OFF\n3 1 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 16\n2 0 1 2\n"},
        {"edge-index", "OFF\n3 0 1\n0 0 0\n1 0 0\n0 1 0\n2 0 3 2\n"},
        {"numbers", "OFF\n2 0 0\n1e38 -inf 0x1p-3\nnan 1e-45 +.5\n"},
        {"binary-handover", binaryOff("OFF BINARY\n", triangleWords(false))},
        {"comments", "# by hand\n\nOFF\n# V F E\n3 1 1\n\n0 0 0\n#\n1 0 0\n0 1 0\n  # facets\n3 0 1 2 4\n\n2 0 1 2\n"},
        {"long-comment", "OFF\n3 1 0\n#" + std::string(2100, 'c') + " 9\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"},
        {"no-colour", "OFF OPACITY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"fraction-colours", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0.784 0.2 0.1 1.0\n"},
        {"pentagon", "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n5 0 1 2 3 4\n"},
        {"true-colour", "OFF TRUECOLOR\n3 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0xff8000\n3 0 1 2 0X2060ff80 0.5\n3 0 1 2\n2 0 1 2\n"},
        {"true-colour-opacity", "OFF TRUECOLOR OPACITY\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0xff800080 0.5\n3 0 1 2 0x00ff00\n"},
        {"bad-true-colour", "OFF TRUECOLOR\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0x12345\n"},
    };
    // These follow the 21 entries above, so they become 21-first-line to 34-first-line. Headers
    // naming BINARY are included and get a text body all the same.
    for (const char* line : FIRST_LINES) seeds.push_back({"first-line", line + std::string(TEXT_TRIANGLE)});
    return seeds;
}

// The triangle of triangleWords with a translucent true colour, and four corners.
static std::vector<uint32_t> trueColorTriangleWords(bool withOpacity)
{
    std::vector<uint32_t> words = triangleWords(withOpacity);
    // The three counts and nine coordinates come first, so 3 + 9 = 12 is the facet's first word,
    // its corner count. The colour written next is word 16; neither index is checked, so
    // triangleWords must return more than 16 words.
    words[3 + 9] = intWord(4);
    words[3 + 9 + 4] = 0x2060ff80u;
    return words;
}

static std::vector<Seed> binarySeeds()
{
    // Kept in a variable because it is used twice: whole, and with its last 6 bytes cut off. Six
    // bytes are one and a half 32-bit words, so the truncated file ends inside a word.
    const std::string plain = binaryOff("OFF\n", triangleWords(false));
    // The opacity entries pair header and body both rightly and wrongly, and "large-count"
    // announces 100000 vertices with no record behind them.
    std::vector<Seed> seeds = {
        {"little-endian", plain},
        {"big-endian", binaryOff("OFF\n", triangleWords(false), true)},
        {"opacity", binaryOff("OFF OPACITY\n", triangleWords(true))},
        {"opacity-big-endian", binaryOff("OFF OPACITY LOOP\n", triangleWords(true), true)},
        {"opacity-without-values", binaryOff("OFF OPACITY\n", triangleWords(false))},
        {"values-without-opacity", binaryOff("OFF\n", triangleWords(true))},
        {"truncated", plain.substr(0, plain.size() - 6)},
        {"counts-only", binaryOff("OFF\n", {intWord(0), intWord(0), intWord(0)})},
        {"large-count", binaryOff("OFF\n", {intWord(100000), intWord(0), intWord(0)})},
        {"true-colour", binaryOff("OFF TRUECOLOR\n", trueColorTriangleWords(false))},
        {"true-colour-big-endian", binaryOff("OFF TRUECOLOR\n", trueColorTriangleWords(false), true)},
        {"true-colour-opacity", binaryOff("# a comment\nOFF TRUECOLOR OPACITY\n", trueColorTriangleWords(true))},
    };
    for (const char* line : FIRST_LINES) seeds.push_back({"first-line", binaryOff(line, triangleWords(false))});
    return seeds;
}

static void writeSeeds(const std::string& folder, const std::vector<Seed>& seeds)
{
    // Makes one level only, so the parent must exist already. The result is not looked at: on a
    // second run the folder is there, and files of the same name are overwritten.
    mkdir(folder.c_str(), 0755);
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/" + std::to_string(i) + "-" + seeds[i].name;
        // The stream is a temporary, flushed and closed at the end of this statement, before the
        // next file is opened.
        std::ofstream(path, std::ios::binary) << seeds[i].content;
    }
}

static std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The name after the first mtllib, without MeshLab's leading "./".
static std::string libraryNamed(const std::string& obj)
{
    const size_t at = obj.find("mtllib ");
    if (at == std::string::npos) return "";
    const size_t start = obj.find_first_not_of(" \t", at + 7);
    std::string name = obj.substr(start, obj.find_first_of(" \t\r\n", start) - start);
    return name.compare(0, 2, "./") == 0 ? name.substr(2) : name;
}

static std::vector<Seed> objSeeds(const std::string& fixtures)
{
    std::vector<Seed> seeds;
    DIR* folder = opendir(fixtures.c_str());
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".obj") != 0) continue;
        const std::string obj = readFile(fixtures + "/" + name);
        const std::string library = libraryNamed(obj);
        seeds.push_back({name, obj + std::string(1, '\0') +
                                            (library.empty() ? "" : readFile(fixtures + "/" + library))});
    }
    if (folder) closedir(folder);
    return seeds;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_seeds DIR [IMPORT_FIXTURES]\n");
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    std::vector<Seed> lines;
    for (const char* line : FIRST_LINES) lines.push_back({"line", line});
    writeSeeds(root + "/header", lines);
    writeSeeds(root + "/text", textSeeds());
    writeSeeds(root + "/binary", binarySeeds());
    if (argc == 3) writeSeeds(root + "/obj", objSeeds(argv[2]));
    return 0;
}
