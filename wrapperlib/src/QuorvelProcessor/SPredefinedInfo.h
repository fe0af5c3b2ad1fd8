#pragma once

#include "basictools/math/ConstantTables.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "basictools/xml/XmlDocument.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <tsl/robin_map.h>

#include <map>
#include <memory>
#include <string>

namespace Quorvel::WrapperLib {

class ContentLoader;
class ParameterDescriptors;

// The reading state of one contents-file read, handed to every reader of the file.
struct SPredefinedInfo
{
    // Item lists by name; the lists belong to the instrument's descriptors. Several names may
    // refer to one list (a list named after another, generated lists under their cache key).
    tsl::robin_map<std::string, ParamItemList*> mItemLists;
    DoubleConstants mNumericConstants;
    StringConstants mStringConstants;
    // Files included during this read, by absolute path, each parsed once.
    std::map<std::string, std::unique_ptr<XmlDocument>> mIncludedFiles;
    // The file whose elements are being read: included names resolve against its folder.
    std::string mCurrentFile;
    ParameterDescriptors* mParamDescriptors = nullptr;
    ContentLoader* mLoader = nullptr;
};

} // namespace Quorvel::WrapperLib
