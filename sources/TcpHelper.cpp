/*
 * Bridges scripts and the connection worker from the main thread. Outgoing calls go straight to
 * TcpMgr, which queues them or starts a connection, while incoming data waits in its queues until
 * the scheduler's next update() turns each entry into one script call. The single handler id is
 * shared by frames and status changes.
 */
#include "sources/TcpHelper.h"

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/TcpMgr.h"
#include "sources/TcpThread.h"

using namespace cocos2d;

TcpHelper* TcpHelper::newTcp() {
    static TcpHelper* instance = new TcpHelper();
    return instance;
}

TcpHelper::TcpHelper() {
    TcpMgr::shared();
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

// Passing the id already stored keeps its function referenced, since it is about to be used again.
int TcpHelper::connectServer(int handler, const std::string& host, int port) {
    // The replaced id is never called again; release it so that its function does not stay referenced.
    if (handler_ != 0 && handler_ != handler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler_);
    }
    handler_ = handler;
    TcpMgr::shared()->connectServer(host, port);
    return 1;
}

int TcpHelper::sentMsg(int type, int pid, int nid, const std::string& data) {
    // With the 12-byte header the limit is 8192 - 1 - 12 = 8179 bytes; a body of exactly that size
    // is still accepted.
    if (data.size() > TcpThread::kMaxBody) {
        CCLog("ERROR - sentMsg refused: a body of %zu bytes exceeds the %zu bytes one write can carry",
              data.size(), TcpThread::kMaxBody);
        return 0;
    }
    msg_json msg(type, data);
    msg.pid = pid;
    msg.nid = nid;
    TcpMgr::shared()->pushRequestMessage(msg);
    return 1;
}

void TcpHelper::disconnect() {
    TcpMgr::shared()->disconnect();
}

void TcpHelper::update(float) {
    TcpMgr* mgr = TcpMgr::shared();
    // Both queues are emptied before the first handler call, so a handler that reconnects cannot
    // change the lists being walked. handler_ is read again for each entry, so later entries go to
    // whichever handler is stored by then.
    const auto responses = mgr->popRespondMessage();
    const auto statuses = mgr->popStatue();
    for (const auto& msg : responses) {
        if (!handler_) continue;
        CCLuaValueDict dict;
        dict["name"] = CCLuaValue::stringValue("success");
        dict["type"] = CCLuaValue::intValue(msg.type);
        dict["nid"] = CCLuaValue::intValue(msg.nid);
        dict["pid"] = CCLuaValue::intValue(msg.pid);
        // Text values reach the script up to their first zero byte.
        dict["data"] = CCLuaValue::stringValue(msg.body.c_str());
        qz::lua::callHandler(handler_, dict);
    }
    for (int code : statuses) {
        if (!handler_) continue;
        CCLuaValueDict dict;
        // Every status uses this name, even 0 for connected, so a script has to tell them apart by
        // code.
        dict["name"] = CCLuaValue::stringValue("fail");
        dict["code"] = CCLuaValue::intValue(code);
        qz::lua::callHandler(handler_, dict);
    }
}
