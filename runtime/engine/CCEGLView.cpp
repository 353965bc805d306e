/*
 * Provides the one shared view and records its set-up values.
 */
#include "runtime/engine/CCEGLView.h"

NS_CC_BEGIN

CCEGLView* CCEGLView::sharedOpenGLView() {
    static CCEGLView* view = new CCEGLView();
    return view;
}

void CCEGLView::initWithFrame(const CCSize& size, const std::string& pixelFormat, unsigned int depthFormat,
                              bool preserveBackbuffer, bool multiSampling, unsigned int numberOfSamples) {
    m_obFrameSize = size;
    m_sPixelFormat = pixelFormat;
    m_uDepthFormat = depthFormat;
    m_bPreserveBackbuffer = preserveBackbuffer;
    m_bMultiSampling = multiSampling;
    m_uNumberOfSamples = numberOfSamples;
    // The view becomes ready only here; setFrameSize() changes the size without touching this
    // flag.
    m_bReady = true;
}

NS_CC_END
