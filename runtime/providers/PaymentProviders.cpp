/*
 * Gives the UI driver text commands that act on the provider clients, and clears those clients and
 * their shared records together. A command checks its arguments first; the result commands then
 * check that something is waiting for an answer, and only after that do they deliver it. The
 * lambdas hold no provider state: they fetch the shared client when they run, so a reset between
 * two commands takes effect at once. Failure is a false return, in most cases with a reason in the
 * error string.
 */
#include "runtime/providers/PaymentProviders.h"

#include <fstream>
#include <string>
#include <vector>

#include "runtime/providers/AlipayWalletClient.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/ProviderResultURL.h"
#include "runtime/providers/TenpayClient.h"
#include "runtime/providers/UnionPayCardPlugin.h"
#include "runtime/providers/WeChatClient.h"
#include "runtime/uikit/UIDriver.h"

namespace {

using Args = std::vector<std::string>;

// Both bounds are inclusive, and the error is written only on failure: with 1 and 2, no argument
// or three arguments give the usage text.
bool arity(const Args& a, std::size_t min, std::size_t max, const char* usage, std::string& error) {
    if (a.size() >= min && a.size() <= max) return true;
    error = std::string("usage: ") + usage;
    return false;
}

// Leaves `out` untouched on failure. "-5" gives -5, while "12x" and "2147483648" are refused.
bool code(const std::string& text, std::int32_t& out, std::string& error) {
    auto v = ProviderResultURL::parseInt32(text);
    // The comma sets the error and then yields false, a form the commands below use too.
    if (!v) return error = "\"" + text + "\" is no 32-bit integer", false;
    out = *v;
    return true;
}

// Turns a bare false from a client into a message; on success the error stays as it was.
bool opened(bool ok, const char* what, std::string& error) {
    if (!ok) error = std::string(what);
    return ok;
}

}  // namespace

// The clients are shared by the whole process, so without this one test's orders would reach the
// next. Open wallet and Tenpay payments are dropped without their callbacks being called.
// Registered commands stay.
void PaymentProviders::reset() {
    ProviderRecords::clear();
    AlipayWalletClient::shared().reset();
    TenpayClient::shared().reset();
    UnionPayCardPlugin::shared().reset();
    WeChatClient::shared().reset();
}

