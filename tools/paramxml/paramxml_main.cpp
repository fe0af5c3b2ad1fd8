// harlowe-paramxml: writes an instrument's processor contents file from its engine library and
// the hand-kept overlay, checks a checked-in file against them, or lists the engine's parameters.
#include "basictools/xml/xml_tools.h"
#include "tools/paramxml/DescriptionWriter.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const kUsage =
    "usage: harlowe-paramxml --engine <engine library> --overlay <overlay.json> --output <file.xml>\n"
    "       harlowe-paramxml --engine <engine library> --overlay <overlay.json> --check <file.xml>\n"
    "       harlowe-paramxml --engine <engine library> --list\n"
    "  --output  writes the description (through a temporary file in the same folder)\n"
    "  --check   exits with 1 when the file differs from what --output would write\n"
    "  --list    prints every engine parameter: id, name, kind, range, initial value\n";

int Fail(const std::string& message)
{
    std::cerr << "harlowe-paramxml: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace Quorvel::tools;
    std::string enginePath, overlayPath, outputPath, checkPath;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        bool ok = true;
        if (option == "--engine")
            ok = value(enginePath);
        else if (option == "--overlay")
            ok = value(overlayPath);
        else if (option == "--output")
            ok = value(outputPath);
        else if (option == "--check")
            ok = value(checkPath);
        else if (option == "--list")
            list = true;
        else if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        } else
            ok = false;
        if (!ok) {
            std::cerr << kUsage;
            return 2;
        }
    }
    const int modes = int(list) + int(!outputPath.empty()) + int(!checkPath.empty());
    if (enginePath.empty() || modes != 1 || (!list && overlayPath.empty())) {
        std::cerr << kUsage;
        return 2;
    }

    try {
        const EngineDescription engine = ReadEngineParameters(enginePath);
        if (list) {
            for (const auto& p : engine.mParameters) {
                std::cout << p.mId << '\t' << p.mName << '\t';
                if (p.mIsData)
                    std::cout << "data " << p.mDataSize;
                else
                    std::cout << "float [" << p.mMinimum << ", " << p.mMaximum << "] initial " << p.mInitialValue;
                std::cout << '\n';
            }
            return 0;
        }
        const ParamOverlay overlay = LoadParamOverlay(overlayPath);
        const std::string text =
            WriteDescription(engine, overlay, std::filesystem::path(overlayPath).filename().string());
        if (!outputPath.empty()) {
            if (!Quorvel::xml_tools::WriteFileAtomically(outputPath, text))
                return Fail("cannot write " + outputPath);
            return 0;
        }
        std::ifstream in(checkPath, std::ios::binary);
        if (!in)
            return Fail("cannot read " + checkPath);
        std::ostringstream current;
        current << in.rdbuf();
        if (current.str() == text)
            return 0;
        std::cerr << "harlowe-paramxml: " << checkPath << " is out of date; regenerate it with --output\n";
        return 1;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
