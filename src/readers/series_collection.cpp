// File series (.series, JSON), as ParaView and OpenFOAM write them beside a run's files:
// {"file-series-version": "1.0", "files": [{"name": "f0.vtp", "time": 0}, ...]}. Read by a
// small parser of its own for this one shape; any other JSON around the list is skipped.
#include "readers/vtk_format.h"

#include "core/fatal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct JsonText {
    const std::string& path;
    const char* at;
    const char* end;
};

[[noreturn]] void refuseSeries(const JsonText& text, const char* what)
{
    fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a readable file series: %s\n", text.path.c_str(),
               what);
}

char peek(JsonText& text)
{
    while (text.at < text.end && *text.at && std::strchr(" \t\r\n", *text.at)) ++text.at;
    return text.at < text.end ? *text.at : '\0';
}

void expect(JsonText& text, char c)
{
    if (peek(text) != c) refuseSeries(text, c == ':' ? "a key without its value" : "its brackets do not match");
    ++text.at;
}

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6), out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | code >> 12), out += char(0x80 | (code >> 6 & 0x3F)), out += char(0x80 | (code & 0x3F));
    }
}

std::string readString(JsonText& text)
{
    expect(text, '"');
    std::string out;
    while (text.at < text.end && *text.at != '"') {
        char c = *text.at++;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (text.at == text.end) break;
        c = *text.at++;
        static const char ESCAPED[] = "\"\\/bfnrt";
        static const char MEANT[] = "\"\\/\b\f\n\r\t";
        if (const char* known = c ? std::strchr(ESCAPED, c) : nullptr) {
            out += MEANT[known - ESCAPED];
        } else if (c == 'u' && text.end - text.at >= 4) {
            appendUtf8(out, unsigned(std::strtoul(std::string(text.at, 4).c_str(), nullptr, 16)));
            text.at += 4;
        } else {
            refuseSeries(text, "a string with an unknown escape");
        }
    }
    if (text.at == text.end) refuseSeries(text, "a string without its closing quote");
    ++text.at;
    return out;
}

// A number's text as written, so the frame's label shows the time as the series gives it.
std::string readNumber(JsonText& text)
{
    peek(text);
    const char* start = text.at;
    while (text.at < text.end && *text.at && std::strchr("+-0123456789.eE", *text.at)) ++text.at;
    if (text.at == start) refuseSeries(text, "a value that is no number where a time belongs");
    return std::string(start, text.at);
}

void skipValue(JsonText& text, int depth = 0);

// Calls `take(key)` at each key of an object, which must read or skip the value.
template <typename Take>
void readObject(JsonText& text, Take take)
{
    expect(text, '{');
    if (peek(text) == '}') return void(++text.at);
    for (;;) {
        const std::string key = readString(text);
        expect(text, ':');
        take(key);
        if (peek(text) == '}') return void(++text.at);
        expect(text, ',');
    }
}

void skipValue(JsonText& text, int depth)
{
    if (depth > 64) refuseSeries(text, "nested too deep");
    const char c = peek(text);
    if (c == '"') {
        readString(text);
    } else if (c == '{') {
        readObject(text, [&](const std::string&) { skipValue(text, depth + 1); });
    } else if (c == '[') {
        ++text.at;
        if (peek(text) == ']') return void(++text.at);
        for (skipValue(text, depth + 1); peek(text) == ','; skipValue(text, depth + 1)) ++text.at;
        expect(text, ']');
    } else if (c == 't' || c == 'f' || c == 'n') {
        while (text.at < text.end && std::isalpha((unsigned char)*text.at)) ++text.at;
    } else {
        readNumber(text);
    }
}

TimeStep readEntry(JsonText& text, const std::string& folder)
{
    TimeStep step{"", 0, ""};
    bool timed = false;
    readObject(text, [&](const std::string& key) {
        if (key == "name") {
            step.file = readString(text);
        } else if (key == "time") {
            step.time = readNumber(text);
            step.value = std::strtod(step.time.c_str(), nullptr);
            timed = true;
        } else {
            skipValue(text);
        }
    });
    if (step.file.empty() || !timed) refuseSeries(text, "an entry without its name or time");
    if (step.file[0] != '/') step.file = folder + step.file;
    return step;
}

}  // namespace

std::vector<TimeStep> readSeriesTimeSteps(const std::string& path, const std::vector<char>& bytes)
{
    JsonText text{path, bytes.data(), bytes.data() + bytes.size()};
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<TimeStep> steps;
    bool listed = false;
    readObject(text, [&](const std::string& key) {
        if (key != "files") return skipValue(text);
        listed = true;
        expect(text, '[');
        if (peek(text) == ']') return void(++text.at);
        for (steps.push_back(readEntry(text, folder)); peek(text) == ','; steps.push_back(readEntry(text, folder)))
            ++text.at;
        expect(text, ']');
    });
    if (!listed) refuseSeries(text, "no \"files\" list");
    return steps;
}
