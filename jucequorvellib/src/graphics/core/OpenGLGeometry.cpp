#include "jucequorvellib/src/graphics/core/OpenGLGeometry.h"

namespace Quorvel::JuceQuorvelLib::OpenGLGeometry {

std::string OpenGLErrorLine(unsigned int code, const char* file, int line)
{
    const char* name = "Unknown error";
    switch (code)
    {
    case 0x0500: name = "GL_INVALID_ENUM"; break;
    case 0x0501: name = "GL_INVALID_VALUE"; break;
    case 0x0502: name = "GL_INVALID_OPERATION"; break;
    case 0x0505: name = "GL_OUT_OF_MEMORY"; break;
    default: break;
    }
    std::string text = "[OpenGL Error] ";
    text += std::to_string(code);
    text += ": ";
    text += name;
    text += " at ";
    text += file != nullptr ? file : "";
    text += ": ";
    text += std::to_string(line);
    return text;
}

} // namespace Quorvel::JuceQuorvelLib::OpenGLGeometry
