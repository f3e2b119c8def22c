// The story text edits the walkers make, on stories of a document with the real plug-ins loaded: a
// replacement that reaches the story's end leaves the closing return where it is, and a range
// outside the text is refused and changes nothing.
#include "model/DataTagAttrTestSupport.h"

#include "StoryText.h"

#include <string>

namespace {

class StoryTextTest : public DataTagFixture {};

TEST_F(StoryTextTest, ReplacingUpToTheStorysEndKeepsTheClosingReturn) {
    struct Case {
        int32 start, length;
        const char* text;
        ErrorCode status;
        const char* expected;  // the story afterwards, its closing return included
    };
    // "abc" and its closing return: four characters.
    const Case cases[] = {
        {1, 3, "XY", kSuccess, "aXY\r"},  // the range ends at the story's last character
        {1, 2, "XY", kSuccess, "aXY\r"},
        {0, 4, "", kSuccess, "\r"},
        {3, 1, "Z", kSuccess, "abcZ\r"},  // only the return: the text goes in before it
        {1, 1, "XY", kSuccess, "aXYc\r"},
        {1, 4, "XY", kFailure, "abc\r"},  // one past the end
        {-1, 1, "XY", kFailure, "abc\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.length));
        const UIDRef story = NewStory("abc");
        int32 start = c.start;
        EXPECT_EQ(ReplaceStoryText(Model(story), &start, c.length, WideString(c.text)), c.status);
        EXPECT_EQ(Text(story), c.expected);
    }
}

}  // namespace
