// The channel manager and its script module, driven by real scripts on the engine's Lua state.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "runtime/lua/tolua_fix.h"
#include "sources/NullUnionInterface.h"
#include "sources/UnionInterfaceMgr.h"
#include "sources/UnionInterfaceMgr_luabinding.h"
#include "tests/sources/UnionInterfaceRecorder.h"
#include "tests/support/ScriptFixture.h"

namespace {

// A recorder's answers differ from the manager's, so a "" result shows the manager did not ask it.
struct Row {
    const char* script = "";              // runs with m = the manager, f = a script function
    std::vector<std::string> received{};  // what the installed recorder got, in order
    std::optional<std::string> error{};   // the exact script error (after the chunk's position)
    std::optional<std::string> result{};  // the chunk's string result
    std::string out{};                    // standard output; "<h>" stands for a handler id of f
    bool installed = true;                // false: no implementation installed
};

// Builds the binding's message word for word, line break and spaces included. Argument numbers
// count self as 1, so the first value a script passes after the colon is number 2: m:initSDK('f')
// is reported as argument #2.
std::string errorIn(const char* function, int arg, const char* given, const char* expected) {
    return std::string("error in function '") + function + "'.\n     argument #" + std::to_string(arg) +
           " is '" + given + "'; '" + expected + "' expected.\n";
}
std::string invalidSelf(const char* function) {
    return std::string("invalid 'self' in function '") + function + "'";
}

// Gives each test a Lua state with the module opened and two globals, the manager m and an empty
// function f. Handlers are passed as f, so an id that comes back can be checked by looking up its
// function.
class UnionInterfaceMgrScript : public qz::test::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // Opening the module leaves one value on the stack. The stack is cleared after it so that
        // tests start from an empty one.
        ASSERT_EQ(luaopen_UnionInterfaceMgr_luabinding(L), 1);
        lua_settop(L, 0);
        run("m = UnionInterfaceMgr:getInstance(); f = function() end");
    }
    void TearDown() override {
        // The manager outlives the test and keeps a plain pointer to the implementation, often a
        // local object of the test body. It is taken out here before the next test can call
        // through it.
        install(nullptr);
        ScriptFixture::TearDown();
    }

    // Swallows the line that setInterface prints, so it does not mix with the output a row
    // expects. Captures cannot be nested in googletest, so this must not be called while another
    // one is open.
    static void install(UnionInterface* implementation) {
        ::testing::internal::CaptureStdout();
        UnionInterfaceMgr::setInterface(implementation);
        ::testing::internal::GetCapturedStdout();
    }

    // Runs the chunk; answers the exact error text or, on success, nothing (its result is left on the stack).
    std::optional<std::string> runCase(const char* script) {
        // Drops the result of the previous chunk, so that index -1 afterwards means this chunk's
        // result or error.
        lua_settop(L, 0);
        // The chunk runs only if it compiled, and either failure leaves its message on top of the
        // stack. The '=' makes Lua use the name 'case' as it stands in positions, and one result
        // is requested.
        if (luaL_loadbuffer(L, script, std::char_traits<char>::length(script), "=case") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            const std::string where = "case:1: ";
            // Removes the position only from the very start of the message. Errors without a
            // position, or from a later line of the chunk, keep their text unchanged.
            if (message.rfind(where, 0) == 0) message.erase(0, where.size());
            return message;
        }
        return std::nullopt;
    }

    // True when the handler id names the script function f.
    bool namesF(int handler) {
        // The lookup pushes the handler's function, or nil for an unknown id, and f goes on top of
        // it. Raw equality then asks whether both are the same function object, not merely two
        // functions that look alike.
        toluafix_get_function_by_refid(L, handler);
        lua_getglobal(L, "f");
        const bool same = lua_isfunction(L, -1) && lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        return same;
    }

    // Replaces each "openlogin:<id>" in the output by "openlogin:<h>" after checking that the id names f.
    std::string withHandlersHidden(std::string out) {
        const std::string marker = "openlogin:";
        // The search resumes one character further on. The replaced text still contains the
        // marker, so starting again at the same place would find it for ever.
        for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
            const auto digits = at + marker.size();
            // Finds the end of the number, minus sign included. When the id is the last thing
            // printed, nothing follows it and the end of the string is used.
            auto end = out.find_first_not_of("-0123456789", digits);
            if (end == std::string::npos) end = out.size();
            EXPECT_TRUE(namesF(std::stoi(out.substr(digits, end - digits)))) << out;
            // Ids vary from run to run, so a printed 'openlogin:17' becomes 'openlogin:<h>' and
            // can be compared with a fixed text.
            out.replace(digits, end - digits, "<h>");
        }
        return out;
    }
};

