// Script files as people actually hand them over: saved by an editor that puts a byte-order mark
// first, a folder named by mistake, a binary file; each either plays or says clearly what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/input/ScriptedInput.h"

namespace hw {
namespace {

TEST(ScriptFile, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    const ParsedScript p = ParseScript(
        "\xEF\xBB\xBF"
        "0.5 axis Vertical 1\r\n1 key Q down\r\n");
    ASSERT_TRUE(p.ok()) << p.ErrorText();
    ASSERT_EQ(p.events.size(), 2u);
    EXPECT_EQ(p.events[0].line, 1);
    EXPECT_DOUBLE_EQ(p.events[0].time, 0.5);
}

TEST(ScriptFile, AFolderIsNoScript) {
    const auto dir = std::filesystem::temp_directory_path() / "hoopwire-script-folder";
    std::filesystem::create_directories(dir);
    const ParsedScript p = LoadScriptFile(dir.string());
    std::filesystem::remove(dir);
    ASSERT_EQ(p.errors.size(), 1u) << "a folder reads as empty and would play as a script without lines";
    EXPECT_EQ(p.errors[0].line, 0);
    EXPECT_NE(p.errors[0].Message().find("folder"), std::string::npos) << p.errors[0].Message();
}

TEST(ScriptFile, MessagesAboutBinaryOrLongLinesStayShortReadableLines) {
    const std::string junk = "0.5 axis \"Vertical\x1b[2J" + std::string(5000, 'x') + "\" 1";
    std::string text = junk + "\n";
    for (int i = 0; i < 24; ++i) text += "not a line\n";
    const ParsedScript p = ParseScript(text);
    ASSERT_EQ(p.errors.size(), 25u);
    EXPECT_EQ(p.errors[0].text, junk) << "the error keeps the line as written";
    const std::string first = p.errors[0].Message();
    EXPECT_LT(first.size(), 200u) << first;
    EXPECT_TRUE(std::none_of(first.begin(), first.end(), [](char c) { return c == '\x1b'; })) << first;
    EXPECT_EQ(first.rfind("line 1: ", 0), 0u) << first;

    const std::string all = p.ErrorText();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 21) << all;
    EXPECT_NE(all.find("and 5 more bad lines\n"), std::string::npos) << all;
}

}  // namespace
}  // namespace hw
