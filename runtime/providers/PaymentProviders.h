#pragma once

// The four payment provider stand-ins as one: resetting them between tests and the UI driver's commands that
// set their switches, print their records and deliver each provider's result. Main thread only.
//
//   provider-flag wechat-installed|wechat-pay-supported|tenpay-available yes|no
//   tenpay-refuse [TEXT]              refuse Tenpay payments with TEXT; without it accept again
//   provider-records [FILE]           the records, one line each (to the driver's output without a file)
//   wallet-key FILE|none              the private key (PEM) that signs wallet results
//   wallet-result STATUS [MEMO]       the wallet's return URL for the pending order, opened into the app
//   wallet-callback STATUS [MEMO]     the same result through the order's own callback
//   tenpay-result CODE [MESSAGE]      the latest Tenpay payment's notify URL, filled in and opened
//   card-result TEXT                  ends the bank-card payment: its screen goes, then its delegate hears
//   wechat-result CODE [TEXT [SCHEME]]  a pay response URL (host "pay"), opened into the app
//
// A result command fails when there is nothing to answer or the application does not take the URL.
class PaymentProviders {
  public:
    // Records, switches, pending orders and payments, the signing key's name: all back to a fresh start.
    static void reset();
    // Adds the commands to the UI driver's table; calling it again changes nothing.
    static void registerDriverCommands();
};
