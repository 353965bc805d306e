# Build settings: every key, constant and host name of the build, with its default, in this one file.
# They become one generated header, qz/BuildSettings.h. None of them is ever logged.
set(QZ_SCRIPT_KEY  "pluvi" CACHE STRING "Cipher key of enciphered scripts and resources")
set(QZ_SCRIPT_SIGN "qe"    CACHE STRING "Two-byte tag that marks an enciphered file")

# Message unscrambler shared with the game server (placeholders; the real values come with the server's).
set(QZ_MSG_KEY_TABLE "0x5a,0x13,0xc7,0x2e,0x91,0x4b,0xf0,0x68,0x3d,0xa4,0x1f,0x86,0xd9,0x72,0x0b,0xe5,0x37,0xbc,0x54,0x29,0x9e,0x61,0xfa,0x0d,0x83,0x46,0xcf,0x18,0xb2,0x7d"
    CACHE STRING "Unscrambler key table: at least 30 comma-separated byte values")
set(QZ_MSG_SEED       5    CACHE STRING "Unscrambler state seed")
set(QZ_MSG_INDEX_MUL  11   CACHE STRING "Unscrambler key index multiplier")
set(QZ_MSG_INDEX_ADD  3    CACHE STRING "Unscrambler key index addend")
set(QZ_MSG_STATE_MUL  13   CACHE STRING "Unscrambler state multiplier")
set(QZ_MSG_STATE_ADD  7    CACHE STRING "Unscrambler state addend")
set(QZ_MSG_THRESHOLD  1000 CACHE STRING "Unscrambler state threshold")
set(QZ_MSG_DIVISOR    17   CACHE STRING "Unscrambler state divisor")

# Platform front end: cipher texts and probe targets (placeholders where the value is the build's own choice).
# The legacy IV must stay: remembered accounts of earlier installs were written under it.
set(QZ_LEGACY_3DES_IV     "pelt Qor"                 CACHE STRING "IV of the legacy remembered-account 3DES codec (8 bytes)")
set(QZ_DES3UTIL_KEY       "qz.des3util.key.24bytes!" CACHE STRING "Key of the spare 3DES text cipher (24 bytes)")
set(QZ_DES3UTIL_IV        "qzd3util"                 CACHE STRING "IV of the spare 3DES text cipher (8 bytes)")
set(QZ_BASE64_ENCODE_MASK "0x2f6b9c41"               CACHE STRING "32-bit mask of the number-to-digits encoding")
set(QZ_NETWORK_PROBE_HOST "www.example.com"          CACHE STRING "Public web host whose reachability gives the network code")
set(QZ_APP_STORE_ROOT     "https://apps.store.invalid/app/" CACHE STRING "App store page root; id<N> is appended")

# The platform's servers: account API, event-log and log-report roots, and the integration API base. https on
# reserved .invalid hosts until the real ones are known; QZ_PLATFORM_SERVER at launch points them all at one
# server, paths kept (so the paths must differ).
set(QZ_PLATFORM_API_ROOT        "https://account.platform.invalid/api/"         CACHE STRING "Account API root")
set(QZ_PLATFORM_EVENT_LOG_ROOT  "https://events.platform.invalid/event/"        CACHE STRING "Event-log server root")
set(QZ_PLATFORM_LOG_REPORT_ROOT "https://logs.platform.invalid/stat/"           CACHE STRING "Log-report server root")
set(QZ_INTEGRATION_API_BASE     "https://orders.platform.invalid/platform_api/" CACHE STRING "Integration API base")
set(QZ_INTEGRATION_ORDER_TIMEOUT 60 CACHE STRING "Seconds the synchronous integration order request may take")
set(QZ_PLATFORM_USER_AGENT       "QqqPlatform-iOS/3.1"                          CACHE STRING "User-Agent of the account API requests")
set(QZ_PLATFORM_SERVICES_URL     "http://services.platform.invalid"             CACHE STRING "Development default of the user default ServicesUrl (an older service)")
# Placeholders until the platform issues the real values.
set(QZ_PLATFORM_APP_KEY "qzdemokey1"    CACHE STRING "Platform application key (10 characters)")
set(QZ_ORDER_SIGN_KEY   "qzordersign13" CACHE STRING "Integration API order-signing constant (13 characters)")
set(QZ_STATS_SIGN_KEY   "qzstatssign13" CACHE STRING "Integration API statistics-signing constant (13 characters)")

# The channel implementation's constants: what the integration layer is initialised with, and the game service's
# payment confirmation address (scheme and host; the path is fixed).
set(QZ_CHANNEL_APP_ID             "3"       CACHE STRING "Platform game id of the channel build")
set(QZ_CHANNEL_GAME_ID            "41"      CACHE STRING "Game id of the integration API requests")
set(QZ_CHANNEL_GAME_NAME          "Pexadia" CACHE STRING "Game name of the integration API requests")
set(QZ_CHANNEL_ORIENTATION        4         CACHE STRING "Interface orientation code (1 portrait, 2 upside down, 3 and 4 landscape)")
set(QZ_CHANNEL_ASSISTIVE_LOCATION 2         CACHE STRING "Floating-button location code (1 to 8)")
option(QZ_CHANNEL_DEBUG "Debug flag of the channel build (front-end debug lines, request logging)" OFF)
set(QZ_GAME_CONFIRM_BASE "http://pay.game.invalid" CACHE STRING "Scheme and host of the game service's payment confirmation address")
if(NOT QZ_GAME_CONFIRM_BASE MATCHES "^https?://[^/?#]+$")
  message(FATAL_ERROR "QZ_GAME_CONFIRM_BASE must be http:// or https:// and a host (with a port), no path")
endif()
if(NOT QZ_CHANNEL_ORIENTATION MATCHES "^[1-4]$" OR NOT QZ_CHANNEL_ASSISTIVE_LOCATION MATCHES "^[1-8]$")
  message(FATAL_ERROR "QZ_CHANNEL_ORIENTATION takes 1 to 4, QZ_CHANNEL_ASSISTIVE_LOCATION 1 to 8")
endif()
if(QZ_CHANNEL_DEBUG)
  set(QZ_CHANNEL_DEBUG_VALUE true)
else()
  set(QZ_CHANNEL_DEBUG_VALUE false)
endif()

# Stored-account cipher texts of earlier versions: only read, to open remembered accounts they wrote; new
# records use the installation's own key from the secret store.
set(QZ_STORED_ACCOUNT_KEY "zindle#7vorpa.qix%&*~" CACHE STRING "Key text of remembered accounts written by earlier versions")
set(QZ_STORED_ACCOUNT_IV  "mmq.pzr8.tuv1987%&*~"  CACHE STRING "IV text of remembered accounts written by earlier versions")

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/qz/BuildSettings.h @ONLY)
add_library(qz_settings INTERFACE)
target_include_directories(qz_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
