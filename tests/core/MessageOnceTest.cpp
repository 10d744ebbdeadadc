#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Messages.h"

using namespace velm;

TEST(ShowEachMessageOnce, RepeatsAreDroppedWhileTheOutermostGuardLives) {
    std::vector<std::string> shown;
    SetMessageSink([&](const std::string& t) { shown.push_back(t); });
    {
        ShowEachMessageOnce outer;
        ShowMessage("a");
        {
            ShowEachMessageOnce inner;
            ShowMessage("a");
            ShowMessage("b");
        }
        ShowMessage("b");
        ShowMessage("a");
    }
    ShowMessage("a");
    SetMessageSink(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "a"}));
}
