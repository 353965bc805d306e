#include "sources/HostModules.h"

extern "C" {
#include <lua.h>
}

#include "sources/AsynDownload_luabinding.h"
#include "sources/CCWebView_luabinding.h"
#include "sources/DownloadMgr_luabinding.h"
#include "sources/JudgeSpecialChars_luabinding.h"
#include "sources/MsgEncodeHelper_luabinding.h"
#include "sources/QzBlink_luabinding.h"
#include "sources/QzEditBoxCpp_luabinding.h"
#include "sources/QzFileHelper_luabinding.h"
#include "sources/QzNotificationManager_luabinding.h"
#include "sources/QzShake_luabinding.h"
#include "sources/QzTime_luabinding.h"
#include "sources/TcpHelper_luabinding.h"
#include "sources/UnionInterfaceMgr_luabinding.h"
#include "sources/VoiceMgr_luabinding.h"
#include "sources/ZvTimerMgr_luabinding.h"
#include "sources/ios/MyOcHelper.h"
#include "sources/ios/appstore/IapReceiptController_luabinding.h"

// The modules in the order the boot opens them. A module not yet part of this build is left out of the table;
// the order of the others is kept.
//   1 DownloadMgr  2 QzFileHelper  3 MsgEncodeHelper  4 QzTime  5 QzEditBoxCpp  6 CCWebView  7 TcpHelper
//   8 QzNotificationManager  9 JudgeSpecialChars  10 AsynDownload  11 QzShake  12 ZvTimerMgr  13 QzBlink
//   14 UnionInterfaceMgr  15 VoiceMgr  16 IapReceiptController

namespace {

using Opener = int (*)(lua_State*);

const Opener kModules[] = {
    luaopen_DownloadMgr_luabinding,
    luaopen_QzFileHelper_luabinding,
    luaopen_MsgEncodeHelper_luabinding,
    luaopen_QzTime_luabinding,
    luaopen_QzEditBoxCpp_luabinding,
    luaopen_CCWebView_luabinding,
    luaopen_TcpHelper_luabinding,
    luaopen_QzNotificationManager_luabinding,
    luaopen_JudgeSpecialChars_luabinding,
    luaopen_AsynDownload_luabinding,
    luaopen_QzShake_luabinding,
    luaopen_ZvTimerMgr_luabinding,
    luaopen_QzBlink_luabinding,
    luaopen_UnionInterfaceMgr_luabinding,
    luaopen_VoiceMgr_luabinding,
    luaopen_IapReceiptController_luabinding,
};

}  // namespace

namespace qz {

void openHostModules(lua_State* L) {
    for (Opener open : kModules) open(L);
    // Not a module: the scripts reach these class operations by name through CCLuaObjcBridge.
    MyOcHelper::registerWithBridge();
}

}  // namespace qz
