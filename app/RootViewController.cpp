/*
 * Limits the game to landscape and ties the engine's animation to the view: it starts when the
 * view appears and stops before it goes.
 */
#include "app/RootViewController.h"

#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/NSLog.h"

// Per-orientation form of the question that supportedInterfaceOrientations answers with a mask;
// keep the two in agreement.
bool RootViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationLandscapeRight || orientation == UIInterfaceOrientationLandscapeLeft;
}

unsigned RootViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskLandscape; }

void RootViewController::viewDidAppear(bool animated) {
    NSLog("View Did Appear....");
    cocos2d::CCDirector::sharedDirector()->startAnimation();
}

void RootViewController::viewWillDisappear(bool animated) {
    NSLog("View will Disappear...");
    cocos2d::CCDirector::sharedDirector()->stopAnimation();
}

void RootViewController::leaderboardViewControllerDidFinish() { dismissViewControllerAnimated(true); }

void RootViewController::achievementViewControllerDidFinish() { dismissViewControllerAnimated(true); }
