#include "basictools/xml/XMLReader.h"

#include "basictools/CLog.h"
#include "basictools/xml/xml_tools.h"

#include <fstream>

namespace Quorvel {

XMLReader::XMLReader(const boost::filesystem::path& path)
{
    if (!std::ifstream(path.string(), std::ios::binary)) {
        CLog::Instance()->LogWithLocation("gui", 4, "XMLReader.cpp", __LINE__, "XMLReader", " File not found : ", path.string());
        return;
    }
    mDocument = std::make_unique<rapidxml::xml_document<char>>();
    if (xml_tools::ParseXmlFile(path.string(), mDocument, mBuffer, false))
        mRoot = mDocument->first_node("rootnode");
    mLoaded = mRoot != nullptr;
    if (!mLoaded)
        CLog::Instance()->LogWithLocation("gui", 4, "XMLReader.cpp", __LINE__, "XMLReader", " Error on opening XML file : ",
                                          path.string());
}

XMLReader::~XMLReader() = default;

} // namespace Quorvel
