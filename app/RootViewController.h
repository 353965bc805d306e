#pragma once

#include "runtime/uikit/UIViewController.h"

// Hosts the engine's GL view; landscape only, status bar hidden. Runs the frame driver while its view is on
// screen.
class RootViewController : public UIViewController {
public:
    const char* className() const override { return "RootViewController"; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotate() override { return true; }
    bool prefersStatusBarHidden() override { return true; }
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Game centre leaderboard and achievement screens report here when the player closes them.
    void leaderboardViewControllerDidFinish();
    void achievementViewControllerDidFinish();
};
