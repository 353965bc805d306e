#pragma once

#include <string>

#include "runtime/engine/CCGeometry.h"

NS_CC_BEGIN

// The engine's view. Headless: it keeps the size and the formats it was made with; nothing is drawn.
class CCEGLView {
  public:
    static CCEGLView* sharedOpenGLView();

    // What the device view was created with (colour format text such as "EAGLColorFormatRGBA8", the depth
    // format as its GL value, for example 0x88F0 for 24-bit depth with 8-bit stencil).
    void initWithFrame(const CCSize& size, const std::string& pixelFormat, unsigned int depthFormat,
                       bool preserveBackbuffer, bool multiSampling, unsigned int numberOfSamples);

    const CCSize& getFrameSize() const { return m_obFrameSize; }
    void setFrameSize(float width, float height) { m_obFrameSize = CCSize(width, height); }
    CCSize getVisibleSize() const { return m_obFrameSize; }
    const std::string& getPixelFormat() const { return m_sPixelFormat; }
    unsigned int getDepthFormat() const { return m_uDepthFormat; }
    bool isPreserveBackbuffer() const { return m_bPreserveBackbuffer; }
    bool isMultiSampling() const { return m_bMultiSampling; }
    unsigned int getNumberOfSamples() const { return m_uNumberOfSamples; }
    void setMultipleTouchEnabled(bool enabled) { m_bMultipleTouch = enabled; }
    bool isMultipleTouchEnabled() const { return m_bMultipleTouch; }
    bool isOpenGLReady() const { return m_bReady; }

    // Draw calls of a frame; counted, nothing else.
    void swapBuffers() { ++m_uSwaps; }
    unsigned long getSwapCount() const { return m_uSwaps; }

  private:
    CCEGLView() = default;
    CCSize m_obFrameSize;
    std::string m_sPixelFormat;
    unsigned int m_uDepthFormat = 0;
    bool m_bPreserveBackbuffer = false;
    bool m_bMultiSampling = false;
    unsigned int m_uNumberOfSamples = 0;
    bool m_bMultipleTouch = false;
    bool m_bReady = false;
    unsigned long m_uSwaps = 0;
};

NS_CC_END
