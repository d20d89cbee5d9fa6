// The failure texts: one list, each text once, each in the engine's pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/error_texts.h"

TEST(ErrorTexts, EachTextIsListedOnceInThePattern) {
    std::set<std::string> seen;
    for (const char *text : error_text::kAll) {
        const std::string t(text);
        EXPECT_TRUE(seen.insert(t).second) << t << " is listed twice";
        ASSERT_GT(t.size(), 6u) << t;
        EXPECT_EQ(t.substr(t.size() - 6), " Excpt") << t;
        EXPECT_LT(t.size(), 512u) << t;
    }
    // Texts the design gives to the letter stay so.
    EXPECT_STREQ(error_text::IPLVlipVertical, "IPLVlipVertical Excpt");
    EXPECT_STREQ(error_text::CreateImage, "CreateImage Excpt");
    EXPECT_STREQ(error_text::PLX_MergePixel, "PLX_MergePixel Excpt");
}
