/*
 * Makes QzEditBoxCpp usable from Lua through tolua. The open function registers the class below
 * CCNode and fills its table from kMethods, pairing script names with the wrapper functions above
 * it. A wrapper for an object method checks the Lua stack, fetches the native object and then
 * calls the method; wrappers with the same argument shape share noArguments() or one of the setter
 * helpers. Slot 1 holds the object, or the class table for create, so the arguments proper start
 * at slot 2. The return value of a wrapper is the number of results it leaves for Lua.
 */
#include "sources/QzEditBoxCpp_luabinding.h"

#include "runtime/engine/ccTypes.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/QzEditBoxCpp.h"

using cocos2d::ccColor3B;
using cocos2d::CCSize;
using qz::lua::Check;

namespace {

// Registration, argument checks and pushed results all use this one name. They have to agree,
// because an object pushed by create is later checked against the same name when a script calls
// its methods.
constexpr const char* kClass = "QzEditBoxCpp";

// ---- shared forms: each checks (self, arguments..., end), then calls

template <class Call>
int noArguments(lua_State* L, const char* name, Call call) {
    // call runs only after both the argument check and the self lookup have succeeded. Its return
    // value goes straight to Lua as the result count, so a lambda returns 0 for a plain action and
    // the value of the push function for a getter.
    Check c(L, name);
    c.self(kClass).end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    // The stack check and the object lookup are separate steps: the pointer can be null even
    // though the check passed, so it is tested before use.
    if (!self) return c.raiseInvalidSelf();
    return call(self);
}

// The member pointer selects which setter runs on the fetched object. For node:setFontName("abc")
// the stack holds the node in slot 1 and "abc" in slot 2, and the call becomes
// self->setFontName("abc").
int textSetter(lua_State* L, const char* name, void (QzEditBoxCpp::*set)(const std::string&)) {
    Check c(L, name);
    c.self(kClass).string().end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    (self->*set)(qz::lua::toText(L, 2));
    return 0;
}

// No range is tested here or in QzEditBoxCpp: the number reaches the edit box just as toInt()
// delivers it.
int numberSetter(lua_State* L, const char* name, void (QzEditBoxCpp::*set)(int)) {
    Check c(L, name);
    c.self(kClass).number().end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    (self->*set)(qz::lua::toInt(L, 2));
    return 0;
}

int fontSetter(lua_State* L, const char* name, void (QzEditBoxCpp::*set)(const std::string&, int)) {
    Check c(L, name);
    // The order of the checks has to match the slots read below: the font name is slot 2 and the
    // size is slot 3.
    c.self(kClass).string().number().end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    (self->*set)(qz::lua::toText(L, 2), qz::lua::toInt(L, 3));
    return 0;
}

int colorSetter(lua_State* L, const char* name, void (QzEditBoxCpp::*set)(const ccColor3B&)) {
    Check c(L, name);
    c.self(kClass).object("ccColor3B").end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    const ccColor3B* color = qz::lua::toObject<ccColor3B>(L, 2);
    // The setter takes a reference, so a null color must not be dereferenced. In that case nothing
    // is set, and the script gets no result, the same as after a successful call.
    if (color) (self->*set)(*color);
    return 0;
}

// ---- the methods

// QzEditBoxCpp:create(size)
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_create00(lua_State* L) {
    Check c(L, "create");
    // create is called on the class with a colon, so slot 1 holds the class table and not an
    // object; there is no self to fetch here.
    c.classTable(kClass).object("CCSize").end();
    if (!c) return c.raise();
    const CCSize* size = qz::lua::toObject<CCSize>(L, 2);
    // initWithSize() ignores the value, yet the reference still needs an object behind it, so a
    // null size is replaced by a default CCSize.
    return qz::lua::pushCCObject(L, QzEditBoxCpp::create(size ? *size : CCSize()), kClass);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_initWithSize00(lua_State* L) {
    Check c(L, "initWithSize");
    c.self(kClass).object("CCSize").end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    const CCSize* size = qz::lua::toObject<CCSize>(L, 2);
    // A node made by create() has already been through this once, so a script call runs init()
    // again. The script receives the result of init() as a boolean.
    return qz::lua::pushBool(L, self->initWithSize(size ? *size : CCSize()));
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_startEdit00(lua_State* L) {
    // create() has already called startEdit(), so a script that calls it on such a node gets one
    // more box on top of the existing one.
    return noArguments(L, "startEdit", [](QzEditBoxCpp* self) {
        self->startEdit();
        return 0;
    });
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_openKeyboard00(lua_State* L) {
    return noArguments(L, "openKeyboard", [](QzEditBoxCpp* self) {
        self->openKeyboard();
        return 0;
    });
}

// setString(text, number): the number is not used.
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setString00(lua_State* L) {
    Check c(L, "setString");
    // The number is part of the checked signature although its value has no effect, so scripts
    // pass it along with the text. That extra argument is also why textSetter() does not fit here.
    c.self(kClass).string().number().end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    self->setString(qz::lua::toText(L, 2), qz::lua::toInt(L, 3));
    return 0;
}

// The texts go to the calling state (a coroutine's own, when called from one).
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getString00(lua_State* L) {
    // noArguments() hands the lambda only the object, so the state to push to has to be captured.
    return noArguments(L, "getString",
                       [L](QzEditBoxCpp* self) { return qz::lua::pushText(L, self->getString()); });
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getPlaceHolder00(lua_State* L) {
    return noArguments(L, "getPlaceHolder",
                       [L](QzEditBoxCpp* self) { return qz::lua::pushText(L, self->getPlaceHolder()); });
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_registerScriptEditBoxHandler00(lua_State* L) {
    Check c(L, "registerScriptEditBoxHandler");
    c.self(kClass).function().end();
    if (!c) return c.raise();
    QzEditBoxCpp* self = c.selfObject<QzEditBoxCpp>();
    if (!self) return c.raiseInvalidSelf();
    // toHandler() turns the function in slot 2 into an integer handler. It runs after the self
    // test, so a call without a valid object returns before a handler exists that somebody would
    // have to release. From here on QzEditBoxCpp takes care of the handler, whether or not it has
    // a box.
    self->registerScriptEditBoxHandler(qz::lua::toHandler(L, 2));
    return 0;
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_unregisterScriptEditBoxHandler00(lua_State* L) {
    return noArguments(L, "unregisterScriptEditBoxHandler", [](QzEditBoxCpp* self) {
        self->unregisterScriptEditBoxHandler();
        return 0;
    });
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getScriptEditBoxHandler00(lua_State* L) {
    return noArguments(L, "getScriptEditBoxHandler", [L](QzEditBoxCpp* self) {
        // The script gets the handler's number, not the function itself; 0 is the answer when
        // there is no box.
        return qz::lua::pushInt(L, self->getScriptEditBoxHandler());
    });
}

// A member pointer carries no readable name, so the method name is passed beside it as text. Here
// and in the wrappers below the two have to be changed together, and they also have to match the
// entry in kMethods.
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFont00(lua_State* L) {
    return fontSetter(L, "setFont", &QzEditBoxCpp::setFont);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontName00(lua_State* L) {
    return textSetter(L, "setFontName", &QzEditBoxCpp::setFontName);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontSize00(lua_State* L) {
    return numberSetter(L, "setFontSize", &QzEditBoxCpp::setFontSize);
}

// The script passes a single ccColor3B object in slot 2, not three separate numbers.
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontColor00(lua_State* L) {
    return colorSetter(L, "setFontColor", &QzEditBoxCpp::setFontColor);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFont00(lua_State* L) {
    return fontSetter(L, "setPlaceholderFont", &QzEditBoxCpp::setPlaceholderFont);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontName00(lua_State* L) {
    return textSetter(L, "setPlaceholderFontName", &QzEditBoxCpp::setPlaceholderFontName);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontSize00(lua_State* L) {
    return numberSetter(L, "setPlaceholderFontSize", &QzEditBoxCpp::setPlaceholderFontSize);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontColor00(lua_State* L) {
    return colorSetter(L, "setPlaceholderFontColor", &QzEditBoxCpp::setPlaceholderFontColor);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceHolder00(lua_State* L) {
    return textSetter(L, "setPlaceHolder", &QzEditBoxCpp::setPlaceHolder);
}

// The mode crosses as a plain number and is not mapped to named values on the way; the same goes
// for the input flag and the return type.
int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setInputMode00(lua_State* L) {
    return numberSetter(L, "setInputMode", &QzEditBoxCpp::setInputMode);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setMaxLength00(lua_State* L) {
    return numberSetter(L, "setMaxLength", &QzEditBoxCpp::setMaxLength);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getMaxLength00(lua_State* L) {
    // The 0 given without a box looks the same to a script as a length of 0 reported by a box.
    return noArguments(L, "getMaxLength",
                       [L](QzEditBoxCpp* self) { return qz::lua::pushInt(L, self->getMaxLength()); });
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setInputFlag00(lua_State* L) {
    return numberSetter(L, "setInputFlag", &QzEditBoxCpp::setInputFlag);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setReturnType00(lua_State* L) {
    return numberSetter(L, "setReturnType", &QzEditBoxCpp::setReturnType);
}

int tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getReturnType00(lua_State* L) {
    return noArguments(L, "getReturnType",
                       [L](QzEditBoxCpp* self) { return qz::lua::pushInt(L, self->getReturnType()); });
}

}  // namespace

int tolua_QzEditBoxCpp_luabinding_open(lua_State* L) {
    tolua_open(L);
    // Names the types before they are used: the class and its base for tolua_cclass() below, and
    // the two value types for the argument checks of the wrappers.
    for (const char* type : {kClass, "CCNode", "CCSize", "ccColor3B"}) tolua_usertype(L, type);
    qz::lua::addTypeMapping<QzEditBoxCpp>(kClass);
    // A null module name stands for Lua's global table, so the class becomes a global that scripts
    // reach by its name.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // CCNode as the base lets scripts call the node methods on an edit box node too. With null as
    // the collector, Lua's garbage collection runs no clean-up function of this class, and the
    // node's life depends on its reference count.
    tolua_cclass(L, kClass, kClass, "CCNode", nullptr);
    tolua_beginmodule(L, kClass);
    // A new script method needs a wrapper above and a row here; the name in the row is the one
    // scripts call.
    static const struct {
        const char* name;
        lua_CFunction function;
    } kMethods[] = {
        {"create", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_create00},
        {"initWithSize", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_initWithSize00},
        {"startEdit", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_startEdit00},
        {"openKeyboard", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_openKeyboard00},
        {"setString", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setString00},
        {"getString", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getString00},
        {"getPlaceHolder", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getPlaceHolder00},
        {"registerScriptEditBoxHandler",
         tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_registerScriptEditBoxHandler00},
        {"unregisterScriptEditBoxHandler",
         tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_unregisterScriptEditBoxHandler00},
        {"getScriptEditBoxHandler", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getScriptEditBoxHandler00},
        {"setFont", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFont00},
        {"setFontName", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontName00},
        {"setFontSize", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontSize00},
        {"setFontColor", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setFontColor00},
        {"setPlaceholderFont", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFont00},
        {"setPlaceholderFontName", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontName00},
        {"setPlaceholderFontSize", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontSize00},
        {"setPlaceholderFontColor", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceholderFontColor00},
        {"setPlaceHolder", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setPlaceHolder00},
        {"setInputMode", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setInputMode00},
        {"setMaxLength", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setMaxLength00},
        {"getMaxLength", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getMaxLength00},
        {"setInputFlag", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setInputFlag00},
        {"setReturnType", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_setReturnType00},
        {"getReturnType", tolua_QzEditBoxCpp_luabinding_QzEditBoxCpp_getReturnType00},
    };
    // tolua_function() stores into the table opened last, which is the class table, so this loop
    // has to run before the first tolua_endmodule().
    for (const auto& method : kMethods) tolua_function(L, method.name, method.function);
    // Each tolua_beginmodule() left a table on the Lua stack. The first end closes the class, the
    // second the global table.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// Lua's loader looks for C modules under the luaopen_ prefix, so this name is tied to the module
// name.
int luaopen_QzEditBoxCpp_luabinding(lua_State* L) {
    return tolua_QzEditBoxCpp_luabinding_open(L);
}