// Runs each row as a small script and compares four things: the error, the returned value, the
// calls that reached the recorder, and the printed output. A row names only what it expects to
// differ from the defaults, so an omitted field is a check too: no error, a nil result, no call
// received, nothing printed.
TEST_F(UnionInterfaceMgrScript, CallsReachTheInterfaceOrFailWithTheBindingError) {
    // Numbers lose their fraction toward zero, so 2.9 gives 2 and -2.9 gives -2, and 2147483648 is
    // held at 2147483647. With cardRecharge, a call that does not fit the six-argument form is
    // checked against the three-number form. That is why a table in the last place is reported as
    // argument 5, the string 'a' that the short form has no room for.
    const Row rows[] = {
        // the class-level accessor: one manager, the native one, of the script type
        {.script = "local a, b = UnionInterfaceMgr:getInstance(), UnionInterfaceMgr:getInstance()\n"
                   "return tostring(rawequal(a, b) and rawequal(a, m)) .. ' ' .. tolua.type(a)",
         .result = "true UnionInterfaceMgr"},
        {.script = "UnionInterfaceMgr:getInstance(1)",
         .error = errorIn("getInstance", 2, "number", "[no object]")},
        {.script = "m:getInstance()",
         .error = errorIn("getInstance", 1, "UnionInterfaceMgr", "UnionInterfaceMgr")},
        {.script = "m:initInstance()"},

        // the forwarded calls, arguments unchanged
        {.script = "m:initSDK(f)", .received = {"initSDK(h)"}},
        {.script = "m:openLogin(f)", .received = {"openLogin(h)"}, .out = "UnionInterfaceMgr openlogin:<h>"},
        {.script = "m:openRecharge('order|1')", .received = {"openRecharge(\"order|1\")"}},
        {.script = "m:openUserCenter(true)", .received = {"openUserCenter(true)"}},
        {.script = "m:openWindows(f)", .received = {"openWindows(h)"}},
        {.script = "m:takeHeartbeat(f, 'beat')", .received = {"takeHeartbeat(h, \"beat\")"}},
        {.script = "m:ServerLogin(12)", .received = {"ServerLogin(12)"}},
        {.script = "m:updateLevel(f)", .received = {"updateLevel(h)"}},
        {.script = "m:receiveMsg('hello')", .received = {"receiveMsg(\"hello\")"}},

        // the calls the manager answers itself
        {.script = "m:cardRecharge(1, 2, 3)"},
        {.script = "m:cardRecharge(1, 2, 3, 'a', 'b', 'c')"},
        {.script = "m:closeLogin(); m:GameExit()"},
        {.script = "m:rechargeReceive(true, 'ok'); m:updateNickName('nick', 3)"},
        {.script = "m:failLogin(4, 'why'); m:reqLogin('u', 'p'); m:reqRegist('u', 'p')"},
        {.script = "return m:getNickName()", .result = ""},
        {.script = "return m:conveyText('anything')", .result = ""},

        // lenient kinds: nil text is "", numbers pass as text, nil is false, numeric strings are numbers
        {.script = "m:openRecharge(nil)", .received = {"openRecharge(\"\")"}},
        {.script = "m:receiveMsg(nil)", .received = {"receiveMsg(\"\")"}},
        {.script = "m:takeHeartbeat(f, nil)", .received = {"takeHeartbeat(h, \"\")"}},
        {.script = "m:openRecharge(12.5)", .received = {"openRecharge(\"12.5\")"}},
        {.script = "m:openRecharge('a\\0b')", .received = {"openRecharge(\"a\")"}},
        {.script = "m:openUserCenter(nil)", .received = {"openUserCenter(false)"}},
        {.script = "m:ServerLogin(2.9); m:ServerLogin(-2.9); m:ServerLogin('7')",
         .received = {"ServerLogin(2)", "ServerLogin(-2)", "ServerLogin(7)"}},
        {.script = "return m:conveyText(nil)", .result = ""},
        // numbers beyond an int: NaN is 0, the rest saturates
        {.script = "m:ServerLogin(0/0); m:ServerLogin(1e300); m:ServerLogin(-1/0); m:ServerLogin(2147483648)",
         .received = {"ServerLogin(0)", "ServerLogin(2147483647)", "ServerLogin(-2147483648)",
                      "ServerLogin(2147483647)"}},

        // wrong kinds
        {.script = "m:initSDK(nil)", .error = errorIn("initSDK", 2, "nil", "value")},
        {.script = "m:initSDK('f')", .error = errorIn("initSDK", 2, "string", "LUA_FUNCTION")},
        {.script = "m:initSDK()", .error = errorIn("initSDK", 2, "[no object]", "LUA_FUNCTION")},
        {.script = "m:openLogin({})", .error = errorIn("openLogin", 2, "table", "LUA_FUNCTION")},
        {.script = "m:openRecharge({})", .error = errorIn("openRecharge", 2, "table", "string")},
        {.script = "m:openRecharge()", .error = errorIn("openRecharge", 2, "[no object]", "string")},
        {.script = "m:openUserCenter(1)", .error = errorIn("openUserCenter", 2, "number", "boolean")},
        {.script = "m:ServerLogin('seven')", .error = errorIn("ServerLogin", 2, "string", "number")},
        {.script = "m:ServerLogin(nil)", .error = errorIn("ServerLogin", 2, "nil", "number")},
        {.script = "m:takeHeartbeat('beat', f)",
         .error = errorIn("takeHeartbeat", 2, "string", "LUA_FUNCTION")},
        {.script = "m:takeHeartbeat(f)", .error = errorIn("takeHeartbeat", 3, "[no object]", "string")},
        {.script = "m:updateNickName('nick')",
         .error = errorIn("updateNickName", 3, "[no object]", "number")},
        {.script = "m:rechargeReceive(1, 'ok')", .error = errorIn("rechargeReceive", 2, "number", "boolean")},
        {.script = "m:failLogin('x', 'why')", .error = errorIn("failLogin", 2, "string", "number")},

        // surplus arguments
        {.script = "m:closeLogin(1)", .error = errorIn("closeLogin", 2, "number", "[no object]")},
        {.script = "m:receiveMsg('a', 'b')", .error = errorIn("receiveMsg", 3, "string", "[no object]")},
        {.script = "m:openLogin(f, f)", .error = errorIn("openLogin", 3, "function", "[no object]")},
        {.script = "m:getNickName(nil)", .error = errorIn("getNickName", 2, "nil", "[no object]")},

        // the six-argument form falls back to the three-number form, which raises
        {.script = "m:cardRecharge(1, 2)", .error = errorIn("cardRecharge", 4, "[no object]", "number")},
        {.script = "m:cardRecharge(1, 2, 3, 'a')",
         .error = errorIn("cardRecharge", 5, "string", "[no object]")},
        {.script = "m:cardRecharge(1, 2, 3, 'a', 'b', {})",
         .error = errorIn("cardRecharge", 5, "string", "[no object]")},
        {.script = "m:cardRecharge(1, 2, 3, 'a', 'b', 'c', 7)",
         .error = errorIn("cardRecharge", 5, "string", "[no object]")},
        {.script = "m:cardRecharge('1', '2', '3', nil, 4, nil)"},

        // a bad self
        {.script = "UnionInterfaceMgr.openRecharge(nil, 'x')", .error = invalidSelf("openRecharge")},
        {.script = "UnionInterfaceMgr.cardRecharge(nil, 1, 2, 3, 'a', 'b', 'c')",
         .error = invalidSelf("cardRecharge")},
        {.script = "UnionInterfaceMgr.cardRecharge(nil, 1, 2, 3)", .error = invalidSelf("cardRecharge")},
        {.script = "UnionInterfaceMgr.getNickName(nil)", .error = invalidSelf("getNickName")},
        {.script = "UnionInterfaceMgr.ServerLogin(7, 1)",
         .error = errorIn("ServerLogin", 1, "number", "UnionInterfaceMgr")},
        {.script = "UnionInterfaceMgr:ServerLogin(1)",
         .error = errorIn("ServerLogin", 1, "class UnionInterfaceMgr", "UnionInterfaceMgr")},

        // before any implementation is installed: nothing reaches it, openLogin still prints
        {.script = "m:initSDK(f); m:openRecharge('x'); m:openUserCenter(true); m:openWindows(f)",
         .installed = false},
        {.script = "m:takeHeartbeat(f, 'b'); m:ServerLogin(1); m:updateLevel(f); m:receiveMsg('x')",
         .installed = false},
        {.script = "m:openLogin(f)", .out = "UnionInterfaceMgr openlogin:<h>", .installed = false},
        {.script = "return m:getNickName() .. m:conveyText('x')", .result = "", .installed = false},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        // A fresh recorder for each row keeps the calls apart. The manager holds a pointer to it
        // without owning it, so the next row or the teardown must install something else before
        // another call is made.
        UnionInterfaceRecorder recorder;
        // With nothing installed the recorder still exists, and its empty call list shows that the
        // manager did not reach an earlier implementation either.
        install(row.installed ? &recorder : nullptr);

        ::testing::internal::CaptureStdout();
        const auto error = runCase(row.script);
        // The capture ends before the checks, so that failure messages are not swallowed with the
        // script's output.
        const std::string out = ::testing::internal::GetCapturedStdout();

        // Both sides are optional: two empty values mean that the script was expected to succeed
        // and did. Otherwise the texts must match exactly.
        EXPECT_EQ(error, row.error);
        if (!error) {
            if (row.result) {
                // Asks for the exact type because Lua's string test also accepts numbers. The
                // assert stops the test before a value that is no string is read as one.
                ASSERT_EQ(lua_type(L, -1), LUA_TSTRING);
                EXPECT_EQ(lua_tostring(L, -1), *row.result);
            } else {
                // One result was requested from the call, so a chunk that returns nothing yields
                // nil here.
                EXPECT_TRUE(lua_isnil(L, -1));
            }
        }
        EXPECT_EQ(recorder.calls, row.received);
        // The recorder writes a handler as h in its call text and keeps the id separately. Each id
        // must lead back to f, which shows that the function arrived and not just some number.
        for (int handler : recorder.handlers) EXPECT_TRUE(namesF(handler)) << handler;
        EXPECT_EQ(withHandlersHidden(out), row.out);
    }
}

