#pragma once

// The view-layer fixture with what the list, scroll and web view tests add: driver output collected and a
// driver-script runner.
#include <string>

#include "tests/support/UIKitTest.h"

class ListsFixture : public qz::test::UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        driver.output = [this](const std::string& text) { printed += text; };
    }

    // Runs a driver script; the failing step's message otherwise.
    std::string run(const std::string& script) { return driver.runScript(script).message(); }

    std::string printed;
};
