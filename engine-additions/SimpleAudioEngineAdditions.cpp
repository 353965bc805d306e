/*
 * Plays effects at a given rate scale through playEffect, and stores one scale for all effects.
 */
#include "runtime/engine/SimpleAudioEngine.h"

namespace CocosDenshion {

unsigned int SimpleAudioEngine::playEffectWithRateScale(const char* path, bool loop, float scale) {
    return playEffect(path, loop, scale);
}

void SimpleAudioEngine::setAllEffectRateScale(float scale) {
    m_fEffectRateScale = scale;
}

}  // namespace CocosDenshion
