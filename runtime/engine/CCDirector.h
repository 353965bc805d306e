#pragma once

#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCEGLView;
class CCScheduler;
class CCActionManager;
class CCScene;

// Runs frames: each mainLoop() takes dt from the run loop's clock, updates the scheduler (which also runs the
// action manager) unless paused, "draws" (nothing is drawn) and drains the autorelease pool.
// Main thread only.
class CCDirector : public CCObject {
  public:
    static CCDirector* sharedDirector();

    void setOpenGLView(CCEGLView* view);
    CCEGLView* getOpenGLView() const { return m_pobOpenGLView; }
    CCSize getWinSize() const;
    CCSize getVisibleSize() const { return getWinSize(); }

    double getAnimationInterval() const { return m_dAnimationInterval; }
    // Takes effect at once when the animation runs (the frame driver is re-created).
    void setAnimationInterval(double seconds);
    // Starts (re-creates) the frame driver; the next frame's dt counts from now.
    void startAnimation();
    // Invalidates the frame driver; no frames run until startAnimation().
    void stopAnimation();
    bool isAnimating() const { return !m_bInvalid; }

    // While paused, frames still run and drain the pool but schedule nothing; time spent paused is not
    // handed to the scheduler after resume().
    void pause();
    void resume();
    bool isPaused() const { return m_bPaused; }

    void mainLoop();
    void drawScene();

    // The first scene starts with the next frame; replacing swaps scenes at the next frame.
    void runWithScene(CCScene* scene);
    void replaceScene(CCScene* scene);
    CCScene* getRunningScene() const { return m_pRunningScene; }

    CCScheduler* getScheduler() const { return m_pScheduler; }
    void setScheduler(CCScheduler* scheduler);
    CCActionManager* getActionManager() const { return m_pActionManager; }
    void setActionManager(CCActionManager* manager);

    float getDeltaTime() const { return m_fDeltaTime; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }

  private:
    CCDirector();
    void calculateDeltaTime();
    void setNextScene();

    CCEGLView* m_pobOpenGLView = nullptr;
    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;
    CCScene* m_pRunningScene = nullptr;
    CCScene* m_pNextScene = nullptr;
    double m_dAnimationInterval = 1.0 / 60;
    bool m_bInvalid = false;
    bool m_bPaused = false;
    bool m_bNextDeltaTimeZero = true;
    double m_dLastUpdate = 0;
    float m_fDeltaTime = 0;
    unsigned int m_uTotalFrames = 0;
};

NS_CC_END
