/*
 * Checks that an activation call made to fail returns false with the reason and leaves the
 * session's active state alone.
 */
#include <gtest/gtest.h>

#include "runtime/device/AVAudioSession.h"

namespace {

TEST(AVAudioSession, AFailingActivationKeepsTheStateAndReportsWhy) {
    auto session = AVAudioSession::sharedInstance();
    session->reset();
    EXPECT_TRUE(session->setActive(true));
    EXPECT_TRUE(session->isActive());

    session->simulateSetActiveError("audio hardware busy");
    std::string error;
    EXPECT_FALSE(session->setActive(false, &error));
    EXPECT_EQ(error, "audio hardware busy");
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(session->setActive(true, nullptr)) << "a caller may ignore the error";

    session->simulateSetActiveError("");
    EXPECT_TRUE(session->setActive(false));
    EXPECT_FALSE(session->isActive());
    // Refused calls are logged too, by the value asked for: the second and third entries are the
    // two failures.
    EXPECT_EQ(session->setActiveCalls(), (std::vector<bool>{true, false, true, false}));
}

}  // namespace
