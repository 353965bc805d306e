#pragma once
// The engine's script interface for control buttons, scene files and textures: CCControl, CCControlButton
// (create, setRedPointEnabled, setButtonState), CCBProxy (create, createCCBReader, readCCBFromFile,
// getNodeTypeName) and CCBReader, CCTexture2D (getPixelFormat), CCTextureCache (sharedTextureCache,
// setTexturesPixelForMat, addImageAsync) and the pixel-format and control-state constants. Opened once per
// Lua state, after tolua_Cocos2d_open (it builds on CCObject and CCNode); also installs the texture cache's
// way of calling script handlers.

struct lua_State;

int tolua_ControlAdditions_open(lua_State* L);
