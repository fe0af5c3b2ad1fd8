#pragma once

#include <boost/filesystem/path.hpp>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quorvel {

// Reads and parses an XML file at construction (default parse mode) and finds its top-level
// "rootnode". A missing file or root is logged and leaves mLoaded false; parser errors throw.
class XMLReader
{
public:
    explicit XMLReader(const boost::filesystem::path& path);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool mLoaded = false;
    std::unique_ptr<rapidxml::xml_document<char>> mDocument;
    std::string mBuffer; // the parsed text: the document points into it
    rapidxml::xml_node<char>* mRoot = nullptr;
};

} // namespace Quorvel
