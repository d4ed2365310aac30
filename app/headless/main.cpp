// app/headless/main.cpp: ombrel-headless, the real start-up and frames without a window,
// driven by a script and dumped to PNG, raw and state files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/font_search.h"
#include "app/headless/headless.h"
#include "app/input.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

const char usage[] =
    "usage: ombrel-headless [--size WxH] [--png FILE] [--raw PREFIX] [--state FILE] [--threads N] [SCRIPT]\n"
    "SCRIPT is a file of commands, or - for standard input; without one a single frame is drawn.\n";

[[noreturn]] void Refuse(const std::string& message)
{
    std::fprintf(stderr, "ombrel-headless: %s\n", message.c_str());
    std::exit(2);
}

bool ParsePositive(const char* text, std::int64_t limit, std::int64_t* value)
{
    char* end = nullptr;
    if (*text < '0' || *text > '9')
        return false;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0 || v > limit)
        return false;
    *value = v;
    return true;
}

bool ParseSize(const std::string& text, std::int32_t* width, std::int32_t* height)
{
    std::size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    std::int64_t w, h;
    if (!ParsePositive(text.substr(0, x).c_str(), 0x7FFFFFFF, &w)
        || !ParsePositive(text.substr(x + 1).c_str(), 0x7FFFFFFF, &h))
        return false;
    *width = static_cast<std::int32_t>(w);
    *height = static_cast<std::int32_t>(h);
    return true;
}

bool ReadAll(std::FILE* file, std::string* text)
{
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, n);
    return std::ferror(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string sizeText = "1920x1080";
    const char* pngPath = nullptr;
    const char* rawPrefix = nullptr;
    const char* statePath = nullptr;
    const char* scriptPath = nullptr;
    std::int64_t threads = 0;  // every core

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool takesValue = arg == "--size" || arg == "--png" || arg == "--raw" || arg == "--state" || arg == "--threads";
        if (takesValue && i + 1 >= argc)
            Refuse(arg + " needs a value");
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--size") {
            sizeText = argv[++i];
        } else if (arg == "--png") {
            pngPath = argv[++i];
        } else if (arg == "--raw") {
            rawPrefix = argv[++i];
        } else if (arg == "--state") {
            statePath = argv[++i];
        } else if (arg == "--threads") {
            if (!ParsePositive(argv[++i], 1024, &threads))
                Refuse(std::string("bad thread count '") + argv[i] + "'");
        } else if (arg.size() > 1 && arg[0] == '-') {
            Refuse("unknown option '" + arg + "'\n" + usage);
        } else if (scriptPath != nullptr) {
            Refuse("only one script may be given");
        } else {
            scriptPath = argv[i];
        }
    }

    std::int32_t width, height;
    if (!ParseSize(sizeText, &width, &height))
        Refuse("bad size '" + sizeText + "' (want WxH, both at least 1)");

    std::string scriptText = "frame\n";
    if (scriptPath != nullptr) {
        scriptText.clear();
        bool fromStdin = std::strcmp(scriptPath, "-") == 0;
        std::FILE* file = fromStdin ? stdin : std::fopen(scriptPath, "rb");
        if (file == nullptr || !ReadAll(file, &scriptText))
            Refuse(std::string("cannot read script '") + scriptPath + "'");
        if (!fromStdin)
            std::fclose(file);
    }
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!ParseScript(scriptText, &commands, &error))
        Refuse(error);

    // The same start-up as the window program: display, active, then the scene and font.
    appActive = 0;
    if (!SetUpDisplay(width, height))
        Refuse("cannot allocate frame buffers for size '" + sizeText + "'");
    StartHeadlessDisplay();
    renderThreadCount = static_cast<int>(threads);
    BuildScene();
    // Started by a path from elsewhere, the tool still finds the font installed beside it.
    const std::string besideTool = DirectoryOf(argv[0]);
    if (!LoadDigitFontBeside(besideTool))
        std::fprintf(stderr, "ombrel-headless: no usable font (text1.txt and text1.bmp) in the working directory%s%s; "
                     "the frame-rate figure is off\n", besideTool.empty() ? "" : " or in ", besideTool.c_str());

    for (const ScriptCommand& command : commands)
        RunScriptCommand(command);

    if ((pngPath != nullptr && !WritePng(pngPath, &error))
        || (rawPrefix != nullptr && !WriteRaw(rawPrefix, &error))
        || (statePath != nullptr && !WriteState(statePath, &error)))
        Refuse(error);
    return 0;
}
