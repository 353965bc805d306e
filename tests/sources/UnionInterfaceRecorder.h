/*
 * Each override turns its arguments into text and passes one finished line to record(), so a test
 * can drive the code that holds the interface and then compare calls with the lines it expects.
 * Handler ids take a second path: handler() puts the number into handlers and leaves a plain h in
 * the line, so expected lines need not know ids that the script engine hands out. Both vectors
 * grow in call order and are not cleared here.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sources/UnionInterface.h"

// Records every call it receives as one line, e.g. "ServerLogin(2)" or "takeHeartbeat(h, \"x\")", with the
// handler ids kept aside in call order so that a test can check which script function each one names.
// Its two text answers are not empty, so a test can tell whether the manager asked it.
class UnionInterfaceRecorder : public UnionInterface {
  public:
    std::vector<std::string> calls;
    // Shorter than calls when some calls carry no handler, so the indexes differ: after
    // initSDK(7), closeLogin() and updateLevel(9), calls has three lines and handlers is {7, 9}.
    std::vector<int> handlers;

    void initSDK(int h) override { record("initSDK(" + handler(h) + ")"); }
    void openLogin(int h) override { record("openLogin(" + handler(h) + ")"); }
    void openRecharge(std::string s) override { record("openRecharge(" + quoted(s) + ")"); }
    void openUserCenter(bool b) override { record("openUserCenter(" + flag(b) + ")"); }
    void openWindows(int h) override { record("openWindows(" + handler(h) + ")"); }
    void cardRecharge(int a, int b, int c) override { record("cardRecharge(" + ints(a, b, c) + ")"); }
    void cardRecharge(int a, int b, int c, std::string d, std::string e, std::string f) override {
        record("cardRecharge(" + ints(a, b, c) + ", " + quoted(d) + ", " + quoted(e) + ", " + quoted(f) +
               ")");
    }
    void closeLogin() override { record("closeLogin()"); }
    void rechargeReceive(bool b, std::string s) override {
        record("rechargeReceive(" + flag(b) + ", " + quoted(s) + ")");
    }
    void takeHeartbeat(int h, std::string s) override {
        record("takeHeartbeat(" + handler(h) + ", " + quoted(s) + ")");
    }
    // This id is a plain number, not a handler, so it appears in the line and handlers stays
    // unchanged.
    void ServerLogin(int id) override { record("ServerLogin(" + std::to_string(id) + ")"); }
    void updateLevel(int h) override { record("updateLevel(" + handler(h) + ")"); }
    void updateNickName(std::string s, int n) override {
        record("updateNickName(" + quoted(s) + ", " + std::to_string(n) + ")");
    }
    std::string getNickName() override {
        record("getNickName()");
        return "recorded nick";
    }
    void GameExit() override { record("GameExit()"); }
    void failLogin(int n, std::string s) override {
        record("failLogin(" + std::to_string(n) + ", " + quoted(s) + ")");
    }
    void reqLogin(std::string a, std::string b) override {
        record("reqLogin(" + quoted(a) + ", " + quoted(b) + ")");
    }
    void reqRegist(std::string a, std::string b) override {
        record("reqRegist(" + quoted(a) + ", " + quoted(b) + ")");
    }
    void receiveMsg(std::string s) override { record("receiveMsg(" + quoted(s) + ")"); }
    std::string conveyText(std::string s) override {
        record("conveyText(" + quoted(s) + ")");
        // The argument is part of the answer, so "a" comes back as "recorded a" and shows that the
        // text went both ways.
        return "recorded " + s;
    }

  private:
    void record(std::string line) { calls.push_back(std::move(line)); }
    std::string handler(int h) {
        handlers.push_back(h);
        return "h";
    }
    // Quotes inside s are not escaped.
    static std::string quoted(const std::string& s) { return "\"" + s + "\""; }
    static std::string flag(bool b) { return b ? "true" : "false"; }
    static std::string ints(int a, int b, int c) {
        return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c);
    }
};
