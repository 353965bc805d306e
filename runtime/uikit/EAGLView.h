#pragma once

#include <memory>
#include <string>

#include <vector>

#include "runtime/uikit/UITouch.h"
#include "runtime/uikit/UIView.h"

class EAGLSharegroup;  // opaque: headless views never share a GL context

inline constexpr const char kEAGLColorFormatRGBA8[] = "EAGLColorFormatRGBA8";
inline constexpr const char kEAGLColorFormatRGB565[] = "EAGLColorFormatRGB565";
inline constexpr unsigned GL_DEPTH_COMPONENT16_OES = 0x81A5;
inline constexpr unsigned GL_DEPTH_COMPONENT24_OES = 0x81A6;
inline constexpr unsigned GL_DEPTH24_STENCIL8_OES = 0x88F0;

// The engine's GL view. Nothing is drawn; the formats it was made with are kept and handed to the engine's
// view wrapper (CCEGLView), which the director draws into. The touches that reach it are recorded, so tests
// and driver scripts can see that a touch got through to the game.
class EAGLView : public UIView {
  public:
    static std::shared_ptr<EAGLView> viewWithFrame(const CGRect& frame, const std::string& pixelFormat,
                                                   unsigned depthFormat, bool preserveBackbuffer,
                                                   EAGLSharegroup* sharegroup, bool multiSampling,
                                                   unsigned numberOfSamples);
    // The view made last, as the engine's GL view wrapper finds it.
    static std::shared_ptr<EAGLView> sharedEGLView();

    explicit EAGLView(const CGRect& frame) : UIView(frame) {}
    const char* className() const override { return "EAGLView"; }

    void setMultipleTouchEnabled(bool enabled) override;

    const std::string& pixelFormat() const { return pixelFormat_; }
    unsigned depthFormat() const { return depthFormat_; }
    bool preserveBackbuffer() const { return preserveBackbuffer_; }
    EAGLSharegroup* sharegroup() const { return sharegroup_; }
    bool multiSampling() const { return multiSampling_; }
    unsigned numberOfSamples() const { return numberOfSamples_; }

    struct TouchRecord {
        UITouchPhase phase;
        CGPoint location;  // in the view
        double timestamp;
    };
    const std::vector<TouchRecord>& recordedTouches() const { return touches_; }
    void clearRecordedTouches() { touches_.clear(); }
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override { record(touches); }
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override { record(touches); }
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override { record(touches); }
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override { record(touches); }
    std::string debugState() const override;

  private:
    void record(const UITouchSet& touches);
    std::vector<TouchRecord> touches_;
    std::string pixelFormat_;
    unsigned depthFormat_ = 0;
    bool preserveBackbuffer_ = false;
    EAGLSharegroup* sharegroup_ = nullptr;
    bool multiSampling_ = false;
    unsigned numberOfSamples_ = 0;
};