void PaymentProviders::registerDriverCommands() {
    UIDriver::registerCommand(
        "provider-flag", "provider-flag wechat-installed|wechat-pay-supported|tenpay-available yes|no",
        [](UIDriver&, const Args& a, std::string& e) {
            const char* usage = "provider-flag wechat-installed|wechat-pay-supported|tenpay-available yes|no";
            if (!arity(a, 2, 2, usage, e)) return false;
            // Exactly these two words count, so a slip such as "YES" is reported and not taken for
            // no. The value is checked before the flag's name, so when both are wrong the value is
            // the one reported.
            if (a[1] != "yes" && a[1] != "no") return e = "the flag's value must be yes or no", false;
            const bool on = a[1] == "yes";
            if (a[0] == "wechat-installed")
                WeChatClient::shared().setAppInstalled(on);
            else if (a[0] == "wechat-pay-supported")
                WeChatClient::shared().setAppSupportsApi(on);
            else if (a[0] == "tenpay-available")
                TenpayClient::shared().setClientAvailable(on);
            else
                return e = "unknown provider flag \"" + a[0] + "\"", false;
            return true;
        });
    UIDriver::registerCommand("tenpay-refuse", "tenpay-refuse [TEXT]",
                              [](UIDriver&, const Args& a, std::string& e) {
                                  if (!arity(a, 0, 1, "tenpay-refuse [TEXT]", e)) return false;
                                  // No TEXT and an empty TEXT both mean accepting again. The
                                  // switch affects later calls of pay; payments already open can
                                  // still be answered.
                                  TenpayClient::shared().setRefusal(a.empty() ? "" : a[0]);
                                  return true;
                              });
    UIDriver::registerCommand("provider-records", "provider-records [FILE]",
                              [](UIDriver& d, const Args& a, std::string& e) {
                                  if (!arity(a, 0, 1, "provider-records [FILE]", e)) return false;
                                  const std::string text = ProviderRecords::text();
                                  if (a.empty()) {
                                      // Without an output function the text goes nowhere, and the
                                      // command still succeeds.
                                      if (d.output) d.output(text);
                                      return true;
                                  }
                                  std::ofstream out(a[0], std::ios::binary | std::ios::trunc);
                                  out << text;
                                  // A failed open leaves the stream in a failed state through the
                                  // write, so this single test catches it too.
                                  if (!out) return e = "cannot write " + a[0], false;
                                  return true;
                              });
    UIDriver::registerCommand("wallet-key", "wallet-key FILE|none",
                              [](UIDriver&, const Args& a, std::string& e) {
                                  if (!arity(a, 1, 1, "wallet-key FILE|none", e)) return false;
                                  // The word is reserved, so a key file of that very name has to
                                  // be given with a directory, as ./none.
                                  if (a[0] == "none") {
                                      AlipayWalletClient::shared().setSigningKeyFile("");
                                      return true;
                                  }
                                  // Only whether it opens: the key is read when a result is signed.
                                  if (!std::ifstream(a[0], std::ios::binary))
                                      return e = "cannot read " + a[0], false;
                                  AlipayWalletClient::shared().setSigningKeyFile(a[0]);
                                  return true;
                              });
    // Registers two commands from one body. The lambda captures both values by copy because the
    // loop's variables are gone when a command runs; `usage` points to a string literal, which
    // lasts.
    for (const bool viaURL : {true, false}) {
        const char* usage = viaURL ? "wallet-result STATUS [MEMO]" : "wallet-callback STATUS [MEMO]";
        UIDriver::registerCommand(viaURL ? "wallet-result" : "wallet-callback", usage,
                                  [viaURL, usage](UIDriver&, const Args& a, std::string& e) {
                                      // Needs no starting value: code fills it, and the || chain
                                      // returns before it is read when the arguments are bad.
                                      std::int32_t status;
                                      if (!arity(a, 1, 2, usage, e) || !code(a[0], status, e)) return false;
                                      auto& wallet = AlipayWalletClient::shared();
                                      // Asked first because openResultURL also gives false without
                                      // an order, and that would be reported as the application
                                      // not taking the URL.
                                      if (!wallet.hasPendingOrder())
                                          return e = "no wallet order is pending", false;
                                      const std::string memo = a.size() > 1 ? a[1] : "";
                                      // An order is known to be pending here, so this cannot fail
                                      // and needs no error text.
                                      if (!viaURL) return wallet.completeWithCallback(status, memo);
                                      return opened(wallet.openResultURL(status, memo),
                                                    "the application did not take the wallet's URL", e);
                                  });
    }
    UIDriver::registerCommand(
        "tenpay-result", "tenpay-result CODE [MESSAGE]", [](UIDriver&, const Args& a, std::string& e) {
            std::int32_t retcode;
            if (!arity(a, 1, 2, "tenpay-result CODE [MESSAGE]", e) || !code(a[0], retcode, e)) return false;
            auto& tenpay = TenpayClient::shared();
            // Separates "nothing to answer" from the application's refusal, which give the same
            // false in openResultURL.
            if (!tenpay.hasOpenPayment()) return e = "no Tenpay payment is open", false;
            // With several payments open, the one accepted last is answered. Code 0 fills in
            // "success", any other code "fail".
            return opened(tenpay.openResultURL(retcode, a.size() > 1 ? a[1] : ""),
                          "the application did not take the Tenpay URL", e);
        });
    UIDriver::registerCommand("card-result", "card-result TEXT",
                              [](UIDriver&, const Args& a, std::string& e) {
                                  if (!arity(a, 1, 1, "card-result TEXT", e)) return false;
                                  // Checked before delivery so that a missing payment gets its own
                                  // message.
                                  if (!UnionPayCardPlugin::shared().isRunning())
                                      return e = "no bank-card payment is running", false;
                                  return UnionPayCardPlugin::shared().deliverResult(a[0]);
                              });
    UIDriver::registerCommand(
        "wechat-result", "wechat-result CODE [TEXT [SCHEME]]", [](UIDriver&, const Args& a, std::string& e) {
            WeChatResponse r;
            // The number is parsed straight into the response; errorText keeps its default unless
            // TEXT is given.
            if (!arity(a, 1, 3, "wechat-result CODE [TEXT [SCHEME]]", e) || !code(a[0], r.errorCode, e))
                return false;
            auto& wechat = WeChatClient::shared();
            if (!wechat.hasSentPayRequest()) return e = "no WeChat pay request was sent", false;
            if (a.size() > 1) r.errorText = a[1];
            const std::string scheme = a.size() > 2 ? a[2] : "";
            // The URL is built here just to learn whether there is one, so that a lack of scheme
            // gets its own message. The URL that is opened comes from the next call.
            if (!wechat.resultURL(r, scheme)) return e = "no app id registered: name the SCHEME", false;
            return opened(wechat.openResultURL(r, scheme), "the application did not take the WeChat URL", e);
        });
}
