// The tags of the component factory and the actions node that no subsystem has registered a
// creator for yet. The lists beside this file are the record: a subsystem that registers its
// widgets or actions deletes their tags there, so the lists only shrink.
#include "jucequorvellib/src/DeclarativeUI/ComponentFactory.h"
#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/actions/BuiltInActions.h"
#include "jucequorvellib/src/dialogs/DialogComponents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

std::vector<std::string> ReadList(const std::string& name)
{
    std::ifstream file(std::string(HARLOWE_SOURCE_ROOT) + "/tests/jucequorvellib/DeclarativeUI/builder/" + name);
    std::vector<std::string> tags;
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            tags.push_back(line);
    return tags;
}

std::vector<std::string> Texts(const std::vector<std::string_view>& tags)
{
    return {tags.begin(), tags.end()};
}

TEST(MissingTags, ComponentFactory)
{
    Quorvel::JuceQuorvelLib::RegisterDialogComponents();
    EXPECT_EQ(Texts(ComponentFactory::Instance().MissingTags()), ReadList("MissingComponentTags.txt"));
}

TEST(MissingTags, ActionsNode)
{
    // Test fakes register under names of their own, outside the table.
    Quorvel::JuceQuorvelLib::RegisterBuiltInActions();
    EXPECT_EQ(Texts(ActionFactory().Missing(ActionTags())), ReadList("MissingActionTags.txt"));
}

} // namespace