TEST_F(UnionInterfaceMgrScript, TheScriptObjectIsTheOneNativeManager) {
    lua_getglobal(L, "m");
    // Unwraps the script object to its native pointer; it must be the same address that C++ gets
    // from getInstance.
    EXPECT_EQ(tolua_tousertype(L, -1, nullptr), static_cast<void*>(UnionInterfaceMgr::getInstance()));
    EXPECT_EQ(UnionInterfaceMgr::getInstance(), UnionInterfaceMgr::getInstance());
    // No collector: collecting the script object leaves the manager alive.
    lua_settop(L, 0);
    // Removes the last script reference kept by the fixture and forces a full collection. A retain
    // count of 1 afterwards shows that the script object held no share in the manager's lifetime.
    ASSERT_TRUE(run("m = nil; collectgarbage('collect')"));
    EXPECT_EQ(UnionInterfaceMgr::getInstance()->retainCount(), 1u);
}

// The do-nothing implementation never calls back, so it keeps none of the handlers it is given: every script
// function handed to it can be collected.
TEST_F(UnionInterfaceMgrScript, TheDoNothingImplementationReleasesEveryHandler) {
    NullUnionInterface nothing;
    install(&nothing);
    // The table has weak keys, so it does not keep a function alive by itself. Each of the 200
    // rounds hands out five new handlers, 1000 in all, and drops its own references. A handler
    // still held in the registry would survive the collection as an entry in kept.
    ASSERT_TRUE(run("kept = setmetatable({}, {__mode = 'k'}) "
                    "local function give() local g = function() end; kept[g] = true; return g end "
                    "for i = 1, 200 do "
                    "  m:takeHeartbeat(give(), 'beat') m:initSDK(give()) m:openLogin(give()) "
                    "  m:openWindows(give()) m:updateLevel(give()) "
                    "end "
                    "collectgarbage('collect')"));
    // The first key of an empty table is nil, so this holds only when not one handler survived.
    EXPECT_EQ(eval("next(kept)"), "nil");
}

