#pragma once

#include <cstdint>
#include <string>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Measures blocks of repeated parameters from a name pattern holding the BLOCK_IDX macro: the
// names of the first two blocks give the first id and the stride. BLOCK_IDX is a string constant
// of the context only while a name is resolved, and is removed on every exit.
class BlockPatternReader
{
public:
    static constexpr const char* kMacro = "BLOCK_IDX";

    struct Pattern
    {
        std::string expanded; // the pattern with the known constants replaced, the macro as written
        std::uint32_t first = 0;
        std::uint32_t size = 0;
    };

    // `tag` names the action in the "already defined" error; errors are located at `source`.
    BlockPatternReader(const std::string& title, DeclarativeUI::BuildContext& context, std::string tag,
                       char firstIndex, char secondIndex, const char* source);

    // Throws CException when the pattern holds the macro not exactly once, when the macro is a
    // constant already, when the second block does not follow the first, and (`checkFirst`) when
    // the pattern does not name the first parameter of its block.
    Pattern Read(const std::string& pattern, bool checkFirst);

    // The pattern resolved with BLOCK_IDX set to `index`.
    std::string Resolve(const std::string& pattern, const std::string& index);
    // The name of parameter `id` as its controller gives it; empty for none.
    std::string NameOf(std::int64_t id) const;

private:
    const std::string& mTitle;
    DeclarativeUI::BuildContext& mContext;
    std::string mTag;
    char mFirstIndex;
    char mSecondIndex;
    const char* mSource;
};

} // namespace Quorvel::JuceQuorvelLib