// Needs no Lua state, because the manager passes handler ids on as plain numbers. The id 42 names
// no function and serves just to be recognised in the output and in the recorder.
TEST(UnionInterfaceMgr, SetInterfacePrintsReplacesAndTakesNoOwnership) {
    UnionInterfaceRecorder first;
    UnionInterfaceRecorder second;

    ::testing::internal::CaptureStdout();
    UnionInterfaceMgr::setInterface(&first);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "UnionInterfaceMgr setInterface");
    // Made while the first recorder is installed; the later calls must not be added to its list.
    UnionInterfaceMgr::getInstance()->ServerLogin(1);

    ::testing::internal::CaptureStdout();
    UnionInterfaceMgr::setInterface(&second);
    UnionInterfaceMgr::getInstance()->ServerLogin(2);
    UnionInterfaceMgr::getInstance()->openLogin(42);
    // Takes the second recorder out before the locals go out of scope. It prints the same text as
    // installing one does.
    UnionInterfaceMgr::setInterface(nullptr);
    // The prints have no line breaks, so three of them join into one string: the second
    // installation, openLogin with its id, and the removal. ServerLogin adds nothing to it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "UnionInterfaceMgr setInterfaceUnionInterfaceMgr openlogin:42UnionInterfaceMgr setInterface");

    EXPECT_EQ(first.calls, std::vector<std::string>{"ServerLogin(1)"});
    EXPECT_EQ(second.calls, (std::vector<std::string>{"ServerLogin(2)", "openLogin(h)"}));
    EXPECT_EQ(second.handlers, std::vector<int>{42});
    // Both counts are still 1 after being installed and replaced, so the manager neither retains
    // nor releases an implementation. Its lifetime stays with whoever created it.
    EXPECT_EQ(first.retainCount(), 1u);
    EXPECT_EQ(second.retainCount(), 1u);
}

}  // namespace
